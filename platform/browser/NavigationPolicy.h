#pragma once

#include "TrustedHosts.h"

#include <string>
#include <string_view>
#include <vector>

// What the shell's browsers do with a navigation, of the page or of one of its frames. Plain
// logic: no browser, no window.
namespace browser {

enum class NavigationAction
{
    Show,                 // the engine loads it
    OpenInDefaultBrowser, // not shown here; the player's default browser opens it
    Refuse,               // not shown anywhere; one log line names it
};

struct NavigationRequest
{
    // As the engine holds it; empty where Qt's address type cannot hold it, as for the launch
    // documents ("client://loadgame|...").
    std::string_view address;
    bool mainFrame = false;
    // The program itself started it (an address it loads in the page), not the page.
    bool startedByProgram = false;
    // The player has just clicked or pressed a key in the page for it.
    bool clicked = false;
};

// Top-level pages are the trusted hosts' web pages, the program's own pages (whatever it loads
// itself) and the launch documents; a click for another web page opens it in the default
// browser, anything else at top level is refused. Frames show web pages of any host, the blank
// and inline documents pages make for themselves, and the launch documents; no other scheme is
// reached from a page, whether clicked or not, so none is ever handed to the desktop.
NavigationAction DecideNavigation(const NavigationRequest& request, const TrustedHosts& trusted);

// Whether the address is a launch document's: the scheme "client:", or an address Qt's address
// type could not hold (the engine shows nothing for such an address of any other scheme, since
// it hands no unknown scheme on).
bool IsLaunchDocument(std::string_view address);

// Who brought a document that has arrived in the page or one of its frames.
struct DocumentSource
{
    // The referrer the engine sent for it: the document that navigated its frame, or its origin.
    std::string referrer;
    // The origins of the documents its frame stands in, innermost first; none for a main frame.
    std::vector<std::string> ancestorOrigins;
    // The program itself navigated the page there.
    bool startedByProgram = false;

    bool operator==(const DocumentSource&) const = default;
};

// Whether a request that a document makes for a resource (not a navigation of its frame) may
// reach the program's own schemes: "qrc:" (the program's pictures) and the launch scheme. Not
// from a web page, nor from anything a web page holds (its frames, its blank documents).
bool ResourceRequestAllowed(std::string_view address, bool navigation, std::string_view initiator,
                            std::string_view firstParty);

} // namespace browser
