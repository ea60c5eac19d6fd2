/*
 * Runs the game window from the launcher's hand-over to the way back to the portal or the end of
 * the process. OpenGame shows the window and StartGame loads the page; from then on application
 * messages come through AEMessage and title-bar mouse events through eventFilter, and both lead to
 * size, tray and reload methods that the buttons use too. m_gameLoaded, set by StartGame, gates
 * the handling of finished pages and feeds the message decision. The close button hands control to
 * the exit sequence, which calls back into the short step methods here.
 */
#include "VezezGameForm.h"

#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "game_window/GameGeometry.h"
#include "game_window/NotificationBalloons.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/WebAddress.h"
#include "platform/desktop/DesktopServices.h"
#include "state/ProcessState.h"
#include "window_common/QtMessageAdapter.h"
#include "window_common/SkinnedParts.h"
#include "window_common/YesNoBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

std::int32_t TipDelayTicks = 2;

namespace {

// The title of a page that has not reported one yet.
const QString kBlankCaption = QStringLiteral("       ");

} // namespace

// Members are initialised in declaration order, so Panel1 and Panel3 must stay declared before the
// pictures and buttons made on them, and Panel2 before the browser.
TForm2::TForm2(desktop::DesktopServices& services)
    : Panel1(new QWidget(this)), Image1(NewPicture(Panel1, assets::game::kTitleBar, true)),
      Label1(new QLabel(kBlankCaption, Panel1)), Image3(NewPicture(Panel1, assets::game::kLogo)),
      Panel3(new QWidget(Panel1)), Image2(NewPicture(Panel3, assets::game::kTitleBarRight)),
      GraphicButton1(NewSkinnedButton(Panel3, assets::game::kClose, {380, 2, 32, 27})),
      GraphicButton2(NewSkinnedButton(Panel3, assets::game::kSizeToggle, {347, 2, 32, 27})),
      GraphicButton3(NewSkinnedButton(Panel3, assets::game::kMinimise, {314, 2, 32, 27})),
      GraphicButton4(NewSkinnedButton(Panel3, assets::game::kHide, {213, 22, 76, 20})),
      GraphicButton5(NewSkinnedButton(Panel3, assets::game::kRefresh, {131, 22, 81, 20})),
      GraphicButton6(NewSkinnedButton(Panel3, assets::game::kChangeServer, {70, 22, 56, 20})),
      Panel2(new QWidget(this)), WebBrowser1(new TWebBrowser(Panel2)),
      TrayIcon1(new TTrayIcon(this)), Timer1(new QTimer(this)), m_services(services),
      m_comingBack(new QTimer(this)), m_trayClickSettles(new QTimer(this))
{
    BuildControls();
    WireServer();
    // The pages' notifications become this window's balloons; a click on one brings the window
    // back as the icon's click does.
    new NotificationBalloons(
        *TrayIcon1, *this, [this] { RestoreFromTray(); }, this);

    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    m_workWidth = workArea.width();
    m_workHeight = workArea.height();
    const game::Size size = game::ScaledSize(m_workWidth, m_workHeight);
    resize(size.width, size.height);
    // Centred on the screen until StartGame places it.
    move(QGuiApplication::primaryScreen()->geometry().center() - rect().center());
    // Qt holds back the resize event of a window not yet shown, so the layout is done here
    // directly, once the size is set.
    AlignControls();
    FitBrowser();
}

TForm2::~TForm2()
{
    // The server's threads reach this window; they end before its members go.
    IdTCPServer1.SetActive(false);
}

void TForm2::SetPortalWindow(PortalWindow* portal)
{
    m_portal = portal;
    if (portal)
        portal->SetGameWindow(this);
}

void TForm2::OpenGame(const QString& address, const QString& shortcutName)
{
    show();
    StartGame(address);
    ShortcutName = shortcutName;
}

void TForm2::StartGame(const QString& address)
{
    QtMessageAdapter::ForApplication().InstallMessageFilter(
        [this](const message_filter::Message& message) { return AEMessage(message); },
        [this](QObject* target) { return WebBrowser1->IsInside(target); },
        QtMessageAdapter::KeyRouting::IntoBrowser);
    WebBrowser1->Navigate(address);
    m_gameLoaded = true;
    // The text is matched anywhere in the address and in exact case: windowsize=max gives mode 1,
    // windowsize=MAX or no such text mode 0.
    SetSizeMode(address.contains(QStringLiteral("windowsize=max")) ? 1 : 0);
    TrayIcon1->show();
    StartLocalServer();
}

void TForm2::RefreshGame()
{
    // A substring test, so the blank page with a fragment behind it counts too. ReloadPage alone
    // would load the plain blank page again.
    if (WebBrowser1->LocationURL().contains(QStringLiteral("about:blank")))
        return;
    ReloadPage();
}

void TForm2::ReloadPage()
{
    const QString shown = WebBrowser1->LocationURL();
    // An empty address is not refused; it goes on to Refresh as a web page or the blank page does.
    if (!shown.isEmpty() && shown != QStringLiteral("about:blank") &&
        !browser::IsWebAddress(shown.toStdString())) {
        WebBrowser1->LogRefusal(browser::kNavigationRefused, shown);
        return;
    }
    WebBrowser1->Refresh();
}

bool TForm2::AEMessage(const message_filter::Message& message)
{
    using message_filter::GameAction;
    // The decision rests on the state before any action, so hiding or restoring below cannot
    // change what is handled or logged.
    const message_filter::GameDecision decision = message_filter::GameAEMessage(
        message, {m_gameLoaded, isVisible(), WebBrowser1->Busy(), m_activeObjectHeld});
    if (decision.obtainActiveObject)
        m_activeObjectHeld = true;
    switch (decision.action) {
    case GameAction::RefreshGame:
        RefreshGame();
        break;
    case GameAction::HideToTray:
        HideToTray();
        break;
    case GameAction::RestoreFromTray:
        RestoreFromTray();
        break;
    case GameAction::None:
        break;
    }
    if (decision.writeDebugLine)
        m_services.DebugOutput(message_filter::kSystemCommandDebugLine);
    return decision.handled;
}

// setGeometry can bring another resize event back here; the comparison with m_hiddenBounds ends
// that once the bounds match.
void TForm2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
    // The window manager puts back a size of its own choosing as it takes its maximising back.
    if (KeepsHiddenBounds() && windowState() == m_hiddenState && geometry() != m_hiddenBounds)
        setGeometry(m_hiddenBounds);
}

void TForm2::FormResize()
{
    AlignControls();
    FitBrowser();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // No button may be left down: with two held, the first release is passed over and the second
    // counts. Flag and application-wide filter are cleared together, so one click starts the timer
    // once.
    if (m_restoreOnRelease && event->type() == QEvent::MouseButtonRelease &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_restoreOnRelease = false;
        qApp->removeEventFilter(this);
        m_trayClickSettles->start();
    }
    // Qt delivers the second press of a double click as MouseButtonDblClick, so that press does
    // not reach DragWindow before the size toggles.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == Image1)
            Image1MouseDown(*mouse);
        else if (watched == Image2)
            Image2MouseDown(*mouse);
        else if (watched == Label1)
            Label1MouseDown(*mouse);
    } else if ((event->type() == QEvent::MouseMove ||
                event->type() == QEvent::MouseButtonRelease) &&
               (watched == Image1 || watched == Image2 || watched == Label1)) {
        m_drag.Follow(windowHandle(), *static_cast<QMouseEvent*>(event));
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image1)
            Image1DblClick();
        else if (watched == Image2)
            Image2DblClick();
        else if (watched == Label1)
            Label1DblClick();
    }
    // The base class returns false, so the labels still receive the events acted on above.
    return QWidget::eventFilter(watched, event);
}

void TForm2::Image1MouseDown(const QMouseEvent& press)
{
    DragWindow(press);
}

void TForm2::Image2MouseDown(const QMouseEvent& press)
{
    DragWindow(press);
}

void TForm2::Label1MouseDown(const QMouseEvent& press)
{
    DragWindow(press);
}

void TForm2::Image1DblClick()
{
    SetSizeMode(2);
}

void TForm2::Image2DblClick()
{
    SetSizeMode(2);
}

void TForm2::Label1DblClick()
{
    SetSizeMode(2);
}

void TForm2::GraphicButton1Click()
{
    // The context holds a view of the name for the whole sequence.
    const std::u16string shortcutName = ShortcutName.toStdU16String();
    // Read afresh for the sequence, while m_workWidth and m_workHeight keep their values from
    // construction; the two can differ once a panel has changed.
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    exit_sequence::RunExitSequence(
        *this, *m_closeTip, m_services,
        {shortcutName,
         m_workWidth,
         m_workHeight,
         TipDelayTicks,
         {workArea.x(), workArea.y(), workArea.width(), workArea.height()}});
}

bool TForm2::AskYesNo(std::u16string_view text, std::u16string_view caption)
{
    // The box takes the caption before the text, the reverse of this method's order.
    return AskYesNoBox(this, QStringView(caption).toString(), QStringView(text).toString());
}

void TForm2::StopBrowser()
{
    WebBrowser1->Stop();
}

void TForm2::CloseWindow()
{
    close();
}

void TForm2::NavigateBlank()
{
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
}

void TForm2::HideTrayIcon()
{
    TrayIcon1->hide();
}

void TForm2::EnableTimer1()
{
    // Starting a running QTimer begins its interval anew; TipDelayTicks must be set before the
    // first tick.
    Timer1->start();
}

void TForm2::EndProcess()
{
    // std::exit does not return, so PrepareExit has to come first. It does not unwind the stack
    // either, so destructors of local objects up the call chain do not run.
    PrepareExit();
    std::exit(0);
}

void TForm2::GraphicButton2Click()
{
    SetSizeMode(2);
}

void TForm2::GraphicButton3Click()
{
    showMinimized();
}

void TForm2::GraphicButton4Click()
{
    HideToTray();
}

void TForm2::GraphicButton5Click()
{
    // Skips RefreshGame's test, so this button loads the blank page again as well.
    ReloadPage();
}

void TForm2::GraphicButton6Click()
{
    // The blank page replaces the game before the window hides, so the game does not run on behind
    // the portal. m_gameLoaded is not cleared here. SetPortalWindow must have supplied a portal by
    // now.
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
    hide();
    TrayIcon1->hide();
    m_portal->ShowPortalWindow();
    m_portal->LoadPortal();
}

void TForm2::TrayIcon1DblClick()
{
    RestoreFromTray();
}

void TForm2::WebBrowser1DocumentComplete()
{
    if (!m_gameLoaded)
        return;
    WebBrowser1->setVisible(true);
    WebBrowser1->setFocus();
    WebBrowser1->SetBodyBorderWidth(QString());
    Label1->setText(WebBrowser1->DocumentTitle());
    Label1->adjustSize();
}

void TForm2::Timer1Timer()
{
    // From 2, the first tick leaves 1 and the second 0, which stops the timer and shows the tip.
    // The count must start at 1 or more, since the test is for exactly 0.
    --TipDelayTicks;
    if (TipDelayTicks == 0) {
        Timer1->stop();
        m_closeTip->ShowTip();
    }
}
