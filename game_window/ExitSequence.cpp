#include "game_window/ExitSequence.h"

#include "game_window/DesktopIconSearch.h"
#include "platform/desktop/DesktopServices.h"

namespace exit_sequence {
namespace {

icon_search::TipPlacement PlaceNextToIcon(desktop::DesktopServices& desktop,
                                          const tip_window::CloseTip& tip,
                                          const ExitContext& context)
{
    const auto icons = desktop.DesktopIcons();
    const auto icon =
        icon_search::FindDesktopIcon(context.shortcutName, icons, icon_search::LegacyLabels(icons));
    if (!icon.found) {
        // Without the icon the bubble still says where to look: it points at the bottom-right
        // corner of the work area, as close to the desktop's icons as a guess gets.
        return icon_search::PlaceTipWithoutIcon(context.workArea, tip.Width(), tip.Height());
    }
    return icon_search::PlaceTip(icon.x, icon.y, context.workWidth, context.workHeight, tip.Width(),
                                 tip.Height());
}

// The guarded part of the sequence. False when showing the desktop failed; other failures
// throw. A session that cannot show the desktop at all still gets the tip, over the windows.
bool HandOverToTip(GameWindowSteps& window, tip_window::CloseTip& tip,
                   desktop::DesktopServices& desktop, const ExitContext& context)
{
    if (desktop.ToggleDesktop() == desktop::DesktopToggle::Failed)
        return false;
    const auto placement = PlaceNextToIcon(desktop, tip, context);
    tip.SetLeft(placement.left);
    tip.SetTop(placement.top);
    tip.ChooseTipArrow(placement.fitsRight, placement.fitsBelow);
    context.tipDelayTicks = 2;
    window.NavigateBlank();
    window.HideTrayIcon();
    window.EnableTimer1();
    tip.EnableTimer1();
    window.StopLocalServer();
    return true;
}

} // namespace

void RunExitSequence(GameWindowSteps& window, tip_window::CloseTip& tip,
                     desktop::DesktopServices& desktop, const ExitContext& context)
{
    if (!window.AskYesNo(kConfirmText, kConfirmCaption))
        return;
    window.StopBrowser();
    window.CloseWindow();

    bool handedOver = false;
    try {
        handedOver = HandOverToTip(window, tip, desktop, context);
    } catch (...) {
        handedOver = false;
    }
    if (handedOver)
        return;
    window.NavigateBlank();
    window.HideTrayIcon();
    window.StopLocalServer();
    window.EndProcess();
}

} // namespace exit_sequence
