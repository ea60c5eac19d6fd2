#pragma once

#include <string>

namespace desktop {

// Marks a launcher file on the desktop as trusted (GIO's metadata::trusted), which GNOME-style
// desktops ask for before they start it without a question. Done in this process through the
// GIO library; where GIO cannot keep metadata for the file the mark is simply not set.
void MarkTrusted(const std::string& path);

} // namespace desktop
