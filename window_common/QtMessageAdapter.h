#pragma once

#include "window_common/MessageFilter.h"

#include <QObject>
#include <functional>
#include <optional>

// The application's one message-filter slot. A single event filter on the application turns
// the input events that the windows' filters read into their message records and hands them
// to the installed filter; a message it handles goes no further.
//
// Only input from the window system passes the filter, at its first delivery to a widget: Qt
// shows each such event to the top-level QWindow first and then to the target widget, passes
// an ignored event on to the parents, and sends the page's unhandled keys again to the
// browser's parent; those later deliveries are not spontaneous. Events that the program sends
// itself pass untouched, as messages sent straight to a window skip the filter. While one of
// the program's modal boxes is open, nothing reaches the filter.
class QtMessageAdapter : public QObject
{
    Q_OBJECT

public:
    // A window's `AEMessage`: takes the record, answers whether it handled the message.
    using Handler = std::function<bool(const message_filter::Message&)>;
    // Whether an object lies inside the window's browser: a descendant of it, not the browser.
    using InsideBrowser = std::function<bool(QObject*)>;

    enum class KeyRouting
    {
        // No routing: the handler's answer alone decides (the launcher).
        None,
        // A key press aimed inside the browser is routed to the page (the game window): it
        // reaches the page by going on, once, whatever the handler answers, and its record
        // says routed.
        IntoBrowser,
    };

    // The adapter of the running application, installed on it when first asked for.
    static QtMessageAdapter& ForApplication();

    // Puts a filter in the one slot, in place of the one there; an empty handler empties it.
    void InstallMessageFilter(Handler handler, InsideBrowser insideBrowser,
                              KeyRouting routing = KeyRouting::None);

    // The virtual key for a Qt key, for the keys the filters look at and the letters and
    // digits; 0 for any other key.
    static std::uint32_t VirtualKey(int qtKey);

    // The message number, key, transition bit and Ctrl state for an event, or none for an event
    // no filter reads; where the event is aimed and whether it is routed are left to the slot.
    static std::optional<message_filter::Message> MessageFor(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QtMessageAdapter(QObject& application);

    struct Filter
    {
        Handler handler;
        InsideBrowser insideBrowser;
        KeyRouting routing = KeyRouting::None;
    };
    Filter m_filter;
};
