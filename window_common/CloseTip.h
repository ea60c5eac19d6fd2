#pragma once

#include <cstdint>

namespace tip_window {

// The close-tip window as the game window's exit sequence arranges it, while it is still
// hidden: its size, its position, its arrow and the start of its count-down. Plain, so that the
// sequence can be driven without a window.
class CloseTip
{
public:
    virtual ~CloseTip() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The screen position of the window's upper-left corner, where it is later shown.
    virtual void SetLeft(std::int32_t left) = 0;
    virtual void SetTop(std::int32_t top) = 0;
    // Leaves the arrow in the corner that lies on the anchor; see tip_arrow::ChooseTipArrow.
    virtual void ChooseTipArrow(bool FitsRight, bool FitsBelow) = 0;
    // Starts the count-down that ends the process; a running count-down goes on unchanged.
    virtual void EnableTimer1() = 0;
};

// The close-tip window as the game window reaches it: arranged by the exit sequence, then shown
// by the game window's timer. The close-tip window implements it; start-up hands it to the game
// window, which may not depend on the close-tip window's own unit.
class CloseTipWindow : public CloseTip
{
public:
    // Shows the window where the exit sequence put it.
    virtual void ShowTip() = 0;
};

} // namespace tip_window
