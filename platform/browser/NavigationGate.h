#pragma once

#include <optional>
#include <string>

namespace browser {

// Decides when the browser hands a navigation to the engine. The windows blank their page by
// navigating to "about:blank" and then stop the browser or navigate on at once, and rely on the
// blank page arriving. The engine would cancel the blank page in either case; so while a blank
// page is on its way, a later navigation is held (the latest one wins) and started only when the
// blank page has arrived, and a stop drops the held navigation but lets the blank page arrive.
class NavigationGate
{
public:
    static constexpr const char* kBlankPage = "about:blank";

    // The address to hand to the engine now, if any. An empty address starts nothing.
    std::optional<std::string> Navigate(std::string address);

    // Whether the engine's own loading is to be stopped.
    bool Stop();

    // Whether a reload may go to the engine: not while the page is being replaced by a blank one.
    bool RefreshAllowed() const { return !m_blankOnItsWay; }

    // The main frame holds a new document, or its load has ended without one: the blank page on
    // its way has arrived or has been superseded. Returns the held navigation, to start now.
    std::optional<std::string> MainFrameSettled();

    // Whether a blank page is on its way.
    bool Pending() const { return m_blankOnItsWay; }

private:
    bool m_blankOnItsWay = false;
    std::optional<std::string> m_held;
};

} // namespace browser
