/*
 * Checks how a balloon's title and text are cut and rewritten for the route that shows them. Each
 * row of kRouteCases feeds one ForRoute call and holds the pair expected back, covering the limits
 * of 63 and 255 characters and the three treatments: unchanged, full-width characters in a
 * notification's title, entities in a body that takes markup. EscapedForMarkup is then checked on
 * its own.
 */
#include "game_window/BalloonText.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using balloon::Route;
using balloon::Texts;

struct RouteCase
{
    const char* name;
    std::u16string title;
    std::u16string text;
    Route route;
    Texts shown;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class BalloonForRouteTest : public testing::TestWithParam<RouteCase>
{
};

TEST_P(BalloonForRouteTest, ReadsAsTheTextItselfWhereItIsShown)
{
    const auto& c = GetParam();
    EXPECT_EQ(balloon::ForRoute(c.title, c.text, c.route), c.shown);
}

const std::u16string kMarkup = u"<a href=\"http://x.test/\">点这里</a><img src=\"file:///etc/x\"> "
                               u"<b>粗</b> & &amp;";
// Only the angle brackets and ampersands change, not the quotes. The entity already in the source
// is escaped once more, so it is shown as it was written.
const std::u16string kEscaped = u"&lt;a href=\"http://x.test/\"&gt;点这里&lt;/a&gt;&lt;img "
                                u"src=\"file:///etc/x\"&gt; &lt;b&gt;粗&lt;/b&gt; &amp; &amp;amp;";
// Titles are shorter.
const std::u16string kTitleMarkup = u"<b>星辰</b> & <a href=\"http://x.test/\">试炼</a>";
// A title gets look-alike characters in place of entities: the three markup characters turn
// full-width one for one, so its length stays the same.
const std::u16string kFullWidth = u"＜b＞星辰＜/b＞ ＆ ＜a href=\"http://x.test/\"＞试炼＜/a＞";

const std::u16string k63(63, u'x');
const std::u16string k255(255, u'y');

const RouteCase kRouteCases[] = {
    {"TrayBalloonKeepsTheText", kTitleMarkup, kMarkup, Route::TrayBalloon, {kTitleMarkup, kMarkup}},
    {"NotificationBodyIsEscaped",
     u"星辰试炼",
     kMarkup,
     Route::NotificationWithBodyMarkup,
     {u"星辰试炼", kEscaped}},
    {"NotificationTitleHasNoMarkupCharacters",
     kTitleMarkup,
     u"欢迎",
     Route::NotificationWithBodyMarkup,
     {kFullWidth, u"欢迎"}},
    {"PlainBodyStaysAsItIs",
     kTitleMarkup,
     kMarkup,
     Route::NotificationWithPlainBody,
     {kFullWidth, kMarkup}},
    {"TrayBalloonIsCut", k63 + u"z", k255 + u"z", Route::TrayBalloon, {k63, k255}},
    // The cut comes first: an entity made of the last kept character is whole, and the
    // characters past the cut are gone before anything is escaped.
    {"CutBeforeEscaping",
     k63 + u"<",
     std::u16string(254, u'y') + u"&<",
     Route::NotificationWithBodyMarkup,
     {k63, std::u16string(254, u'y') + u"&amp;"}},
    {"EscapedTextMayBeLongerThanTheCut",
     std::u16string(64, u'&'),
     std::u16string(256, u'<'),
     Route::NotificationWithBodyMarkup,
     {std::u16string(63, u'＆'),
      [] {
          std::u16string all;
          // The 256 characters are cut to 255, then each becomes four: 1020 in all, since the
          // limit holds for the text before escaping.
          for (int i = 0; i < 255; ++i)
              all += u"&lt;";
          return all;
      }()}},
    {"Empty", u"", u"", Route::NotificationWithBodyMarkup, {u"", u""}},
};

INSTANTIATE_TEST_SUITE_P(Routes, BalloonForRouteTest, testing::ValuesIn(kRouteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EscapedForMarkup, LeavesOtherCharactersAlone)
{
    EXPECT_EQ(balloon::EscapedForMarkup(u"\"'\n\t/=;#游戏"), u"\"'\n\t/=;#游戏");
    EXPECT_EQ(balloon::EscapedForMarkup(u"&lt;"), u"&amp;lt;");
}

} // namespace
