#pragma once

#include "game_window/ExitSequence.h"
#include "localserver/ServerLifecycle.h"
#include "platform/tcp/TIdTCPServer.h"
#include "window_common/CloseTip.h"
#include "window_common/GameWindow.h"
#include "window_common/MessageFilter.h"
#include "window_common/PortalWindow.h"
#include "window_common/WindowDrag.h"

#include <QString>
#include <QWidget>
#include <cstdint>

namespace desktop {
class DesktopServices;
} // namespace desktop

class QLabel;
class QTimer;
class TGraphicButton;
class TTrayIcon;
class TWebBrowser;

// Ticks of the game window's Timer1 before the close-tip window is shown; the exit sequence
// sets it to 2 before it enables the timer.
extern std::int32_t TipDelayTicks;

// The game window: hosts the game page once the launcher hands a game over. From the first game
// start on, its AEMessage is the application's message filter, its loopback server runs and its
// notification-area icon is shown.
class TForm2 : public QWidget,
               public GameWindow,
               private localserver::WindowActions,
               private exit_sequence::GameWindowSteps
{
    Q_OBJECT

public:
    explicit TForm2(desktop::DesktopServices& services);
    ~TForm2() override;

    // Pairs the two windows, once during start-up: the way back leads to the portal, and the
    // portal's game start leads here.
    void SetPortalWindow(PortalWindow* portal);
    // The close tip that the exit sequence arranges and Timer1 shows; set once during start-up.
    void SetCloseTipWindow(tip_window::CloseTipWindow* tip) { m_closeTip = tip; }

    // Takes the message filter, opens the game address, picks the size mode from it, shows the
    // notification-area icon and starts the loopback server. Called by OpenGame after it has
    // shown this window; again at every later game start.
    void StartGame(const QString& address);
    // Shows this window, starts the game and takes the desktop icon's name, for the launcher.
    void OpenGame(const QString& address, const QString& shortcutName) override;

    // 0: WindowScale of the work area, centred; 1: the whole work area at the screen origin;
    // 2: toggles between the two. Any other mode keeps the bounds.
    void SetSizeMode(int mode);
    // Sizes the browser to reach beyond Panel2, which clips it.
    void FitBrowser();
    // A visible window hides, and the icon's balloon says how to bring it back; where no
    // notification area is there to bring it back from, it is minimised instead, without a
    // balloon.
    void HideToTray();
    // Shows a hidden window as HideToTray hid it; a minimised one comes back maximised.
    void RestoreFromTray();
    // Reloads the game page, unless the browser shows the blank page.
    void RefreshGame();

    // The loopback server on GamePort or the next free port; a running server is left alone.
    void StartLocalServer();
    // Closes every connection and deactivates the server; its errors go to the caller.
    void StopLocalServer() override;

    // The application message filter of this window: whether it handled the message.
    bool AEMessage(const message_filter::Message& message);

    bool GameLoaded() const { return m_gameLoaded; }
    bool FullWorkArea() const { return m_fullWorkArea; }
    // The primary screen's work area, read once at construction.
    std::int32_t WorkWidth() const { return m_workWidth; }
    std::int32_t WorkHeight() const { return m_workHeight; }

    // The name of the program's desktop icon, copied in by the launcher after StartGame.
    QString ShortcutName;

    // The controls the launcher, the exit sequence and the commands reach.
    QWidget* const Panel1;
    QLabel* const Image1;
    QLabel* const Label1;
    QLabel* const Image3;
    QWidget* const Panel3;
    QLabel* const Image2;
    TGraphicButton* const GraphicButton1;
    TGraphicButton* const GraphicButton2;
    TGraphicButton* const GraphicButton3;
    TGraphicButton* const GraphicButton4;
    TGraphicButton* const GraphicButton5;
    TGraphicButton* const GraphicButton6;
    QWidget* const Panel2;
    TWebBrowser* const WebBrowser1;
    TTrayIcon* const TrayIcon1;
    QTimer* const Timer1;
    tcp::TIdTCPServer IdTCPServer1;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void AlignControls();
    void WireServer();

    void FormResize();
    void Image1MouseDown(const QMouseEvent& press);
    void Image2MouseDown(const QMouseEvent& press);
    void Label1MouseDown(const QMouseEvent& press);
    void Image1DblClick();
    void Image2DblClick();
    void Label1DblClick();
    void GraphicButton1Click();
    void GraphicButton2Click();
    void GraphicButton3Click();
    void GraphicButton4Click();
    void GraphicButton5Click();
    void GraphicButton6Click();
    void TrayIcon1DblClick();
    void WebBrowser1DocumentComplete();
    void Timer1Timer();

    // Shows the window hidden to the tray with the state and bounds it had.
    void ShowAsHidden();
    // Whether the window has just come back from the tray in normal state, within the time the
    // window manager's own maximising or resizing is undone.
    bool KeepsHiddenBounds() const;
    // The window system's move loop, for a left press on the title-bar pictures, once the
    // pointer goes with the button held.
    void DragWindow(const QMouseEvent& press);
    // Loads the shown page again if it is a web page or the blank page; any other page (one the
    // game page went on to) is not loaded again, and a debug line names it.
    void ReloadPage();
    void ApplyBalloonStep(const localserver::BalloonStep& step);

    // The exit sequence's steps on this window.
    bool AskYesNo(std::u16string_view text, std::u16string_view caption) override;
    void StopBrowser() override;
    void CloseWindow() override;
    void NavigateBlank() override;
    void HideTrayIcon() override;
    void EnableTimer1() override;
    void EndProcess() override;

    // Connection threads' hand-over to the UI thread; queued, never waited for.
    void PostNavigate(std::u16string address) override;
    void PostBalloonStep(localserver::BalloonStep step) override;

    desktop::DesktopServices& m_services;
    PortalWindow* m_portal = nullptr;
    tip_window::CloseTipWindow* m_closeTip = nullptr;
    bool m_gameLoaded = false;
    bool m_fullWorkArea = false;
    std::int32_t m_workWidth = 0;
    std::int32_t m_workHeight = 0;
    // The engine takes the routed keys itself; this marks the first routed key press that found
    // the page idle, after which the filter no longer asks for the page's key handling.
    bool m_activeObjectHeld = false;
    // A click on the tray icon waits for its button to come up, and then for the time of a
    // double click, before it restores the game.
    bool m_restoreOnRelease = false;
    // The state and bounds the window had when it was hidden to the tray, and the time after
    // it came back within which the window manager's own maximising is undone.
    Qt::WindowStates m_hiddenState;
    QRect m_hiddenBounds;
    QTimer* const m_comingBack;
    QTimer* const m_trayClickSettles;
    // A press on the title bar or the frame, until it moves or sizes the window.
    WindowDrag m_drag;
};
