/*
 * Walks the text line by line and keeps the value of the last line that starts with the desktop
 * key.
 */
#include "platform/desktop/UserDirs.h"

namespace desktop {

std::optional<std::string> UserDesktopDir(std::string_view text, std::string_view home)
{
    constexpr std::string_view key = "XDG_DESKTOP_DIR=";
    std::optional<std::string> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a break; emptying the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.starts_with(key))
            continue;
        line.remove_prefix(key.size());
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        std::string value;
        // A backslash gives way to the character after it; one that ends the value is kept.
        for (std::size_t i = 0; i < line.size(); ++i)
            value += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
        if (value.starts_with("$HOME"))
            value.replace(0, 5, home);
        found = std::move(value);
    }
    return found;
}

} // namespace desktop
