/*
 * Holds back navigations while a blank page is loading, using one flag and one waiting address
 * that the three methods share.
 */
#include "NavigationGate.h"

#include <utility>

namespace browser {

std::optional<std::string> NavigationGate::Navigate(std::string address)
{
    if (address.empty())
        return std::nullopt;
    if (m_blankOnItsWay) {
        m_held = std::move(address);
        return std::nullopt;
    }
    m_blankOnItsWay = address == kBlankPage;
    return address;
}

bool NavigationGate::Stop()
{
    if (!m_blankOnItsWay)
        return true;
    m_held.reset();
    return false;
}

std::optional<std::string> NavigationGate::MainFrameSettled()
{
    if (!m_blankOnItsWay)
        return std::nullopt;
    m_blankOnItsWay = false;
    // Empties the slot as it hands the address over, so it is started only once.
    return std::exchange(m_held, std::nullopt);
}

} // namespace browser
