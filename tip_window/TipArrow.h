#pragma once

// The close-tip bubble's arrow: which of its four corner arrows stays visible and where the
// close button goes, once the bubble has been placed next to the icon. Plain logic.
namespace tip_arrow {

struct TipArrowLayout
{
    bool image2Visible = true; // up and to the left
    bool image3Visible = true; // up and to the right
    bool image4Visible = true; // down and to the right
    bool image5Visible = true; // down and to the left
    int panel1Left = 20;

    bool operator==(const TipArrowLayout&) const = default;
};

// The arrow in the corner that lies on the anchor stays; the close button moves to the top
// corner on the other side.
TipArrowLayout ChooseTipArrow(bool fitsRight, bool fitsBelow);

} // namespace tip_arrow
