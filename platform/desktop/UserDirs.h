#pragma once

#include <optional>
#include <string>
#include <string_view>

// The user's named folders as xdg-user-dirs keeps them in user-dirs.dirs: lines of
// XDG_<NAME>_DIR="<path>", the path absolute or beginning with $HOME. Plain text logic.
namespace desktop {

// The desktop folder the file names (XDG_DESKTOP_DIR, the last such line), $HOME replaced by
// home and the quotes and backslash escapes undone; nothing when the file names none.
std::optional<std::string> UserDesktopDir(std::string_view userDirsText, std::string_view home);

} // namespace desktop
