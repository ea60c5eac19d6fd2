#pragma once

#include "platform/browser/NavigationPolicy.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

class QObject;

// The embedded browser of the shell's windows (their `WebBrowser1`). It shows one page in the
// profile that every browser of the process shares (cookies and cache on disk, see
// BrowserEngine.h). Everything runs on the UI thread; the operations return at once and the two
// signals report what the page did.
//
// When the web fails the page, the browser shows a page of the program's own in its place: an
// offline page that loads the address again by itself, or a crashed or hung page with a button
// (and Refresh) to load it again. A renderer that stops answering for a few seconds is ended.
// The page's JavaScript dialogs hold none of the windows' input.
//
// Addresses are text exactly as the engine holds it: "%E4%B8%AD" stays escaped, a space reads
// "%20", "|" and "#fragment" stay. Addresses of the launch scheme ("client://loadgame|...") work
// like any other, in both directions.
//
// Top-level pages are those of the trusted hosts (ProcessTrustedHosts), the program's own (what
// it loads itself) and the launch documents; a click for another web page opens it in the
// player's default browser, and every other top-level navigation is refused with a debug line.
// Frames show web pages of any host. No page reaches a scheme the engine does not show itself,
// nor the program's own pictures ("qrc:").
class TWebBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // Starts loading the address in the page. An empty address starts nothing, and nothing is
    // reported for it. "about:blank" always arrives: a Navigate that follows before it has
    // arrived waits for it (the latest such Navigate wins), and Stop lets it arrive.
    void Navigate(const QString& address);
    // Ends the loading under way; drops a Navigate that waits for a blank page.
    void Stop();
    // Loads the current page again; nothing while a blank page is on its way.
    void Refresh();
    // The address of the page shown: its document's address, or, where the page's address has
    // since changed within that document or the load failed, the page's address. While the
    // program's own page stands in for the page, the address it loads again.
    QString LocationURL() const;
    // True while the page loads, and while a blank page is on its way.
    bool Busy() const;
    // Lets the engine drop a hidden page's document and renderer, to free their memory; the
    // next Navigate loads anew as ever. Nothing while the browser is shown. Not to be called
    // from inside one of the signals below: the page is still at work there.
    void Discard();
    // The colour shown before a page has painted, behind a page without a background of its
    // own, and behind the program's own pages: the frame's colour, so that no frame is white.
    void SetBackgroundColor(const QColor& colour);

    // Runs JavaScript in the page's own script world, as the page's scripts run. The result is
    // not used; errors are ignored.
    void ExecScript(const QString& script);
    // Sets the page body's inline style borderWidth; an empty width removes the inline border
    // width and changes nothing else. Skipped when the page has no body.
    void SetBodyBorderWidth(const QString& width);
    // The page's title as it was when the latest document of the page or of one of its frames
    // completed; empty before any has.
    QString DocumentTitle() const;

    // Whether the object is a widget inside the browser, one that the page's input goes to.
    // The browser itself is not inside itself.
    bool IsInside(const QObject* target) const;

    // Where the browser's debug lines go; nowhere until set.
    void SetDebugOutput(std::function<void(std::u16string_view)> output);
    // Writes a refusal line naming the address to the debug output, the same one at most once
    // a second (see RefusalLog).
    void LogRefusal(std::u16string_view prefix, const QString& address);

signals:
    // A navigation of the page or of one of its frames has completed: its document has arrived,
    // "about:blank" included. Once per navigation. The source tells who brought the document.
    void NavigateComplete2(const QString& address, const browser::DocumentSource& source);
    // The player clicked for a web page that is not shown here: the default browser is to open it.
    void OpenInDefaultBrowser(const QString& address);
    // A document of the page or of one of its frames has finished loading.
    void DocumentComplete(const QString& address);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
