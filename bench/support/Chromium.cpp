/*
 * Prepares an installed Chromium as a yardstick: a check that it can be executed, its command
 * line, and the sight by which its window is recognised.
 */
#include "Chromium.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace bench {

bool ChromiumAvailable()
{
    if (::access(ChromiumPath, X_OK) == 0)
        return true;
    std::printf("  Chromium's app mode: skipped, %s is not installed (make bench installs it with "
                "apt-get where it can)\n",
                ChromiumPath);
    return false;
}

std::vector<std::string> ChromiumAppArguments(const std::string& address)
{
    // --test-type keeps the bar that warns of --no-sandbox off the page.
    std::vector<std::string> arguments{"--no-first-run",         "--no-default-browser-check",
                                       "--password-store=basic", "--test-type",
                                       "--window-size=705,384",  "--app=" + address};
    if (::geteuid() == 0)
        arguments.insert(arguments.begin(), "--no-sandbox");
    // Each word goes in at the front, so "--a --b" ends up as --b --a, ahead of the fixed
    // switches; an unset variable adds nothing.
    if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
        std::istringstream words(flags);
        for (std::string word; words >> word;)
            arguments.insert(arguments.begin(), word);
    }
    return arguments;
}

Sight ChromiumWithPortal()
{
    // Keep this size equal to the --window-size argument above, which gives the window its
    // dimensions.
    return {"\u661f\u8fb0\u8bd5\u70bc \u00b7 \u6e38\u620f\u95e8\u6237",
            705,
            384,
            PortalPixelX,
            PortalPixelY,
            PortalColour,
            false};
}

} // namespace bench
