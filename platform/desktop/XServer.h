#pragma once

#include <string>

namespace desktop {

// Whether an X server answers at this display name (as DISPLAY names it).
bool XServerReachable(const std::string& display);

} // namespace desktop
