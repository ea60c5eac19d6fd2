#include "TWebBrowser.h"

#include "NavigationGate.h"
#include "PageDialogs.h"
#include "PageRecovery.h"
#include "PageReports.h"
#include "SharedProfile.h"

#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Takes the page reports out of the page's console. Everything else that pages write there is
// theirs and is dropped, as are the errors of the scripts the windows run. The page's dialogs
// hold none of the windows' input.
class ReportingPage : public QWebEnginePage
{
public:
    using ReportHandler = std::function<void(const browser::PageReport&)>;

    ReportingPage(QWebEngineProfile* profile, ReportHandler handler, browser::PageDialogs& dialogs)
        : QWebEnginePage(profile), m_handler(std::move(handler)), m_dialogs(dialogs)
    {
    }

protected:
    void javaScriptAlert(const QUrl&, const QString& message) override { m_dialogs.Alert(message); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override
    {
        return m_dialogs.Confirm(message);
    }
    bool javaScriptPrompt(const QUrl&, const QString& message, const QString& value,
                          QString* result) override
    {
        return m_dialogs.Prompt(message, value, result);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (auto report = browser::ParsePageReport(message.toStdString(), browser::ReportToken()))
            m_handler(*report);
    }

private:
    ReportHandler m_handler;
    browser::PageDialogs& m_dialogs;
};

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
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void ReadTitleThenComplete(const QString& address);

    TWebBrowser* q;
    browser::PageDialogs dialogs;
    std::unique_ptr<ReportingPage> page;
    QWebEngineView* view;
    QStackedLayout* stack;
    std::unique_ptr<browser::PageRecovery> recovery;
    browser::NavigationGate gate;
    QTimer blankWait;
    // From handing a navigation to the engine until the engine's loading state first changes.
    bool starting = false;
    unsigned starts = 0;
    QString documentAddress;
    QString title;
    // Counts the page's documents, so that a title read for one is not given to the next.
    unsigned documents = 0;
    // Goes before the page: a script's answer that comes after it finds the browser gone.
    std::shared_ptr<char> lifetime = std::make_shared<char>();
};

TWebBrowser::Impl::Impl(TWebBrowser* browser)
    : q(browser), dialogs(*browser),
      page(std::make_unique<ReportingPage>(
          browser::SharedProfile(), [this](const browser::PageReport& report) { OnReport(report); },
          dialogs)),
      view(new QWebEngineView(browser)), stack(new QStackedLayout(browser))
{
    page->scripts().insert(browser::PageReportScript());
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
        dialogs.CloseOpen();
    const bool waited = gate.Pending();
    if (auto now = gate.Navigate(address.toStdString()))
        Start(QString::fromStdString(*now));
    if (gate.Pending() && !waited)
        blankWait.start();
}

void TWebBrowser::Impl::Start(const QString& address)
{
    recovery->Starting();
    if (OnlyTheEngineParses(address)) {
        const auto target =
            QString::fromStdString(browser::ScriptStringLiteral(address.toStdString()));
        const unsigned start = ++starts;
        starting = true;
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
    page->load(url);
}

void TWebBrowser::Impl::StartHeld(std::optional<std::string> held)
{
    if (held)
        Navigate(QString::fromStdString(*held));
}

void TWebBrowser::Impl::OnReport(const browser::PageReport& report)
{
    const QString address = QString::fromStdString(report.address);
    if (report.kind == browser::PageReport::Kind::Navigated) {
        if (report.mainFrame) {
            documentAddress = address;
            title.clear();
            ++documents;
            recovery->DocumentArrived(address);
        }
        emit q->NavigateComplete2(address);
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
    page->runJavaScript(
        QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
        [this, alive = std::weak_ptr<char>(lifetime), document, address](const QVariant& value) {
            if (alive.expired())
                return;
            // A page's title belongs to its document; a later one has its own.
            if (document == documents)
                title = value.toString();
            emit q->DocumentComplete(address);
        });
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
    if (!m_impl->gate.Stop())
        return;
    m_impl->starting = false;
    m_impl->page->triggerAction(QWebEnginePage::Stop);
}

void TWebBrowser::Refresh()
{
    if (!m_impl->gate.RefreshAllowed())
        return;
    m_impl->dialogs.CloseOpen();
    if (m_impl->recovery->Shown())
        m_impl->recovery->LoadAgain();
    else
        m_impl->page->triggerAction(QWebEnginePage::Reload);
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
    return m_impl->gate.Pending() || m_impl->starting || m_impl->page->isLoading();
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

bool TWebBrowser::IsInside(const QObject* target) const
{
    const auto* widget = qobject_cast<const QWidget*>(target);
    return widget && widget != m_impl->view && m_impl->view->isAncestorOf(widget);
}
