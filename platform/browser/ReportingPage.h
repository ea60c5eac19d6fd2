#pragma once

#include "PageDialogs.h"
#include "PageReports.h"
#include "SharedProfile.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <functional>
#include <utility>

// The engine's page as the embedded browser uses it, and the watch on the player's input in it.
namespace browser {

// Takes the page reports out of the page's console. Everything else that pages write there is
// theirs and is dropped, as are the errors of the scripts the windows run. Every navigation of
// the page and of its frames goes to the browser's policy first. The page's dialogs hold none of
// the windows' input.
class ReportingPage : public QWebEnginePage
{
public:
    using ReportHandler = std::function<void(const browser::PageReport&)>;
    using NavigationHandler = std::function<bool(const QUrl&, NavigationType, bool)>;

    ReportingPage(QWebEngineProfile* profile, ReportHandler handler, NavigationHandler navigation,
                  browser::PageDialogs& dialogs)
        : QWebEnginePage(profile), m_handler(std::move(handler)),
          m_navigation(std::move(navigation)), m_dialogs(dialogs)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return m_navigation(url, type, isMainFrame);
    }

    // The browser shows one page: a new window is never made here (see OnNewWindow).
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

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
    NavigationHandler m_navigation;
    browser::PageDialogs& m_dialogs;
};

// Notes when the player last clicked or pressed a key in the page: the engine tells no user
// gesture with a navigation. The page's input goes to widgets the engine puts inside the view.
class PageInputWatch : public QObject
{
public:
    explicit PageInputWatch(QWidget* view)
    {
        view->installEventFilter(this);
        for (QObject* child : view->children())
            child->installEventFilter(this);
    }

    // Whether the player's latest click or key press was less than a second ago and no
    // navigation has taken it yet: one click stands for one navigation.
    bool TakeRecentClick()
    {
        const bool recent = m_clicked.isValid() && m_clicked.elapsed() < 1000;
        m_clicked.invalidate();
        return recent;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
            m_clicked.start();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                m_clicked.start();
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clicked;
};

} // namespace browser
