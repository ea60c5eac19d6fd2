/*
 * Decides what becomes of a message without carrying anything out: the predicates classify a
 * record, and the launcher's and the game window's filters combine them into a decision. No state
 * is kept between calls, so the caller supplies the window's state anew each time.
 */
#include "MessageFilter.h"

namespace message_filter {

bool IsCtrlN(const Message& message)
{
    return message.message == WM_KEYDOWN && !message.lParamBit31 && message.ctrlDown &&
           message.wParam == VK_N;
}

bool IsBrowserRightButton(const Message& message)
{
    switch (message.message) {
    case WM_CONTEXTMENU:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return message.targetInsideBrowser;
    default:
        return false;
    }
}

bool IsF5(const Message& message)
{
    return message.message == WM_KEYDOWN && !message.lParamBit31 && message.wParam == VK_F5;
}

LauncherDecision LauncherAEMessage(const Message& message)
{
    const bool refresh = IsF5(message);
    // F5 sets both fields; Ctrl+N and right-button messages are only swallowed.
    return {refresh || IsCtrlN(message) || IsBrowserRightButton(message), refresh};
}

namespace {

void DecideKeyPress(const Message& message, const GameWindowState& window, GameDecision& decision)
{
    const bool ctrlN = IsCtrlN(message);
    decision.handled = message.routed;
    if (ctrlN)
        decision.handled = true;
    if (message.routed && !window.browserBusy && !window.activeObjectHeld) {
        decision.obtainActiveObject = true;
        // Backspace, Left and Right still cause the object to be obtained, but are not passed to
        // it.
        decision.passToActiveObject =
            message.wParam != VK_BACK && message.wParam != VK_LEFT && message.wParam != VK_RIGHT;
    }
    // Runs last so that it overrides the routing: a routed Enter ends unhandled, yet keeps any
    // request to pass it to the object.
    switch (message.wParam) {
    case VK_RETURN:
    case VK_ESCAPE:
        decision.handled = false;
        break;
    case VK_F5:
        decision.action = GameAction::RefreshGame;
        decision.handled = true;
        break;
    case VK_F9:
        // Before a game is loaded, F9 keeps the answer the routing gave it.
        if (window.gameLoaded) {
            decision.action = window.visible ? GameAction::HideToTray : GameAction::RestoreFromTray;
            decision.handled = true;
        }
        break;
    default:
        break;
    }
}

} // namespace

GameDecision GameAEMessage(const Message& message, const GameWindowState& window)
{
    GameDecision decision;
    if (message.message == WM_KEYDOWN)
        DecideKeyPress(message, window, decision);
    // This only ever raises handled; it never undoes the key press's answer.
    if (IsBrowserRightButton(message))
        decision.handled = true;
    if (message.message == WM_SYSCOMMAND)
        decision.writeDebugLine = true;
    return decision;
}

} // namespace message_filter
