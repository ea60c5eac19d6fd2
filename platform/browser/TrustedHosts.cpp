/*
 * Decides whether a web address lies on one of a list of hosts. WebHostOf cuts an address down to
 * a host and a port, and Add puts list entries through the same SplitPort, NormalisedHost and
 * PortOf, so Trusts compares values of one form. An address that cannot be read is not trusted,
 * and an entry that cannot be read is left out.
 */
#include "TrustedHosts.h"

#include "WebAddress.h"

namespace browser {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kLargestPort = 65535;

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The address as the engine parses it: blanks and controls around it dropped, tabs and line
// breaks inside it dropped.
std::string Cleaned(std::string_view address)
{
    while (!address.empty() && static_cast<unsigned char>(address.front()) <= 0x20)
        address.remove_prefix(1);
    while (!address.empty() && static_cast<unsigned char>(address.back()) <= 0x20)
        address.remove_suffix(1);
    std::string cleaned;
    for (const char c : address) {
        if (c != '\t' && c != '\n' && c != '\r')
            cleaned += c;
    }
    return cleaned;
}

// The port text: empty for the default, or decimal digits up to the largest port.
std::optional<int> PortOf(std::string_view text, int defaultPort)
{
    if (text.empty())
        return defaultPort;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
        // Checked at each digit, so the product above cannot overflow however long the text is:
        // "70000" is refused at its fifth digit.
        if (port > kLargestPort)
            return std::nullopt;
    }
    return port;
}

// A host in the form it is compared in: lower case, no trailing dot. Nothing when the engine
// would read it otherwise than as written.
std::optional<std::string> NormalisedHost(std::string_view host)
{
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    if (host.empty())
        return std::nullopt;
    std::string normalised;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        // WebHostOf has already cut at '/' and '\' and past '@'; here those three catch list
        // entries such as "a.example/path".
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '@' || c == '/' || c == '\\')
            return std::nullopt;
        normalised += ToLower(c);
    }
    return normalised;
}

// Splits "host:port" (or "[v6]:port") at the port's colon; the port part is empty when none.
std::pair<std::string_view, std::string_view> SplitPort(std::string_view hostPort)
{
    const auto bracket = hostPort.rfind(']');
    const auto colon = hostPort.rfind(':');
    // A colon inside a bracketed address starts no port: "[::1]" has its last colon at 2, before
    // the ']' at 4, while "[::1]:8080" has it at 5.
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
        return {hostPort, {}};
    return {hostPort.substr(0, colon), hostPort.substr(colon + 1)};
}

} // namespace

std::optional<HostAndPort> WebHostOf(std::string_view address)
{
    const std::string scheme = SchemeOf(address);
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    const std::string cleaned = Cleaned(address);
    std::string_view rest = cleaned;
    rest.remove_prefix(rest.find(':') + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    const auto [hostText, portText] = SplitPort(authority);
    const auto host = NormalisedHost(hostText);
    const auto port = PortOf(portText, scheme == "https" ? kHttpsPort : kHttpPort);
    if (!host || !port)
        return std::nullopt;
    return HostAndPort{*host, *port};
}

TrustedHosts::TrustedHosts(std::string_view entries)
{
    Add(entries);
}

void TrustedHosts::Add(std::string_view entries)
{
    while (!entries.empty()) {
        const auto end = entries.find_first_of("; ,\t\n");
        const std::string_view entry = entries.substr(0, end);
        // npos + 1 would wrap to 0, nothing would be removed, and the loop would not end at the
        // last entry.
        entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
        if (entry.empty())
            continue;
        const auto [hostText, portText] = SplitPort(entry);
        const auto host = NormalisedHost(hostText);
        // The 0 only lets an empty port text pass; it is not stored, as the entry then keeps no
        // port.
        const auto port = PortOf(portText, 0);
        if (!host || !port)
            continue;
        m_entries.push_back({*host, portText.empty() ? std::nullopt : std::optional<int>(*port)});
    }
}

bool TrustedHosts::Trusts(std::string_view address) const
{
    const auto target = WebHostOf(address);
    if (!target)
        return false;
    const bool https = SchemeOf(address) == "https";
    for (const auto& entry : m_entries) {
        // An entry without a port follows the address's scheme: "a.example" matches https on 443
        // but not https on 80. For an entry with a port, the scheme plays no part.
        const int port = entry.port.value_or(https ? kHttpsPort : kHttpPort);
        if (entry.host == target->host && port == target->port)
            return true;
    }
    return false;
}

TrustedHosts& ProcessTrustedHosts()
{
    // Built at the first call and shared by reference, so hosts that one caller adds count for
    // later calls too.
    static TrustedHosts hosts(std::string(KORVALIN_RESOURCE_HOST) + ";" + KORVALIN_GAME_SITE_HOST +
                              ";" + KORVALIN_TRUSTED_HOSTS);
    return hosts;
}

} // namespace browser
