/*
 * Reads the scheme of an address and writes the log lines for refused addresses. RefusalLine
 * strips the address, then shortens it, then escapes it. RefusalLog holds back and counts repeats
 * of the last line it wrote; it has no timer, so a count goes out only when the caller comes back
 * through Refused or Flush.
 */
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
        // The first character must be a letter, so "/a:b" has no scheme, while "a.example:80" has
        // the scheme "a.example".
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

namespace {

// The address without its user-info, query and fragment.
std::u16string WithoutSecrets(std::u16string_view address)
{
    // Cut first, so that a "//" or '@' in the query is not taken for part of the authority.
    address = address.substr(0, address.find_first_of(u"?#"));
    std::u16string kept;
    const auto slashes = address.find(u"//");
    if (slashes == std::u16string_view::npos)
        return std::u16string(address);
    const auto authorityStart = slashes + 2;
    const auto authorityEnd = address.find_first_of(u"/\\", authorityStart);
    const auto authority = address.substr(authorityStart, authorityEnd == std::u16string_view::npos
                                                              ? std::u16string_view::npos
                                                              : authorityEnd - authorityStart);
    const auto at = authority.rfind(u'@');
    kept = address.substr(0, authorityStart);
    kept += at == std::u16string_view::npos ? authority : authority.substr(at + 1);
    if (authorityEnd != std::u16string_view::npos)
        kept += address.substr(authorityEnd);
    return kept;
}

// Cut to the longest logged length, never between the two halves of a surrogate pair.
std::u16string Shortened(std::u16string address)
{
    if (address.size() <= kLongestLoggedAddress)
        return address;
    // One unit is left for the '…': 250 units become 199 and the mark, or 198 and the mark where
    // the cut would part a surrogate pair.
    std::size_t keep = kLongestLoggedAddress - 1;
    if (address[keep - 1] >= 0xD800 && address[keep - 1] <= 0xDBFF)
        --keep;
    address.resize(keep);
    address += u'…';
    return address;
}

} // namespace

std::u16string RefusalLine(std::u16string_view prefix, std::u16string_view address)
{
    std::u16string line(prefix);
    // Escaping comes after the cut, so no escape is split, but the line can grow past the limit: a
    // line feed becomes the three characters %0A.
    for (const char16_t c : Shortened(WithoutSecrets(address))) {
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

void RefusalLog::Refused(std::u16string_view prefix, std::u16string_view address,
                         Clock::time_point now)
{
    std::u16string line = RefusalLine(prefix, address);
    // A repeat does not move m_lastAt, so the second runs from the written line: of the same
    // refusal at 0, 0.4, 0.9 and 1.2 s, the first is written, two are counted, and at 1.2 s the
    // count and the line go out.
    if (line == m_last && now - m_lastAt < kWindow) {
        ++m_repeats;
        return;
    }
    // Must run before m_last changes, as the count's line names it.
    WriteRepeats();
    m_sink(line);
    m_last = std::move(line);
    m_lastAt = now;
}

bool RefusalLog::Flush(Clock::time_point now)
{
    if (m_repeats == 0)
        return false;
    if (now - m_lastAt < kWindow)
        return true;
    WriteRepeats();
    m_last.clear();
    return false;
}

void RefusalLog::WriteRepeats()
{
    if (m_repeats == 0)
        return;
    // The digits are ASCII, so each char widens to the same UTF-16 unit.
    const std::string count = std::to_string(m_repeats);
    m_sink(m_last + u" (" + std::u16string(count.begin(), count.end()) + u" more within 1 s)");
    m_repeats = 0;
}

} // namespace browser
