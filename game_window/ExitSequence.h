#pragma once

#include "platform/desktop/DesktopTypes.h"
#include "window_common/CloseTip.h"

#include <cstdint>
#include <string_view>

namespace desktop {
class DesktopServices;
} // namespace desktop

// The order in which the game window's close button ends a game: confirm, unload and hide the
// game, show the desktop, put the close-tip window next to the program's desktop icon and start
// the timers that show it and count down to the end of the process. Plain logic; the windows do
// each step.
namespace exit_sequence {

inline constexpr std::u16string_view kConfirmText = u"亲，确定要退出游戏吗？";
inline constexpr std::u16string_view kConfirmCaption = u"呜呜呜。。。";

// What the game window does for the sequence. Any step may fail by throwing.
class GameWindowSteps
{
public:
    virtual ~GameWindowSteps() = default;

    // A modal box owned by the game window with this text and caption, buttons Yes and No and
    // no icon. True only when the user chose Yes.
    virtual bool AskYesNo(std::u16string_view text, std::u16string_view caption) = 0;
    // Stops the loading of WebBrowser1.
    virtual void StopBrowser() = 0;
    // Closes, that is hides, the game window; the process goes on.
    virtual void CloseWindow() = 0;
    // Navigates WebBrowser1 to "about:blank".
    virtual void NavigateBlank() = 0;
    // Hides TrayIcon1.
    virtual void HideTrayIcon() = 0;
    // Starts the game window's Timer1, whose ticks show the close-tip window after
    // TipDelayTicks of them.
    virtual void EnableTimer1() = 0;
    // The game window's StopLocalServer.
    virtual void StopLocalServer() = 0;
    // Ends the process with exit code 0 at once.
    virtual void EndProcess() = 0;
};

// What the sequence reads of the game window, and the delay it sets before the tip is shown.
struct ExitContext
{
    std::u16string_view shortcutName; // the label of the program's desktop icon
    std::int32_t workWidth;           // of the work area, as the game window read it
    std::int32_t workHeight;
    std::int32_t& tipDelayTicks; // the game window's TipDelayTicks
    // The work area as it is now, origin included: where the tip goes when the icon is not found.
    desktop::ScreenRect workArea;
};

// The game window's GraphicButton1Click. Unless the user confirms, nothing changes. Otherwise
// the browser is stopped and the window hidden; an error there is passed on. The rest is
// guarded: the desktop is shown where the session offers that, the tip window is placed next to the
// icon labelled shortcutName and given its arrow, tipDelayTicks becomes 2, the game is blanked, the
// tray icon hidden, both timers started and the game's server stopped. Should showing the desktop
// or any of these steps fail, the failure path blanks the game, hides the tray icon, stops the
// server and ends the process; an error on that path is passed on.
void RunExitSequence(GameWindowSteps& window, tip_window::CloseTip& tip,
                     desktop::DesktopServices& desktop, const ExitContext& context);

} // namespace exit_sequence
