/*
 * Lets the trusted host list alone decide which origins may notify.
 */
#include "PagePermission.h"

namespace browser {

bool AllowsNotifications(std::string_view origin, const TrustedHosts& trusted)
{
    return trusted.Trusts(origin);
}

} // namespace browser
