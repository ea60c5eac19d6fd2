/*
 * Turns key file text into groups of raw entries, looks them up, and converts single values.
 * ParseKeyFile takes one line at a time from NextLine and adds each entry to the group opened
 * last, so line order decides where an entry belongs. Values are stored still escaped;
 * UnescapeString and ParseInteger are separate steps for the caller. The helpers pass views into
 * the caller's text, and strings are copied only when a group stores them.
 */
#include "platform/desktop/KeyFile.h"

#include <charconv>

namespace desktop {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The next line without its line end ("\n" or "\r\n"); text moves past it.
std::string_view NextLine(std::string_view& text)
{
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    // Without a line end, end is npos and end + 1 would wrap to 0: nothing would be removed and
    // ParseKeyFile's loop would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

// The result points into entries, so it holds only while the group lives and its entries are not
// changed.
const std::string* KeyFileGroup::Find(std::string_view key) const
{
    for (const auto& [k, v] : entries)
        if (k == key)
            return &v;
    return nullptr;
}

std::vector<KeyFileGroup> ParseKeyFile(std::string_view text)
{
    std::vector<KeyFileGroup> groups;
    while (!text.empty()) {
        auto line = NextLine(text);
        // Only leading blanks go here; trailing ones may belong to a value, so "a=b " keeps "b ".
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[') {
            auto header = Trim(line);
            // Blanks inside the brackets stay part of the name: "[ a ]" gives " a ".
            if (header.size() >= 2 && header.back() == ']')
                groups.push_back({std::string(header.substr(1, header.size() - 2)), {}});
            continue;
        }
        // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
        auto equals = line.find('=');
        if (equals == std::string_view::npos || groups.empty())
            continue;
        auto key = Trim(line.substr(0, equals));
        if (key.empty())
            continue;
        auto value = line.substr(equals + 1);
        while (!value.empty() && IsBlank(value.front()))
            value.remove_prefix(1);
        groups.back().entries.emplace_back(std::string(key), std::string(value));
    }
    return groups;
}

const KeyFileGroup* FindGroup(const std::vector<KeyFileGroup>& groups, std::string_view name)
{
    for (const auto& g : groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    text = Trim(text);
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checking end refuses trailing text such as "12px"; a number beyond 32 bits sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string EscapeString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (char c = text[i]) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            // Only the first space needs the escape, as it shields those after it: two spaces and
            // "a" become "\s a".
            out += i == 0 ? "\\s" : " ";
            break; // a reader drops leading blanks
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapeString(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Taking the escaped character together with its backslash makes "\\n" read as a backslash
        // and an n, not as a line break.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace desktop
