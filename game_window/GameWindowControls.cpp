#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "game_window/TTrayIcon.h"
#include "game_window/VezezGameForm.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/desktop/DesktopServices.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QStyleHints>
#include <QTimer>

// The game window's controls beyond its layout table: fonts, colours, the title's label, the
// browser's and the buttons' events, the notification-area icon and the timers.

namespace {

void Paint(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace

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
    // Not sized here: Qt sizes a child never resized to its text as it is first shown, and so
    // loads the title's font (a CJK face) only once the window, hidden until a game starts, shows.
    Label1->move(151, 15);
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
