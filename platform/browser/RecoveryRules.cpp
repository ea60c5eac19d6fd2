/*
 * Computes retry delays and limits runs of dialogs, using only the numbers and times callers pass
 * in.
 */
#include "RecoveryRules.h"

#include <algorithm>

namespace browser {

int RetryDelayMs(int attemptsMade)
{
    constexpr int kFirstMs = 2000;
    constexpr int kLongestMs = 30000;
    // The clamp keeps the shift in range: 3 attempts give 16000 ms, 4 or more give 32000, cut to
    // 30000.
    const int doublings = std::clamp(attemptsMade, 0, 4);
    return std::min(kFirstMs << doublings, kLongestMs);
}

bool DialogCounter::Opens(std::int64_t nowMs)
{
    if (m_suppressed)
        return false;
    // A first dialog, or a gap of exactly 3000 ms, starts a new run at 1.
    const bool inARow = m_lastClosedMs && nowMs - *m_lastClosedMs < kInARowMs;
    m_inARow = inARow ? m_inARow + 1 : 1;
    if (m_inARow > kShownInARow) {
        m_suppressed = true;
        return false;
    }
    return true;
}

void DialogCounter::Closed(std::int64_t nowMs)
{
    m_lastClosedMs = nowMs;
}

void DialogCounter::NewDocument()
{
    *this = DialogCounter();
}

} // namespace browser
