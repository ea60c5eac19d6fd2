#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The one way the desktop layer reads the player's files: settings, position files and
// launchers are small regular files, and anything else in their place (a FIFO that never
// speaks, a device without end, a folder, a huge file) is refused at once, without waiting.
namespace desktop {

// The largest file ReadRegularFile takes unless told otherwise: far beyond any settings file,
// position file or launcher.
inline constexpr std::size_t kLargestSettingsFile = std::size_t{1} << 20;

// The whole content of the file, or nothing when it is missing or unreadable, is not a regular
// file (a link is followed to what it names) or holds more than mostBytes bytes. Never waits
// for a writer and never reads more than mostBytes + 1 bytes.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::size_t mostBytes = kLargestSettingsFile);

} // namespace desktop
