#include "WebAddress.h"

#include <array>
#include <cstdio>

namespace browser {
namespace {

bool IsC0ControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsTabOrNewline(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeCharacter(char c)
{
    return IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string SchemeOf(std::string_view address)
{
    while (!address.empty() && IsC0ControlOrSpace(address.front()))
        address.remove_prefix(1);
    while (!address.empty() && IsC0ControlOrSpace(address.back()))
        address.remove_suffix(1);

    std::string scheme;
    for (const char c : address) {
        if (IsTabOrNewline(c))
            continue;
        if (c == ':')
            return scheme;
        if (scheme.empty() ? !IsAsciiAlpha(c) : !IsSchemeCharacter(c))
            return {};
        scheme += ToLower(c);
    }
    return {};
}

bool IsWebAddress(std::string_view address)
{
    const std::string scheme = SchemeOf(address);
    return scheme == "http" || scheme == "https";
}

std::u16string RefusalLine(std::u16string_view prefix, std::u16string_view address)
{
    std::u16string line(prefix);
    for (const char16_t c : address) {
        if (c < 0x20 || c == 0x7F) {
            std::array<char, 4> escape{};
            std::snprintf(escape.data(), escape.size(), "%%%02X", static_cast<unsigned>(c));
            line.append(escape.begin(), escape.begin() + 3);
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace browser
