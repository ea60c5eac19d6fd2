#include "TWebBrowser.h"

#include "CookieKeeper.h"
#include "NavigationGate.h"
#include "PageDialogs.h"
#include "PageRecovery.h"
#include "PageReports.h"
#include "PageScripts.h"
#include "PermissionAnswers.h"
#include "ReportingPage.h"
#include "SharedProfile.h"
#include "TrustedHosts.h"
#include "WebAddress.h"

#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using browser::PageInputWatch;
using browser::ReportingPage;

namespace {

// How long a blank page may take to replace a page before the navigations held for it go on.
constexpr int kBlankPageWaitMs = 5000;

// Whether the address names a scheme: letters, digits, '+', '-' or '.' after a first letter,
// then ':'.
bool NamesScheme(const QString& address)
{
    const auto colon = address.indexOf(QLatin1Char(':'));
    if (colon < 1 || !address.front().isLetter())
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = address[i];
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('+') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Qt's address type cannot hold some addresses the engine takes, "client://loadgame|..." among
// them ('|' makes its host invalid). Those go to the engine as text, by a script of ours in the
// document shown.
bool OnlyTheEngineParses(const QString& address)
{
    return !QUrl(address).isValid() && NamesScheme(address);
}

} // namespace

class TWebBrowser::Impl
{
public:
    explicit Impl(TWebBrowser* browser);
    ~Impl();

    void Navigate(const QString& address);
    void Start(const QString& address);
    void StartHeld(std::optional<std::string> held);
    void OnReport(const browser::PageReport& report);
    void Tell(const browser::PageReport& report);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void ReadTitleThenComplete(const QString& address);
    void EndTitleRead();

    // How long a frame's completion waits for the page's title at most: a renderer that has
    // gone or hangs gives no answer, and the reports behind it must not wait for ever.
    static constexpr int kTitleReadBoundMs = 3000;
    bool AcceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame);
    void OnNewWindow(const QWebEngineNewWindowRequest& request);
    browser::DocumentSource SourceOf(const browser::PageReport& report);
    void LogRefusal(std::u16string_view prefix, const QString& address);

    TWebBrowser* q;
    browser::PageDialogs dialogs;
    std::unique_ptr<ReportingPage> page;
    QWebEngineView* view;
    PageInputWatch input;
    QStackedLayout* stack;
    std::unique_ptr<browser::PageRecovery> recovery;
    browser::NavigationGate gate;
    // The navigation to start once the network layer is there again after a cache clearing.
    std::optional<QString> heldForRestart;
    // From handing a launch document to the engine until the page's next document arrives.
    bool ownLaunchOnItsWay = false;
    // From a Refresh until the engine asks about its reload.
    bool ownReloadOnItsWay = false;
    std::function<void(std::u16string_view)> debugOutput;
    browser::RefusalLog refusals{[this](std::u16string_view line) {
        if (debugOutput)
            debugOutput(line);
    }};
    QTimer refusalFlush;
    QTimer blankWait;
    // From handing a navigation to the engine until the engine's loading state first changes.
    bool starting = false;
    unsigned starts = 0;
    QString documentAddress;
    QString title;
    // Counts the page's documents, so that a title read for one is not given to the next.
    unsigned documents = 0;
    // The title read a frame's completion waits for (0: none), the frame's address, and the
    // reports that came meanwhile: they are told after it, in the order the page made them.
    unsigned reading = 0;
    unsigned reads = 0;
    QString readingFor;
    std::deque<browser::PageReport> waiting;
    QTimer readBound;
    // Goes before the page: a script's answer that comes after it finds the browser gone.
    std::shared_ptr<char> lifetime = std::make_shared<char>();
};

TWebBrowser::Impl::Impl(TWebBrowser* browser)
    : q(browser), dialogs(*browser),
      page(std::make_unique<ReportingPage>(
          browser::SharedProfile(), [this](const browser::PageReport& report) { OnReport(report); },
          [this](const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame) {
              return AcceptNavigation(url, type, mainFrame);
          },
          dialogs)),
      view(new QWebEngineView(browser)), input(view), stack(new QStackedLayout(browser))
{
    new browser::PageScripts(*page, browser::PageReportScript());
    browser::AnswerPermissionRequests(*page);
    view->setPage(page.get());
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(view);
    recovery = std::make_unique<browser::PageRecovery>(
        *page, *view, *stack, dialogs,
        browser::PageRecovery::Hooks{[this](const QString& address) { Navigate(address); },
                                     [this] { return q->LocationURL(); },
                                     [this] {
                                         starting = false;
                                         StartHeld(gate.MainFrameSettled());
                                     }});
    QObject::connect(page.get(), &QWebEnginePage::loadingChanged, q,
                     [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
    readBound.setSingleShot(true);
    readBound.setInterval(kTitleReadBoundMs);
    QObject::connect(&readBound, &QTimer::timeout, q, [this] { EndTitleRead(); });
    QObject::connect(page.get(), &QWebEnginePage::renderProcessTerminated, q,
                     [this] { EndTitleRead(); });
    QObject::connect(page.get(), &QWebEnginePage::newWindowRequested, q,
                     [this](QWebEngineNewWindowRequest& request) { OnNewWindow(request); });
    refusalFlush.setInterval(
        std::chrono::duration_cast<std::chrono::milliseconds>(browser::RefusalLog::kWindow));
    QObject::connect(&refusalFlush, &QTimer::timeout, q, [this] {
        if (!refusals.Flush(browser::RefusalLog::Clock::now()))
            refusalFlush.stop();
    });
    // A renderer that does not answer never delivers the blank page.
    blankWait.setSingleShot(true);
    blankWait.setInterval(kBlankPageWaitMs);
    QObject::connect(&blankWait, &QTimer::timeout, q, [this] {
        if (gate.Pending() && !recovery->EndIfUnanswered())
            StartHeld(gate.MainFrameSettled());
    });
}

TWebBrowser::Impl::~Impl()
{
    // The view goes before its page, the page before the profile that outlives every browser.
    delete view;
}

void TWebBrowser::Impl::Navigate(const QString& address)
{
    // A dialog the page waits on would hold the navigation up.
    if (!address.isEmpty())
        dialogs.Leaving();
    const bool waited = gate.Pending();
    if (auto now = gate.Navigate(address.toStdString()))
        Start(QString::fromStdString(*now));
    if (gate.Pending() && !waited)
        blankWait.start();
}

void TWebBrowser::Impl::Start(const QString& address)
{
    auto& keeper = browser::SharedCookieKeeper();
    if (keeper.Restarting()) {
        if (!heldForRestart)
            keeper.AfterRestart(q, [this] {
                if (auto held = std::exchange(heldForRestart, std::nullopt))
                    Start(*held);
            });
        heldForRestart = address;
        return;
    }
    recovery->Starting();
    if (OnlyTheEngineParses(address)) {
        const auto target =
            QString::fromStdString(browser::ScriptStringLiteral(address.toStdString()));
        const unsigned start = ++starts;
        starting = true;
        ownLaunchOnItsWay = true;
        // Once the script has run, the navigation has started or has been refused.
        page->runJavaScript(QStringLiteral("location.href = %1;").arg(target),
                            QWebEngineScript::ApplicationWorld, [this, start](const QVariant&) {
                                if (start == starts)
                                    starting = false;
                            });
        return;
    }
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return;
    ++starts;
    starting = true;
    ownLaunchOnItsWay = false;
    page->load(url);
}

void TWebBrowser::Impl::StartHeld(std::optional<std::string> held)
{
    if (held)
        Navigate(QString::fromStdString(*held));
}

void TWebBrowser::Impl::OnReport(const browser::PageReport& report)
{
    if (reading)
        waiting.push_back(report);
    else
        Tell(report);
}

void TWebBrowser::Impl::Tell(const browser::PageReport& report)
{
    const QString address = QString::fromStdString(report.address);
    if (report.kind == browser::PageReport::Kind::Navigated) {
        const browser::DocumentSource source = SourceOf(report);
        if (report.mainFrame) {
            documentAddress = address;
            title.clear();
            ++documents;
            recovery->DocumentArrived(address);
        }
        emit q->NavigateComplete2(address, source);
        // After the signal, so that what its receivers do in the arrived document comes first.
        if (report.mainFrame)
            StartHeld(gate.MainFrameSettled());
    } else if (report.mainFrame) {
        title = QString::fromStdString(report.title);
        emit q->DocumentComplete(address);
    } else {
        ReadTitleThenComplete(address);
    }
}

// A frame's document has completed: the page's title may have changed since the page's own
// document completed, so it is read again before the completion is told.
void TWebBrowser::Impl::ReadTitleThenComplete(const QString& address)
{
    const unsigned document = documents;
    const unsigned read = ++reads;
    reading = read;
    readingFor = address;
    readBound.start();
    page->runJavaScript(
        QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
        [this, alive = std::weak_ptr<char>(lifetime), document, read](const QVariant& value) {
            if (alive.expired() || read != reading)
                return;
            // A page's title belongs to its document; a later one has its own.
            if (document == documents)
                title = value.toString();
            EndTitleRead();
        });
}

// Tells the completion that waited for the title read, then the reports that came meanwhile,
// until one of them waits for a read of its own.
void TWebBrowser::Impl::EndTitleRead()
{
    if (!reading)
        return;
    reading = 0;
    readBound.stop();
    emit q->DocumentComplete(readingFor);
    while (!reading && !waiting.empty()) {
        const browser::PageReport report = std::move(waiting.front());
        waiting.pop_front();
        Tell(report);
    }
}

// A launch document in the page that arrives while the program's own is on its way is the
// program's; nothing else is.
browser::DocumentSource TWebBrowser::Impl::SourceOf(const browser::PageReport& report)
{
    browser::DocumentSource source{report.referrer, report.ancestorOrigins, false};
    if (report.mainFrame) {
        source.startedByProgram = ownLaunchOnItsWay && browser::IsLaunchDocument(report.address);
        ownLaunchOnItsWay = false;
    }
    return source;
}

bool TWebBrowser::Impl::AcceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                         bool mainFrame)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    const std::string text = address.toStdString();
    // Only the program's own loads reach the engine as typed; a page's never do. A page's own
    // reload is told from the program's by the Refresh before it.
    const bool ownReload =
        type == QWebEnginePage::NavigationTypeReload && std::exchange(ownReloadOnItsWay, false);
    const bool startedByProgram =
        mainFrame && (type == QWebEnginePage::NavigationTypeTyped || ownReload);
    const bool clicked =
        type == QWebEnginePage::NavigationTypeLinkClicked && mainFrame && input.TakeRecentClick();
    switch (browser::DecideNavigation({text, mainFrame, startedByProgram, clicked},
                                      browser::ProcessTrustedHosts())) {
    case browser::NavigationAction::Show:
        return true;
    case browser::NavigationAction::OpenInDefaultBrowser:
        emit q->OpenInDefaultBrowser(address);
        return false;
    case browser::NavigationAction::Refuse:
        LogRefusal(browser::kNavigationRefused, address);
        return false;
    }
    return false;
}

// A page asks for a new window (a link with a target, window.open): a web page the player
// clicked for opens in the default browser; nothing else opens anywhere.
void TWebBrowser::Impl::OnNewWindow(const QWebEngineNewWindowRequest& request)
{
    const QString address = request.requestedUrl().toString(QUrl::FullyEncoded);
    if (request.isUserInitiated() && browser::IsWebAddress(address.toStdString()))
        emit q->OpenInDefaultBrowser(address);
    else
        LogRefusal(browser::kNavigationRefused, address);
}

void TWebBrowser::Impl::LogRefusal(std::u16string_view prefix, const QString& address)
{
    refusals.Refused(prefix, address.toStdU16String(), browser::RefusalLog::Clock::now());
    if (!refusalFlush.isActive())
        refusalFlush.start();
}

void TWebBrowser::Impl::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    starting = false;
    // A blank page whose load ends without its document arriving will not arrive.
    const bool ended = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ||
                       info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    if (ended && info.url() == QUrl(QString::fromLatin1(browser::NavigationGate::kBlankPage)))
        StartHeld(gate.MainFrameSettled());
}

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent), m_impl(std::make_unique<Impl>(this))
{
    // Focus given to the browser goes on to the page, which handles its keys itself.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_impl->view);
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const QString& address)
{
    m_impl->Navigate(address);
}

void TWebBrowser::Stop()
{
    m_impl->dialogs.CloseOpen();
    // A blank page on its way arrives still, held for the network layer or not.
    if (!m_impl->gate.Stop())
        return;
    m_impl->heldForRestart.reset();
    m_impl->starting = false;
    m_impl->page->triggerAction(QWebEnginePage::Stop);
}

void TWebBrowser::Refresh()
{
    if (!m_impl->gate.RefreshAllowed())
        return;
    m_impl->dialogs.Leaving();
    if (m_impl->recovery->Shown()) {
        m_impl->recovery->LoadAgain();
    } else {
        m_impl->ownReloadOnItsWay = true;
        m_impl->page->triggerAction(QWebEnginePage::Reload);
    }
}

QString TWebBrowser::LocationURL() const
{
    if (m_impl->recovery->Shown())
        return m_impl->recovery->Address();
    const QUrl shown = m_impl->page->url();
    if (!shown.isEmpty() && shown != QUrl(m_impl->documentAddress))
        return shown.toString(QUrl::FullyEncoded);
    return m_impl->documentAddress;
}

bool TWebBrowser::Busy() const
{
    return m_impl->gate.Pending() || m_impl->heldForRestart || m_impl->starting ||
           m_impl->page->isLoading();
}

void TWebBrowser::Discard()
{
    if (!m_impl->page->isVisible())
        m_impl->page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void TWebBrowser::SetBackgroundColor(const QColor& colour)
{
    m_impl->recovery->SetBackgroundColor(colour);
}

void TWebBrowser::ExecScript(const QString& script)
{
    m_impl->page->runJavaScript(script);
}

void TWebBrowser::SetBodyBorderWidth(const QString& width)
{
    const auto value = QString::fromStdString(browser::ScriptStringLiteral(width.toStdString()));
    m_impl->page->runJavaScript(QStringLiteral("if (document.body && document.body.style) "
                                               "document.body.style.borderWidth = %1;")
                                    .arg(value),
                                QWebEngineScript::ApplicationWorld);
}

QString TWebBrowser::DocumentTitle() const
{
    return m_impl->title;
}

void TWebBrowser::SetDebugOutput(std::function<void(std::u16string_view)> output)
{
    m_impl->debugOutput = std::move(output);
}

void TWebBrowser::LogRefusal(std::u16string_view prefix, const QString& address)
{
    m_impl->LogRefusal(prefix, address);
}

bool TWebBrowser::IsInside(const QObject* target) const
{
    const auto* widget = qobject_cast<const QWidget*>(target);
    return widget && widget != m_impl->view && m_impl->view->isAncestorOf(widget);
}
