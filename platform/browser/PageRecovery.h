#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWidget;

namespace browser {

class PageDialogs;

// Keeps a browser's page usable when the web fails it. In place of the page it shows a page of
// the program's own, a widget over the page that no web content can reach; the engine's error
// document for a failed load stays beneath it, never seen, while the frames of a page keep
// theirs (the engine's setting for them is the page's):
// - offline, when a top-level load fails or no document has come 20 s after its start; it loads
//   the address again by itself, after a growing delay (RetryDelayMs), until a document comes;
// - crashed, when the page's renderer has ended;
// - hung, when the renderer has not answered for a few seconds: it is ended first.
// The crashed and hung pages wait for the player: their button, or the browser's Refresh, loads
// the address again. The program's own page goes once the page holds a new document.
class PageRecovery : public QObject
{
public:
    struct Hooks
    {
        // Loads an address in the browser, as its Navigate does.
        std::function<void(const QString&)> load;
        // The browser's current address.
        std::function<QString()> location;
        // The renderer has ended: nothing that waited for it will come.
        std::function<void()> rendererGone;
    };

    PageRecovery(QWebEnginePage& page, QWidget& view, QStackedLayout& stack, PageDialogs& dialogs,
                 Hooks hooks);
    ~PageRecovery() override;

    // The browser hands a top-level address to the engine.
    void Starting();
    // The page's main frame holds a new document.
    void DocumentArrived(const QString& address);

    // Whether the program's own page stands in place of the page.
    bool Shown() const;
    // The address it stands for, which it loads again.
    QString Address() const { return m_address; }
    // Loads the address the program's own page stands for again.
    void LoadAgain();

    // Ends the renderer if it has left a question unanswered; whether it did.
    bool EndIfUnanswered();

    // The colour behind the page and of the program's own pages.
    void SetBackgroundColor(const QColor& colour);

private:
    enum class Kind
    {
        Offline,
        Crashed,
        Hung,
    };

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRendererEnded();
    // Whether the page has a renderer. Word of what an ended renderer did just before its end
    // (its load finished, its document reported) can come after the word of its end; only a
    // document of a renderer that runs takes the program's own page away.
    bool RendererRuns() const;
    void Show(Kind kind, const QString& address);
    void Hide();
    void Probe();
    void EndRenderer();

    QWebEnginePage& m_page;
    QWidget& m_view;
    QStackedLayout& m_stack;
    PageDialogs& m_dialogs;
    Hooks m_hooks;
    QWidget* const m_ownPage;
    QLabel* const m_heading;
    QLabel* const m_text;
    QPushButton* const m_button;
    QTimer* const m_answerWait;
    QTimer* const m_retry;
    QTimer* const m_heartbeat;
    Kind m_kind = Kind::Offline;
    QString m_address;
    QString m_loading;
    int m_attempts = 0;
    // The renderer was ended for not answering.
    bool m_endedForHang = false;
    // The renderer ended while the load under way was still on its way: the load's failure that
    // follows is the renderer's end, which the crash page tells of, not a server's.
    bool m_endedInLoad = false;
    // A top-level load has started and not yet ended, as the engine has told.
    bool m_loadUnderWay = false;
    // The question sent to the renderer last, and since when it waits for its answer.
    unsigned m_probe = 0;
    bool m_probeOpen = false;
    // The renderer has answered a question, or delivered a document, since it started.
    bool m_answered = false;
    QElapsedTimer m_probeSent;
};

} // namespace browser
