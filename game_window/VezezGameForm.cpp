#include "VezezGameForm.h"

#include "app/state/ProcessState.h"
#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "game_window/GameGeometry.h"
#include "game_window/NotificationBalloons.h"
#include "game_window/QtMessageAdapter.h"
#include "game_window/TTrayIcon.h"
#include "game_window/YesNoBox.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/WebAddress.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

std::int32_t TipDelayTicks = 2;

namespace {

constexpr int kMargin = 2;
constexpr int kTitleBarHeight = 58;
constexpr int kPanel3Width = 422;

// The title of a page that has not reported one yet.
const QString kBlankCaption = QStringLiteral("       ");

void Paint(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

QLabel* Picture(QWidget* parent, const char* path, bool stretch)
{
    auto* image = new QLabel(parent);
    image->setPixmap(QPixmap(QString::fromLatin1(path)));
    image->setScaledContents(stretch);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

TGraphicButton* Button(QWidget* parent, const assets::SkinSet& skins, int left, int top, int width,
                       int height)
{
    auto* button = new TGraphicButton(parent);
    button->setGeometry(left, top, width, height);
    button->SetSkinNormal(QPixmap(QString::fromLatin1(skins.normal)));
    button->SetSkinOver(QPixmap(QString::fromLatin1(skins.over)));
    button->SetSkinDown(QPixmap(QString::fromLatin1(skins.down)));
    return button;
}

game::Bounds BoundsOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The window edges a hit-test answer resizes; none for the caption and the default.
Qt::Edges EdgesFor(game::HitTestAnswer answer)
{
    using game::HitTestAnswer;
    switch (answer) {
    case HitTestAnswer::HTLEFT:
        return Qt::LeftEdge;
    case HitTestAnswer::HTRIGHT:
        return Qt::RightEdge;
    case HitTestAnswer::HTTOP:
        return Qt::TopEdge;
    case HitTestAnswer::HTBOTTOM:
        return Qt::BottomEdge;
    case HitTestAnswer::HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitTestAnswer::HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HitTestAnswer::HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitTestAnswer::HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    case HitTestAnswer::HTCAPTION:
    case HitTestAnswer::Default:
        break;
    }
    return {};
}

Qt::CursorShape CursorFor(game::HitTestAnswer answer)
{
    const Qt::Edges edges = EdgesFor(answer);
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
        return Qt::SizeHorCursor;
    if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

TForm2::TForm2(desktop::DesktopServices& services)
    : Panel1(new QWidget(this)), Image1(Picture(Panel1, assets::game::kTitleBar, true)),
      Label1(new QLabel(kBlankCaption, Panel1)),
      Image3(Picture(Panel1, assets::game::kLogo, false)), Panel3(new QWidget(Panel1)),
      Image2(Picture(Panel3, assets::game::kTitleBarRight, false)),
      GraphicButton1(Button(Panel3, assets::game::kClose, 380, 2, 32, 27)),
      GraphicButton2(Button(Panel3, assets::game::kSizeToggle, 347, 2, 32, 27)),
      GraphicButton3(Button(Panel3, assets::game::kMinimise, 314, 2, 32, 27)),
      GraphicButton4(Button(Panel3, assets::game::kHide, 213, 22, 76, 20)),
      GraphicButton5(Button(Panel3, assets::game::kRefresh, 131, 22, 81, 20)),
      GraphicButton6(Button(Panel3, assets::game::kChangeServer, 70, 22, 56, 20)),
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
    AlignControls();
    FitBrowser();
}

TForm2::~TForm2()
{
    // The server's threads reach this window; they end before its members go.
    IdTCPServer1.SetActive(false);
}

void TForm2::BuildControls()
{
    // No parent: a window of its own with its own taskbar button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Korvalin"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    Paint(*this, Qt::black);
    setMouseTracking(true);

    // The margin's resize pointers stop at the panels.
    Panel1->setCursor(Qt::ArrowCursor);
    Panel2->setCursor(Qt::ArrowCursor);
    Paint(*Panel1, QColor(0x80, 0x00, 0x00));
    Paint(*Panel3, QColor(0x80, 0x00, 0x00));
    Paint(*Panel2, QColor(0x80, 0x00, 0x80));

    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("Microsoft YaHei UI Light"),
                           QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
    Label1->setPalette(labelPalette);
    // A page's title is its text, never markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(151, 15);
    Label1->adjustSize();
    Image3->setGeometry(10, 3, 135, 51);
    Image3->raise();
    Label1->raise();
    // The title runs beneath the buttons' panel, however long it is.
    Panel3->raise();
    for (QLabel* picture : {Image1, Image2, Label1})
        picture->installEventFilter(this);

    WebBrowser1->move(-2, -2);
    // The window's own colour until the game page paints, never a white frame.
    WebBrowser1->SetBackgroundColor(Qt::black);
    connect(WebBrowser1, &TWebBrowser::DocumentComplete, this,
            [this] { WebBrowser1DocumentComplete(); });
    WebBrowser1->SetDebugOutput([this](std::u16string_view line) { m_services.DebugOutput(line); });
    connect(WebBrowser1, &TWebBrowser::OpenInDefaultBrowser, this,
            [this](const QString& address) { m_services.OpenAddress(address.toStdU16String()); });

    GraphicButton1->SetOnClick([this](TGraphicButton*) { GraphicButton1Click(); });
    GraphicButton2->SetOnClick([this](TGraphicButton*) { GraphicButton2Click(); });
    GraphicButton3->SetOnClick([this](TGraphicButton*) { GraphicButton3Click(); });
    GraphicButton4->SetOnClick([this](TGraphicButton*) { GraphicButton4Click(); });
    GraphicButton5->SetOnClick([this](TGraphicButton*) { GraphicButton5Click(); });
    GraphicButton6->SetOnClick([this](TGraphicButton*) { GraphicButton6Click(); });

    TrayIcon1->setIcon(QIcon(QString::fromLatin1(assets::kAppIcon)));
    TrayIcon1->setToolTip(QCoreApplication::applicationName());
    TrayIcon1->SetBalloonTimeout(10000);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // StatusNotifier hosts send an activation, a trigger to Qt, for a single
                // click; XEmbed trays pass the double click on as well.
                if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
                    return;
                // An X tray reports a click while the button is still down and the icon holds
                // the pointer, and a double click as a click first. A window shown under that
                // grab, or before the second click of a double click lands on the icon, never
                // learns that it has the keyboard. So the game comes back once the button is up
                // and no second click follows.
                if (QGuiApplication::mouseButtons() == Qt::NoButton) {
                    TrayIcon1DblClick();
                } else if (!m_restoreOnRelease) {
                    m_restoreOnRelease = true;
                    qApp->installEventFilter(this);
                }
            });

    m_trayClickSettles->setSingleShot(true);
    m_trayClickSettles->setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(m_trayClickSettles, &QTimer::timeout, this, [this] { TrayIcon1DblClick(); });

    // The window manager maximises a window it maps at once, if it does.
    m_comingBack->setSingleShot(true);
    m_comingBack->setInterval(1000);

    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm2::WireServer()
{
    using localserver::ServerRole;
    IdTCPServer1.SetMaxConnections(1);
    IdTCPServer1.OnExecute = [this](tcp::TIdContext& context) {
        localserver::RunTurn(ServerRole::GameWindow, IdTCPServer1, context, *this);
    };
    IdTCPServer1.OnConnect = [this](tcp::TIdContext&) {
        if (auto line = localserver::ConnectLine(ServerRole::GameWindow))
            m_services.DebugOutput(*line);
    };
    IdTCPServer1.OnDisconnect = [this](tcp::TIdContext&) {
        m_services.DebugOutput(localserver::DisconnectLine(ServerRole::GameWindow));
    };
    IdTCPServer1.OnException = [this](tcp::TIdContext&, const std::exception& error) {
        m_services.DebugOutput(localserver::ExceptionLine(error));
    };
    IdTCPServer1.OnListenException = [this](const std::exception& error) {
        m_services.DebugOutput(localserver::ListenExceptionLine(error));
    };
    localserver::WirePeerCheckLines(
        IdTCPServer1, [this](std::u16string_view line) { m_services.DebugOutput(line); });
}

// The panels' alignment: Panel1 along the top inside the margin, Panel3 at its right with Image1
// filling the rest, Panel2 below them.
void TForm2::AlignControls()
{
    const QRect inner = rect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin));
    Panel1->setGeometry(inner.left(), inner.top(), inner.width(), kTitleBarHeight);
    Panel3->setGeometry(inner.width() - kPanel3Width, 0, kPanel3Width, kTitleBarHeight);
    Image1->setGeometry(0, 0, std::max(0, inner.width() - kPanel3Width), kTitleBarHeight);
    Image2->setGeometry(0, 0, kPanel3Width, kTitleBarHeight);
    Panel2->setGeometry(inner.left(), inner.top() + kTitleBarHeight, inner.width(),
                        std::max(0, inner.height() - kTitleBarHeight));
}

void TForm2::StartGame(const QString& address)
{
    QtMessageAdapter::ForApplication().InstallMessageFilter(
        [this](const message_filter::Message& message) { return AEMessage(message); },
        [this](QObject* target) { return WebBrowser1->IsInside(target); },
        QtMessageAdapter::KeyRouting::IntoBrowser);
    WebBrowser1->Navigate(address);
    m_gameLoaded = true;
    SetSizeMode(address.contains(QStringLiteral("windowsize=max")) ? 1 : 0);
    TrayIcon1->show();
    StartLocalServer();
}

void TForm2::SetSizeMode(int mode)
{
    // The bounds are the program's own from here on.
    m_comingBack->stop();
    const game::SizeModeResult result =
        game::SetSizeMode(mode, m_fullWorkArea, m_workWidth, m_workHeight, BoundsOf(geometry()));
    m_fullWorkArea = result.fullWorkArea;
    setGeometry(result.bounds.left, result.bounds.top, result.bounds.width, result.bounds.height);
    AlignControls();
    FitBrowser();
}

void TForm2::FitBrowser()
{
    const game::Bounds bounds = game::FitBrowser(Panel2->width(), Panel2->height());
    WebBrowser1->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void TForm2::HideToTray()
{
    if (!isVisible())
        return;
    // Without a notification area to come back from, the window stays in the task list.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    m_hiddenState = windowState();
    m_hiddenBounds = geometry();
    hide();
    TrayIcon1->SetBalloonTitle(QStringLiteral("游戏已经最小化"));
    TrayIcon1->SetBalloonHint(QStringLiteral("恢复请双击右下角游戏图标。"));
    TrayIcon1->ShowBalloonHint();
}

void TForm2::RestoreFromTray()
{
    if (!isVisible())
        ShowAsHidden();
    if (isMinimized()) {
        m_comingBack->stop();
        setWindowState(Qt::WindowMaximized);
    }
}

// Some window managers mark a window that hides as minimised (WM_STATE Iconic), and shown as it
// is it would come back minimised, and from there maximised; others (UKUI's ukwm) maximise a
// window this large when it is mapped again. It comes back as it went.
void TForm2::ShowAsHidden()
{
    setWindowState(m_hiddenState);
    show();
    m_comingBack->start();
    if (KeepsHiddenBounds())
        setGeometry(m_hiddenBounds);
}

bool TForm2::KeepsHiddenBounds() const
{
    return m_comingBack->isActive() && m_hiddenBounds.isValid() &&
           !(m_hiddenState & (Qt::WindowMinimized | Qt::WindowMaximized));
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && KeepsHiddenBounds() && isMaximized())
        setWindowState(m_hiddenState);
}

void TForm2::RefreshGame()
{
    if (WebBrowser1->LocationURL().contains(QStringLiteral("about:blank")))
        return;
    ReloadPage();
}

void TForm2::ReloadPage()
{
    const QString shown = WebBrowser1->LocationURL();
    if (!shown.isEmpty() && shown != QStringLiteral("about:blank") &&
        !browser::IsWebAddress(shown.toStdString())) {
        WebBrowser1->LogRefusal(browser::kNavigationRefused, shown);
        return;
    }
    WebBrowser1->Refresh();
}

void TForm2::StartLocalServer()
{
    localserver::StartServer(IdTCPServer1, GamePort,
                             [this](std::u16string_view line) { m_services.DebugOutput(line); });
}

void TForm2::StopLocalServer()
{
    localserver::StopServer(IdTCPServer1, localserver::ServerRole::GameWindow);
}

bool TForm2::AEMessage(const message_filter::Message& message)
{
    using message_filter::GameAction;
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

// The window itself is reached only over its margin: there its hit test decides.
void TForm2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->globalPosition().toPoint();
    const game::HitTestAnswer answer =
        game::GameHitTest(point.x(), point.y(), BoundsOf(geometry()), m_fullWorkArea);
    if (answer == game::HitTestAnswer::HTCAPTION)
        m_drag.Press(*event);
    else if (const Qt::Edges edges = EdgesFor(answer))
        m_drag.Press(*event, edges);
}

void TForm2::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    const QPoint point = event->globalPosition().toPoint();
    setCursor(
        CursorFor(game::GameHitTest(point.x(), point.y(), BoundsOf(geometry()), m_fullWorkArea)));
    QWidget::mouseMoveEvent(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    QWidget::mouseReleaseEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (m_restoreOnRelease && event->type() == QEvent::MouseButtonRelease &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_restoreOnRelease = false;
        qApp->removeEventFilter(this);
        m_trayClickSettles->start();
    }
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
    return QWidget::eventFilter(watched, event);
}

void TForm2::DragWindow(const QMouseEvent& press)
{
    if (!m_fullWorkArea && press.button() == Qt::LeftButton)
        m_drag.Press(press);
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
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    exit_sequence::RunExitSequence(
        *this, *Form3, m_services,
        {shortcutName,
         m_workWidth,
         m_workHeight,
         TipDelayTicks,
         {workArea.x(), workArea.y(), workArea.width(), workArea.height()}});
}

bool TForm2::AskYesNo(std::u16string_view text, std::u16string_view caption)
{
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
    Timer1->start();
}

void TForm2::EndProcess()
{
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
    ReloadPage();
}

void TForm2::GraphicButton6Click()
{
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
    --TipDelayTicks;
    if (TipDelayTicks == 0) {
        Timer1->stop();
        Form3->show();
    }
}

void TForm2::PostNavigate(std::u16string)
{
    // The game window's server has no command that navigates.
}

void TForm2::PostBalloonStep(localserver::BalloonStep step)
{
    QMetaObject::invokeMethod(
        this, [this, step = std::move(step)] { ApplyBalloonStep(step); }, Qt::QueuedConnection);
}

void TForm2::ApplyBalloonStep(const localserver::BalloonStep& step)
{
    std::visit(
        [this](const auto& s) {
            using Step = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Step, localserver::SetBalloonTitle>)
                TrayIcon1->SetBalloonTitle(QString::fromStdU16String(s.title));
            else if constexpr (std::is_same_v<Step, localserver::SetBalloonHint>)
                TrayIcon1->SetBalloonHint(QString::fromStdU16String(s.text));
            else if constexpr (std::is_same_v<Step, localserver::SetBalloonFlags>)
                TrayIcon1->SetBalloonFlags(s.flags);
            else
                TrayIcon1->ShowBalloonHint();
        },
        step);
}
