#pragma once

#include "TrustedHosts.h"

#include <string_view>

// Which pages may show the player notifications. Plain logic: no browser, no window.
namespace browser {

// Whether a document of the origin ("scheme://host[:port]", as the engine names the origin that
// asks) may show notifications: the trusted hosts' web pages may, without a prompt; any other
// origin, an opaque one ("null", empty) included, is refused, as a browser with notifications
// blocked refuses them.
bool AllowsNotifications(std::string_view origin, const TrustedHosts& trusted);

} // namespace browser
