#pragma once

#include <cstdint>
#include <optional>

namespace browser {

// How long the program's offline page waits before it loads the address that failed again,
// given the number of attempts it has made since the failure: 2, 4, 8 and 16 s, then 30 s each.
int RetryDelayMs(int attemptsMade);

// Decides which of a page's JavaScript dialogs are shown. Dialogs that follow one another
// closely (each opened within kInARowMs of the previous one's close) come from a page that
// opens them without end: after kShownInARow such dialogs the rest are answered at once, as if
// cancelled, until the page holds a new document. Times are in milliseconds on any clock that
// only goes forward.
class DialogCounter
{
public:
    static constexpr int kShownInARow = 3;
    static constexpr std::int64_t kInARowMs = 3000;

    // Whether a dialog opened now is shown.
    bool Opens(std::int64_t nowMs);
    // The dialog shown last has been closed.
    void Closed(std::int64_t nowMs);
    // The page holds a new document: its dialogs are counted afresh.
    void NewDocument();

private:
    int m_inARow = 0;
    std::optional<std::int64_t> m_lastClosedMs;
    bool m_suppressed = false;
};

} // namespace browser
