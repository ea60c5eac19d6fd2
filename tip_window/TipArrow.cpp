/*
 * Narrows four corner arrows to one, as each flag hides two: both true leave image2, both false
 * image4, only fitsRight image5 and only fitsBelow image3.
 */
#include "tip_window/TipArrow.h"

namespace tip_arrow {

TipArrowLayout ChooseTipArrow(bool fitsRight, bool fitsBelow)
{
    TipArrowLayout layout;
    if (fitsRight) {
        layout.image3Visible = layout.image4Visible = false;
        layout.panel1Left = 290;
    } else {
        layout.image5Visible = layout.image2Visible = false;
        layout.panel1Left = 20;
    }
    if (fitsBelow)
        layout.image4Visible = layout.image5Visible = false;
    else
        layout.image2Visible = layout.image3Visible = false;
    return layout;
}

} // namespace tip_arrow
