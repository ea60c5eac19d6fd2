#pragma once

#include "localserver/ServerLifecycle.h"
#include "platform/browser/HttpCacheFiles.h"
#include "platform/browser/NavigationPolicy.h"
#include "platform/tcp/TIdTCPServer.h"
#include "window_common/GameWindow.h"
#include "window_common/MessageFilter.h"
#include "window_common/PortalWindow.h"
#include "window_common/WindowDrag.h"

#include <QRegion>
#include <QWidget>
#include <string>
#include <vector>

namespace desktop {
class DesktopServices;
} // namespace desktop

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TGraphicButton;
class TWebBrowser;

// The launcher: the first window and the application's main window. A frameless window cut out
// of its artwork, with the portal page in its browser, the link, minimise, close and clear-cache
// buttons around it, and a loopback server that runs for the first minute. When the portal asks
// for the game, the launcher stops its server, hides and hands the game address to Form2.
class TForm1 : public QWidget, public PortalWindow, private localserver::WindowActions
{
    Q_OBJECT

public:
    explicit TForm1(desktop::DesktopServices& services);
    ~TForm1() override;

    // Runs once, right after construction, during start-up.
    void FormCreate();

    void ShowPortalWindow() override;
    void LoadPortal() override;
    void SetGameWindow(GameWindow* game) override { m_game = game; }

    // The controls, in creation order: the pictures and the label are drawn on the window, the
    // others are child windows above them.
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Image2;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QWidget* Panel1;
    TGraphicButton* GraphicButton0;
    QWidget* Panel2;
    TGraphicButton* GraphicButton2;
    QWidget* Panel3;
    TGraphicButton* GraphicButton3;
    QWidget* Panel4;
    TGraphicButton* GraphicButton4;
    QWidget* Panel5;
    TGraphicButton* GraphicButton5;
    QWidget* Panel6;
    TWebBrowser* WebBrowser1;
    QWidget* Panel7;
    TGraphicButton* GraphicButton1;
    QWidget* Panel8;
    TGraphicButton* GraphicButton6;
    // Listens on 127.0.0.1 at LauncherPort from creation until the first of: Timer1, the close
    // button, the hand-over to the game window.
    tcp::TIdTCPServer IdTCPServer0;
    QTimer* Timer1;

    // The desktop shortcut's base name, in the legacy code page.
    std::string ShortcutName;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void CreateControls();
    void WireServer();
    // The window's shape: the artwork's opaque pixels and the visible child windows.
    void UpdateShape();
    // Centred on the primary screen and moved into its work area, see LauncherPlacement.h; of a
    // fixed size where the window manager tiles.
    void PlaceOnScreen();

    bool AEMessage(const message_filter::Message& message);
    // Reloads the portal page, unless the browser shows the blank page.
    void RefreshPortal();
    void InstallDesktopShortcut();
    void StartLocalServer();
    void StopLocalServer();
    void RunPageScript(const QString& script);
    void DecorateBlankPage();
    void LaunchGame(const std::string& gameAddress);
    void DiscardPageOnceBlank();
    void OpenRedirectPage(int type);

    void WebBrowser1NavigateComplete2(const QString& address,
                                      const browser::DocumentSource& source);
    void GraphicButton0Click();
    void GraphicButton1Click();
    void GraphicButton2Click();
    void GraphicButton3Click();
    void GraphicButton4Click();
    void GraphicButton5Click();
    void GraphicButton6Click();
    // The engine clears its cache in the background: the hour-glass stays until none of the
    // entries it held is left, for a few seconds at most.
    void ShowWaitUntilCacheCleared(std::vector<browser::HttpCacheFile> entries);
    void Button1Click();
    void Timer1Timer();

    // Run on the server's threads.
    void PostNavigate(std::u16string address) override;
    void PostBalloonStep(localserver::BalloonStep step) override;

    desktop::DesktopServices& m_services;
    GameWindow* m_game = nullptr;
    // The opaque part of the frame picture within the window.
    QRegion m_frameShape;
    // A press on the uncovered artwork or the edge strips, until it moves or sizes the window.
    WindowDrag m_drag;
    // From the hand-over to the game until the blank page it navigates to has arrived: then
    // the hidden page gives up its renderer, which the game does not need.
    bool m_discardAtBlank = false;
};
