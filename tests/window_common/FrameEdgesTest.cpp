/*
 * Checks two mappings from a hit-test answer: PressActionFor gives what a press there starts, and
 * CursorFor gives the pointer shown there. Both tests walk a local table and agree on the edges,
 * so an answer that sizes has a sizing pointer, while the caption and the outside keep the plain
 * arrow.
 */
#include "window_common/FrameEdges.h"

#include <gtest/gtest.h>

namespace {

struct PressCase
{
    const char* name;
    game::HitTestAnswer answer;
    game::PressAction action;
};

// Both windows' answers: the launcher's caption and right and bottom strips, and the game
// window's frame on every side.
TEST(PressAction, MovesOnTheCaptionAndSizesAtTheEdgesOfTheAnswer)
{
    using game::HitTestAnswer;
    // An action is a move flag and a set of edges, and no row has both. A corner joins its two
    // edges, so HTBOTTOMRIGHT expects RightEdge | BottomEdge; Default expects neither a move nor
    // an edge.
    const PressCase cases[] = {
        {"Caption", HitTestAnswer::HTCAPTION, {true, {}}},
        {"Right", HitTestAnswer::HTRIGHT, {false, Qt::RightEdge}},
        {"Bottom", HitTestAnswer::HTBOTTOM, {false, Qt::BottomEdge}},
        {"BottomRight", HitTestAnswer::HTBOTTOMRIGHT, {false, Qt::RightEdge | Qt::BottomEdge}},
        {"Left", HitTestAnswer::HTLEFT, {false, Qt::LeftEdge}},
        {"Top", HitTestAnswer::HTTOP, {false, Qt::TopEdge}},
        {"TopLeft", HitTestAnswer::HTTOPLEFT, {false, Qt::TopEdge | Qt::LeftEdge}},
        {"TopRight", HitTestAnswer::HTTOPRIGHT, {false, Qt::TopEdge | Qt::RightEdge}},
        {"BottomLeft", HitTestAnswer::HTBOTTOMLEFT, {false, Qt::BottomEdge | Qt::LeftEdge}},
        {"Outside", HitTestAnswer::Default, {false, {}}},
    };
    for (const auto& c : cases) {
        // All rows share one test, so the trace names the row in a failure, and EXPECT_EQ lets the
        // later rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game::PressActionFor(c.answer), c.action);
    }
}

struct CursorCase
{
    const char* name;
    game::HitTestAnswer answer;
    Qt::CursorShape cursor;
};

TEST(PressAction, ThePointerShowsTheEdgesAPressWouldSize)
{
    using game::HitTestAnswer;
    // Opposite corners share a diagonal: SizeFDiagCursor runs from top left to bottom right,
    // SizeBDiagCursor from top right to bottom left.
    const CursorCase cases[] = {
        {"Left", HitTestAnswer::HTLEFT, Qt::SizeHorCursor},
        {"Right", HitTestAnswer::HTRIGHT, Qt::SizeHorCursor},
        {"Top", HitTestAnswer::HTTOP, Qt::SizeVerCursor},
        {"Bottom", HitTestAnswer::HTBOTTOM, Qt::SizeVerCursor},
        {"TopLeft", HitTestAnswer::HTTOPLEFT, Qt::SizeFDiagCursor},
        {"BottomRight", HitTestAnswer::HTBOTTOMRIGHT, Qt::SizeFDiagCursor},
        {"TopRight", HitTestAnswer::HTTOPRIGHT, Qt::SizeBDiagCursor},
        {"BottomLeft", HitTestAnswer::HTBOTTOMLEFT, Qt::SizeBDiagCursor},
        {"Caption", HitTestAnswer::HTCAPTION, Qt::ArrowCursor},
        {"Outside", HitTestAnswer::Default, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game::CursorFor(c.answer), c.cursor);
    }
}

} // namespace
