/*
 * Sorts navigations and resource requests by the scheme of their address, then by who asked. The
 * tests run from the most permissive case down, so each later one may rely on the earlier ones
 * having failed.
 */
#include "NavigationPolicy.h"

#include "WebAddress.h"

namespace browser {

bool IsLaunchDocument(std::string_view address)
{
    return address.empty() || SchemeOf(address) == "client";
}

NavigationAction DecideNavigation(const NavigationRequest& request, const TrustedHosts& trusted)
{
    const std::string_view address = request.address;
    if (IsLaunchDocument(address))
        return NavigationAction::Show;
    const std::string scheme = SchemeOf(address);
    const bool web = scheme == "http" || scheme == "https";
    if (!request.mainFrame) {
        // Inline documents (data:, blob:) and blank frames are the page's own content.
        const bool pageContent = web || scheme == "data" || scheme == "blob" || scheme == "about";
        return pageContent ? NavigationAction::Show : NavigationAction::Refuse;
    }
    if (web && trusted.Trusts(address))
        return NavigationAction::Show;
    // Only untrusted web addresses get here. A click by the player sends one to the default
    // browser, while a script's redirect or the program's own load is refused.
    if (web)
        return request.clicked && !request.startedByProgram ? NavigationAction::OpenInDefaultBrowser
                                                            : NavigationAction::Refuse;
    return request.startedByProgram ? NavigationAction::Show : NavigationAction::Refuse;
}

bool ResourceRequestAllowed(std::string_view address, bool navigation, std::string_view initiator,
                            std::string_view firstParty)
{
    const std::string scheme = SchemeOf(address);
    const bool fromTheWeb = IsWebAddress(initiator) || IsWebAddress(firstParty);
    if (scheme == "qrc")
        return !fromTheWeb;
    // A web page may navigate a frame to a launch document but not fetch one as a resource; for
    // "qrc" even the navigation is refused.
    if (scheme == "client")
        return navigation || !fromTheWeb;
    return true;
}

} // namespace browser
