#pragma once

#include "Shown.h"

#include <string>
#include <vector>

namespace bench {

// Debian's Chromium, which `make bench` installs where it can: its app mode (a window with the
// page alone) on a fresh profile is the figure a player's own browser gives.
inline constexpr const char* ChromiumPath = "/usr/bin/chromium";

// Whether it is installed; when not, says on standard output that its figures are skipped.
bool ChromiumAvailable();

// The arguments that show the address in app mode in a window of the launcher's page size
// (705 x 384), on the profile of the run's fresh home, with the engine switches the benchmark
// session gives the program's engine (QTWEBENGINE_CHROMIUM_FLAGS); without its sandbox only
// as root, as the program.
std::vector<std::string> ChromiumAppArguments(const std::string& address);

// Chromium's window showing the portal: titled as the page, of the page's size, the portal's
// pixel watched for its colour.
Sight ChromiumWithPortal();

} // namespace bench
