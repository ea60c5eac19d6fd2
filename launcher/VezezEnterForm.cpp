#include "VezezEnterForm.h"

#include "SeeThroughShape.h"
#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "launcher/BlankPageDecoration.h"
#include "launcher/DesktopShortcut.h"
#include "launcher/LaunchRules.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/WebAddress.h"
#include "platform/codepage/LegacyCodePage.h"
#include "platform/desktop/DesktopServices.h"
#include "state/ProcessState.h"
#include "window_common/QtMessageAdapter.h"
#include "window_common/SkinnedParts.h"
#include "window_common/YesNoBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <future>
#include <utility>

namespace {

const QString kBlankPage = QStringLiteral("about:blank");

QString FromLegacy(const std::string& text)
{
    return QString::fromStdU16String(codepage::FromLegacy(text));
}

QWidget* NewPanel(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(x, y, width, height);
    return panel;
}

TGraphicButton* NewButton(QWidget* panel, const char* name, QRect bounds,
                          std::function<void()> onClick)
{
    auto* button = new TGraphicButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(bounds);
    button->SetOnClick([onClick = std::move(onClick)](TGraphicButton*) { onClick(); });
    return button;
}

// The pictures are decoded on worker threads, in the form the window system draws without
// converting them again, while the window's other controls are made on the UI thread.
QImage Decoded(const char* path)
{
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A button's three skins, decoded together on a worker thread.
class DecodedSkins
{
public:
    explicit DecodedSkins(const assets::SkinSet& skins)
        : m_images(std::async(std::launch::async, [skins] {
              return std::array{Decoded(skins.normal), Decoded(skins.over), Decoded(skins.down)};
          }))
    {
    }

    void ApplyTo(TGraphicButton* button)
    {
        const auto [normal, over, down] = m_images.get();
        SetSkins(*button, QPixmap::fromImage(normal), QPixmap::fromImage(over),
                 QPixmap::fromImage(down));
    }

private:
    std::future<std::array<QImage, 3>> m_images;
};

// A picture drawn on the window: it takes no input, so the window's hit test sees through it.
// Its picture comes with SetPicture.
QLabel* NewDrawnPicture(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void SetPicture(QLabel* label, QPoint at, const QImage& picture)
{
    label->setPixmap(QPixmap::fromImage(picture));
    label->setGeometry(QRect(at, picture.size()));
}

} // namespace

TForm1::TForm1(desktop::DesktopServices& services) : m_services(services)
{
    JumpId = 7;
    FirstBlankLoad = true;

    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Korvalin"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(1280, 768);
    PlaceOnScreen();

    CreateControls();
    WireServer();
    UpdateShape();
}

TForm1::~TForm1()
{
    // The server's events reach this window; its threads end before anything of it goes.
    StopLocalServer();
}

void TForm1::CreateControls()
{
    using namespace assets::launcher;
    // The browser first, and the blank page on its way at once: the engine then starts the page's
    // renderer, which every page needs and which takes the longest, while the other controls are
    // made. Its panel goes to its place among them below.
    Panel6 = NewPanel(this, "Panel6", 429, 280, 705, 384);
    WebBrowser1 = new TWebBrowser(Panel6);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(-2, -2, 709, 388);
    // The blank page's decorated colour, from the first frame on.
    WebBrowser1->SetBackgroundColor(QColor(0x0e, 0x09, 0x05));
    connect(WebBrowser1, &TWebBrowser::NavigateComplete2, this,
            &TForm1::WebBrowser1NavigateComplete2);
    WebBrowser1->SetDebugOutput([this](std::u16string_view line) { m_services.DebugOutput(line); });
    connect(WebBrowser1, &TWebBrowser::OpenInDefaultBrowser, this,
            [this](const QString& address) { m_services.OpenAddress(address.toStdU16String()); });
    WebBrowser1->Navigate(kBlankPage);

    // The pictures are decoded only now: the engine sets environment variables as it starts in
    // the browser's making, and a decoder reads the environment, which must not change under it.
    // The frame's shape is cut on the frame's worker thread; each control gets its pictures
    // once all controls are made.
    const QRect area = rect();
    auto frame = std::async(std::launch::async, [area] {
        const QImage picture = Decoded(kFrame);
        return std::pair{picture, launch::OpaqueRegion(picture, area)};
    });
    auto notice = std::async(std::launch::async, [] { return Decoded(kNotice); });
    DecodedSkins officialSite(kOfficialSite), topUp(kTopUp), service(kService), forum(kForum),
        close(kClose), minimise(kMinimise), clearCache(kClearCache);

    Image1 = NewDrawnPicture(this, "Image1");

    Label1 = new QLabel(QStringLiteral("v17.05.22.01"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Sized to its text, as the label was in its own font (66 x 13 in Tahoma), so that a
    // wider stand-in font does not cut it.
    Label1->move(1149, 712);
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Label1->setPalette(grey);
    Label1->adjustSize();

    Image2 = NewDrawnPicture(this, "Image2");

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(136, 664, 329, 21);
    Edit1->setText(QString::fromLatin1(launch::kLaunchPrefix.data(), launch::kLaunchPrefix.size()) +
                   QStringLiteral("http://www.example.com/game/index.html?server=1"));

    Button1 = new QPushButton(QStringLiteral("GO"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(390, 691, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    Panel1 = NewPanel(this, "Panel1", 516, 229, 119, 37);
    GraphicButton0 =
        NewButton(Panel1, "GraphicButton0", {0, 5, 82, 25}, [this] { GraphicButton0Click(); });
    Panel2 = NewPanel(this, "Panel2", 644, 229, 138, 36);
    GraphicButton2 =
        NewButton(Panel2, "GraphicButton2", {29, 5, 82, 25}, [this] { GraphicButton2Click(); });
    Panel3 = NewPanel(this, "Panel3", 786, 229, 140, 36);
    GraphicButton3 =
        NewButton(Panel3, "GraphicButton3", {39, 5, 82, 25}, [this] { GraphicButton3Click(); });
    Panel4 = NewPanel(this, "Panel4", 937, 229, 135, 36);
    GraphicButton4 =
        NewButton(Panel4, "GraphicButton4", {32, 5, 82, 25}, [this] { GraphicButton4Click(); });
    Panel5 = NewPanel(this, "Panel5", 1148, 165, 30, 32);
    GraphicButton5 =
        NewButton(Panel5, "GraphicButton5", {0, 0, 30, 30}, [this] { GraphicButton5Click(); });

    Panel7 = NewPanel(this, "Panel7", 1120, 167, 26, 26);
    GraphicButton1 =
        NewButton(Panel7, "GraphicButton1", {0, 0, 26, 26}, [this] { GraphicButton1Click(); });
    Panel8 = NewPanel(this, "Panel8", 980, 675, 91, 28);
    GraphicButton6 =
        NewButton(Panel8, "GraphicButton6", {8, -2, 115, 28}, [this] { GraphicButton6Click(); });
    Panel6->stackUnder(Panel7);

    auto [framePicture, frameShape] = frame.get();
    SetPicture(Image1, {0, 0}, framePicture);
    m_frameShape = frameShape;
    SetPicture(Image2, {528, 668}, notice.get());
    officialSite.ApplyTo(GraphicButton0);
    topUp.ApplyTo(GraphicButton2);
    service.ApplyTo(GraphicButton3);
    forum.ApplyTo(GraphicButton4);
    close.ApplyTo(GraphicButton5);
    minimise.ApplyTo(GraphicButton1);
    clearCache.ApplyTo(GraphicButton6);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
}

void TForm1::FormCreate()
{
    QtMessageAdapter::ForApplication().InstallMessageFilter(
        [this](const message_filter::Message& message) { return AEMessage(message); },
        [this](QObject* target) { return WebBrowser1->IsInside(target); });
    // The blank page has been on its way since the browser was made (CreateControls).
    Edit1->hide();
    Button1->hide();
    UpdateShape();
    LoadPortal();
    InstallDesktopShortcut();
    StartLocalServer();
}

void TForm1::ShowPortalWindow()
{
    m_discardAtBlank = false;
    show();
}

void TForm1::LoadPortal()
{
    if (JumpId == 0) {
        WebBrowser1->Navigate(kBlankPage);
        Edit1->show();
        Button1->show();
        UpdateShape();
        return;
    }
    launch::SeedVer();
    const int ver = launch::DrawVer();
    WebBrowser1->Navigate(QString::fromStdU16String(launch::BuildRedirectAddress(JumpId, 0, ver)));
}

bool TForm1::AEMessage(const message_filter::Message& message)
{
    const message_filter::LauncherDecision decision = message_filter::LauncherAEMessage(message);
    if (decision.refreshPortal)
        RefreshPortal();
    return decision.handled;
}

void TForm1::RefreshPortal()
{
    if (!WebBrowser1->LocationURL().contains(kBlankPage))
        WebBrowser1->Refresh();
}

void TForm1::InstallDesktopShortcut()
{
    ShortcutName =
        shortcut::InstallDesktopShortcut(shortcut::ShortcutPaths::Of(m_services), m_services);
}

void TForm1::RunPageScript(const QString& script)
{
    WebBrowser1->ExecScript(script);
}

void TForm1::DecorateBlankPage()
{
    for (const char* script : launch::kBlankPageDecoration)
        RunPageScript(QString::fromUtf8(script));
    FirstBlankLoad = false;
}

void TForm1::LaunchGame(const std::string& gameAddress)
{
    StopLocalServer();
    WebBrowser1->Navigate(kBlankPage);
    WebBrowser1->Stop();
    hide();
    m_game->OpenGame(FromLegacy(gameAddress), FromLegacy(ShortcutName));
    m_discardAtBlank = true;
}

void TForm1::DiscardPageOnceBlank()
{
    // Queued: the report that asked for it returns first, and the page is not at work.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_discardAtBlank && isHidden() && WebBrowser1->LocationURL() == kBlankPage) {
                m_discardAtBlank = false;
                WebBrowser1->Discard();
            }
        },
        Qt::QueuedConnection);
}

void TForm1::OpenRedirectPage(int type)
{
    const int ver = launch::DrawVer();
    m_services.OpenAddress(launch::BuildRedirectAddress(JumpId, type, ver));
}

void TForm1::WebBrowser1NavigateComplete2(const QString& address,
                                          const browser::DocumentSource& source)
{
    if (m_discardAtBlank)
        DiscardPageOnceBlank();
    const std::string legacy = codepage::ToLegacy(address.toStdU16String());
    const auto verdict = launch::ClassifyNavigatedAddress(legacy, FirstBlankLoad);
    switch (verdict.kind) {
    case launch::VerdictKind::DecorateBlankPage:
        DecorateBlankPage();
        break;
    case launch::VerdictKind::LaunchGame:
        if (launch::GameAddressAllowed(verdict.gameAddress) && launch::StartAllowed(legacy, source))
            LaunchGame(verdict.gameAddress);
        else
            WebBrowser1->LogRefusal(browser::kGameStartRefused, FromLegacy(verdict.gameAddress));
        break;
    case launch::VerdictKind::NoAction:
        break;
    }
}

void TForm1::GraphicButton0Click()
{
    OpenRedirectPage(1);
}

void TForm1::GraphicButton1Click()
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TForm1::GraphicButton2Click()
{
    OpenRedirectPage(2);
}

void TForm1::GraphicButton3Click()
{
    OpenRedirectPage(3);
}

void TForm1::GraphicButton4Click()
{
    OpenRedirectPage(4);
}

void TForm1::GraphicButton5Click()
{
    if (Timer1->isActive())
        Timer1->stop();
    StopLocalServer();
    close();
}

void TForm1::GraphicButton6Click()
{
    if (!AskYesNoBox(this, QStringLiteral("确认"), QStringLiteral("确定要清除浏览器缓存？")))
        return;
    setCursor(Qt::WaitCursor);
    auto entries = browser::HttpCacheEntryFiles();
    browser::ClearHttpCache();
    ShowWaitUntilCacheCleared(std::move(entries));
}

void TForm1::Button1Click()
{
    WebBrowser1->Navigate(Edit1->text());
}

void TForm1::Timer1Timer()
{
    StopLocalServer();
    Timer1->stop();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The launcher is the main window: closing it ends the message loop.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
