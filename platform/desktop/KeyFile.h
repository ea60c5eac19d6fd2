#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The "[group]" / "key=value" text format that Desktop Entry files and the desktop icon
// managers' position files share. Plain text logic.
namespace desktop {

struct KeyFileGroup
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // raw values, in file order

    // The raw value of the first entry with exactly this key; null when there is none.
    const std::string* Find(std::string_view key) const;

    bool operator==(const KeyFileGroup&) const = default;
};

// The groups in file order. As in GLib's reader, a group name runs from the '[' to the ']' that
// ends its line, and the blanks around the '=' of an entry are dropped. Unlike it, a line that is
// neither a group, an entry nor a comment is skipped instead of failing the whole file, and
// entries before the first group are dropped.
std::vector<KeyFileGroup> ParseKeyFile(std::string_view text);

// The first group with exactly this name; null when there is none.
const KeyFileGroup* FindGroup(const std::vector<KeyFileGroup>& groups, std::string_view name);

// A whole decimal integer with an optional sign, surrounding blanks allowed; nothing else.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// The string escapes of key files: "\s", "\n", "\t", "\r" and "\\". EscapeString writes a
// value that reads back as the text; UnescapeString gives nothing for an unknown escape or a
// lone backslash at the end, as GLib does.
std::string EscapeString(std::string_view text);
std::optional<std::string> UnescapeString(std::string_view value);

} // namespace desktop
