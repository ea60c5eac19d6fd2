#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <chrono>
#include <vector>

namespace desktop {

// The icons that the running desktop icon manager shows on the accessibility bus (AT-SPI, found
// through org.a11y.Bus on the session bus), in screen pixels. Gives up within budget, whatever
// the buses do; empty when there is no such bus, no icon manager on it, or no answer in time.
std::vector<DesktopIcon> AccessibleDesktopIcons(const std::vector<ScreenRect>& screens,
                                                std::chrono::milliseconds budget);

} // namespace desktop
