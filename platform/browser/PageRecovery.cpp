#include "PageRecovery.h"

#include "PageDialogs.h"
#include "RecoveryRules.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <csignal>
#include <sys/types.h>

namespace browser {
namespace {

// How long a top-level load may go without its document arriving.
constexpr int kAnswerWaitMs = 20000;
// How often the renderer is asked whether it answers, and how long it may take: a renderer that
// has answered before, and a new one, which may take long to start on a busy machine.
constexpr int kHeartbeatMs = 1000;
constexpr qint64 kUnansweredMs = 6000;
constexpr qint64 kFirstAnswerMs = 20000;
// An answer this late from a renderer that has answered before tells of one that no longer does.
constexpr qint64 kLateAnswerMs = 3000;
// The network layer's code for a load that was given up for another, or refused.
constexpr int kAbortedLoad = -3;

const QString kOwnPageStyle =
    QStringLiteral("QLabel { color: #cccccc; }"
                   "QLabel#heading { color: #e3c48a; }"
                   "QPushButton { color: #f4e6c8; background: #800000; border: 1px solid #b0703a;"
                   "  padding: 6px 22px; }"
                   "QPushButton:hover { background: #a01818; }"
                   "QPushButton:pressed { background: #5a0000; }");

QFont PixelFont(int pixels, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* NewLine(QWidget* parent, int pixels, bool bold)
{
    auto* label = new QLabel(parent);
    label->setFont(PixelFont(pixels, bold));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PageRecovery::PageRecovery(QWebEnginePage& page, QWidget& view, QStackedLayout& stack,
                           PageDialogs& dialogs, Hooks hooks)
    : m_page(page), m_view(view), m_stack(stack), m_dialogs(dialogs), m_hooks(std::move(hooks)),
      m_ownPage(new QWidget), m_heading(NewLine(m_ownPage, 20, true)),
      m_text(NewLine(m_ownPage, 14, false)), m_button(new QPushButton(m_ownPage)),
      m_answerWait(new QTimer(this)), m_retry(new QTimer(this)), m_heartbeat(new QTimer(this))
{
    m_ownPage->setStyleSheet(kOwnPageStyle);
    m_ownPage->setAutoFillBackground(true);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_button->setFont(PixelFont(14, false));
    m_button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(m_ownPage);
    layout->addStretch(1);
    layout->addWidget(m_heading);
    layout->addSpacing(10);
    layout->addWidget(m_text);
    layout->addSpacing(18);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The page stays shown beneath the program's own page: the engine loads a hidden page
    // after a crash only once it is shown again.
    m_stack.setStackingMode(QStackedLayout::StackAll);
    m_stack.addWidget(m_ownPage);
    m_stack.setCurrentWidget(&m_view);
    m_ownPage->hide();
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { LoadAgain(); });

    m_answerWait->setSingleShot(true);
    m_answerWait->setInterval(kAnswerWaitMs);
    QObject::connect(m_answerWait, &QTimer::timeout, this, [this] {
        m_page.triggerAction(QWebEnginePage::Stop);
        Show(Kind::Offline, m_loading);
    });
    m_retry->setSingleShot(true);
    QObject::connect(m_retry, &QTimer::timeout, this, [this] {
        ++m_attempts;
        m_hooks.load(m_address);
    });
    m_heartbeat->setInterval(kHeartbeatMs);
    QObject::connect(m_heartbeat, &QTimer::timeout, this, [this] { Probe(); });
    m_heartbeat->start();

    QObject::connect(&m_page, &QWebEnginePage::loadingChanged, this,
                     [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
    QObject::connect(&m_page, &QWebEnginePage::renderProcessTerminated, this,
                     [this] { OnRendererEnded(); });
    QObject::connect(&m_page, &QWebEnginePage::renderProcessPidChanged, this, [this] {
        m_probeOpen = false;
        m_answered = false;
    });
}

PageRecovery::~PageRecovery() = default;

void PageRecovery::Starting()
{
    m_retry->stop();
}

void PageRecovery::DocumentArrived(const QString& address)
{
    // The engine's error document stands in for a failed load, which the offline page tells of.
    if (address.startsWith(QStringLiteral("chrome-error:")))
        return;
    m_answerWait->stop();
    // A question sent to the document before may go unanswered with it; the new one has shown
    // that its renderer answers.
    m_probeOpen = false;
    m_answered = true;
    m_dialogs.NewDocument();
    if (Shown() && RendererRuns())
        Hide();
}

bool PageRecovery::RendererRuns() const
{
    return m_page.renderProcessPid() > 0;
}

bool PageRecovery::Shown() const
{
    return m_ownPage->isVisibleTo(m_ownPage->parentWidget());
}

void PageRecovery::LoadAgain()
{
    m_retry->stop();
    m_hooks.load(m_address);
}

bool PageRecovery::EndIfUnanswered()
{
    if (!m_probeOpen || !m_answered || m_probeSent.elapsed() < kLateAnswerMs)
        return false;
    EndRenderer();
    return true;
}

void PageRecovery::SetBackgroundColor(const QColor& colour)
{
    m_page.setBackgroundColor(colour);
    for (QWidget* widget : {&m_view, m_ownPage}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Base, colour);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

void PageRecovery::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // The engine's error document loads in its own right once a load has failed.
    if (info.isErrorPage() && info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    m_loadUnderWay = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_endedInLoad = false;
        if (!info.url().isEmpty())
            m_loading = info.url().toString(QUrl::FullyEncoded);
        m_answerWait->start();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_answerWait->stop();
        m_dialogs.LoadEnded();
        if (Shown() && RendererRuns())
            Hide();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_answerWait->stop();
        // A load given up for another, or a server's own answer (a 404 page), is no failure to
        // tell of; nor is one that ended with its renderer, which the crash page tells of.
        if (info.errorCode() == kAbortedLoad)
            break;
        m_dialogs.LoadEnded();
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain || m_endedInLoad)
            break;
        Show(Kind::Offline,
             info.url().isEmpty() ? m_loading : info.url().toString(QUrl::FullyEncoded));
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_answerWait->stop();
        m_dialogs.LoadEnded();
        break;
    }
}

void PageRecovery::OnRendererEnded()
{
    // A discarded page gives its renderer up on purpose.
    if (m_page.lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
        return;
    m_answerWait->stop();
    m_probeOpen = false;
    m_answered = false;
    m_dialogs.CloseOpen();
    m_endedInLoad = m_loadUnderWay;
    Show(m_endedForHang ? Kind::Hung : Kind::Crashed, Shown() ? m_address : m_hooks.location());
    m_endedForHang = false;
    m_hooks.rendererGone();
}

void PageRecovery::Show(Kind kind, const QString& address)
{
    m_kind = kind;
    m_address = address;
    switch (kind) {
    case Kind::Offline:
        m_heading->setText(QStringLiteral("暂时连不上服务器"));
        m_text->setText(QStringLiteral("网络或服务器没有回应，稍后会自动重试。"));
        m_button->setText(QStringLiteral("立即重试"));
        m_retry->start(RetryDelayMs(m_attempts));
        break;
    case Kind::Crashed:
        m_heading->setText(QStringLiteral("页面意外关闭了"));
        m_text->setText(
            QStringLiteral("页面出了问题，已经停止运行。请点击下面的按钮或按 F5 重新加载。"));
        m_button->setText(QStringLiteral("重新加载"));
        m_retry->stop();
        break;
    case Kind::Hung:
        m_heading->setText(QStringLiteral("页面没有响应"));
        m_text->setText(
            QStringLiteral("页面长时间没有响应，已经被关闭。请点击下面的按钮或按 F5 重新加载。"));
        m_button->setText(QStringLiteral("重新加载"));
        m_retry->stop();
        break;
    }
    m_dialogs.CloseOpen();
    m_ownPage->show();
    m_stack.setCurrentWidget(m_ownPage);
}

void PageRecovery::Hide()
{
    m_retry->stop();
    m_attempts = 0;
    m_stack.setCurrentWidget(&m_view);
    m_ownPage->hide();
}

void PageRecovery::Probe()
{
    // A page that waits for the player's answer to its dialog, or behind one of the program's
    // own boxes, is not asked; nor is a page without a renderer.
    if (m_dialogs.Open() || QApplication::activeModalWidget() || m_page.renderProcessPid() <= 0) {
        m_probeOpen = false;
        return;
    }
    if (m_probeOpen) {
        if (m_probeSent.elapsed() >= (m_answered ? kUnansweredMs : kFirstAnswerMs))
            EndRenderer();
        return;
    }
    const unsigned probe = ++m_probe;
    m_probeOpen = true;
    m_probeSent.start();
    m_page.runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                         [self = QPointer<PageRecovery>(this), probe](const QVariant&) {
                             if (self && probe == self->m_probe) {
                                 self->m_probeOpen = false;
                                 self->m_answered = true;
                             }
                         });
}

void PageRecovery::EndRenderer()
{
    const qint64 pid = m_page.renderProcessPid();
    m_probeOpen = false;
    if (pid <= 0)
        return;
    m_endedForHang = true;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace browser
