#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The hosts whose pages the shell's browsers show at top level, and from whose frames a game may
// start. Plain text logic: no browser, no window.
namespace browser {

// Where a web address points: its host in lower case without a trailing dot, and its port, the
// scheme's default port (http 80, https 443) where none is written.
struct HostAndPort
{
    std::string host;
    int port = 0;

    bool operator==(const HostAndPort&) const = default;
};

// The host and port of an http or https address as the engine reads it: blanks around it and
// tabs and line breaks inside it dropped, the scheme in any case, any number of '/' or '\' after
// it, the authority up to the first '/', '\', '?' or '#', and any user-info before its last '@'
// dropped. Nothing for any other scheme, for a port that is not a number up to 65535, and for a
// host that holds a character the engine would rewrite (non-ASCII, '%'): the engine holds
// international names in their ASCII form ("xn--..."), and so must the trusted list.
std::optional<HostAndPort> WebHostOf(std::string_view address);

class TrustedHosts
{
public:
    // Entries are "host" or "host:port", separated by ';', ',' or blanks; a host without a port
    // stands for http on 80 and https on 443. Case and a trailing dot do not matter.
    explicit TrustedHosts(std::string_view entries = {});

    void Add(std::string_view entries);

    // Whether the address is an http or https address on one of the hosts, at its port.
    bool Trusts(std::string_view address) const;

private:
    struct Entry
    {
        std::string host;
        std::optional<int> port; // none: the scheme's default port
    };
    std::vector<Entry> m_entries;
};

// The hosts this program was built for: the resource host, the game site host and the extra
// hosts the operator named. Tests of a browser on a local server add theirs.
TrustedHosts& ProcessTrustedHosts();

} // namespace browser
