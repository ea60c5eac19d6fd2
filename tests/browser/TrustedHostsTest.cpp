#include "platform/browser/TrustedHosts.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The operator's hosts: a portal on the default ports, a login page on a port of its own, an
// international name in the ASCII form the engine holds, and a loopback address with a port.
const browser::TrustedHosts
    kTrusted("portal.example.com; Login.Example.com:8443, xn--bcher-kva.example 127.0.0.1:18631");

struct HostCase
{
    const char* name;
    std::string address;
    bool trusted;
};

class TrustedHostsTest : public testing::TestWithParam<HostCase>
{
};

TEST_P(TrustedHostsTest, TrustsOnlyTheListedHostAndPort)
{
    EXPECT_EQ(kTrusted.Trusts(GetParam().address), GetParam().trusted);
}

const HostCase kHostCases[] = {
    {"Http", "http://portal.example.com/index.html", true},
    {"Https", "https://portal.example.com/", true},
    {"NoPath", "http://portal.example.com", true},
    {"QueryRightAfterTheHost", "http://portal.example.com?x=1", true},
    {"HostInCapitals", "http://PORTAL.Example.COM/", true},
    {"SchemeInCapitals", "HTTPS://portal.example.com/", true},
    {"TrailingDot", "http://portal.example.com./", true},
    {"DefaultPortWritten", "http://portal.example.com:80/", true},
    {"HttpsDefaultPortWritten", "https://portal.example.com:443/", true},
    {"PortWithLeadingZeros", "http://portal.example.com:0080/", true},
    {"EmptyPort", "http://portal.example.com:/", true},
    {"OtherPort", "http://portal.example.com:8080/", false},
    {"HttpsPortOnHttp", "http://portal.example.com:443/", false},
    {"ListedPort", "https://login.example.com:8443/pay", true},
    {"ListedHostOnItsDefaultPort", "https://login.example.com/", false},
    {"LoopbackWithPort", "http://127.0.0.1:18631/portal/index.html", true},
    {"LoopbackWithoutPort", "http://127.0.0.1/", false},
    {"LoopbackByName", "http://localhost:18631/", false},
    {"InternationalNameAsTheEngineHoldsIt", "http://xn--bcher-kva.example/", true},
    {"InternationalNameInUnicode", "http://bücher.example/", false},
    {"PercentEscapedHost", "http://portal%2Eexample.com/", false},
    {"UserInfoNamingTheTrustedHost", "http://portal.example.com@evil.test/", false},
    {"UserInfoWithPassword", "http://portal.example.com:80@evil.test/", false},
    {"UserInfoOnTheTrustedHost", "http://player:secret@portal.example.com/", true},
    {"TwoAts", "http://a@portal.example.com@evil.test/", false},
    {"BackslashEndsTheHost", "http://evil.test\\@portal.example.com/", false},
    {"FragmentEndsTheHost", "http://evil.test#@portal.example.com", false},
    {"QueryEndsTheHost", "http://evil.test?@portal.example.com", false},
    {"SubdomainOfTheTrustedHost", "http://www.portal.example.com/", false},
    {"TrustedNameAsSubdomain", "http://portal.example.com.evil.test/", false},
    {"SuffixOfTheTrustedHost", "http://xportal.example.com/", false},
    {"NoSlashes", "http:portal.example.com/", true},
    {"Backslashes", "http:\\\\portal.example.com\\x", true},
    {"BlanksAround", "  http://portal.example.com/ ", true},
    {"TabInsideTheHost", "http://portal.exa\tmple.com/", true},
    {"PortTooLarge", "http://portal.example.com:65616/", false},
    {"PortNotANumber", "http://portal.example.com:8o/", false},
    {"Ftp", "ftp://portal.example.com/", false},
    {"File", "file://portal.example.com/etc/passwd", false},
    {"LaunchPrefix", "client://loadgame|http://portal.example.com/", false},
    {"Blob", "blob:http://portal.example.com/5d1f", false},
    {"ViewSource", "view-source:http://portal.example.com/", false},
    {"Origin", "http://portal.example.com", true},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Addresses, TrustedHostsTest, testing::ValuesIn(kHostCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TrustedHosts, AnEmptyListTrustsNothing)
{
    EXPECT_FALSE(browser::TrustedHosts().Trusts("http://portal.example.com/"));
    EXPECT_FALSE(browser::TrustedHosts(" ;, ").Trusts("http://portal.example.com/"));
}

TEST(TrustedHosts, EntriesCanBeAdded)
{
    browser::TrustedHosts hosts("portal.example.com");
    hosts.Add("cdn.example.net:8080");
    EXPECT_TRUE(hosts.Trusts("http://cdn.example.net:8080/a.js"));
    EXPECT_TRUE(hosts.Trusts("http://portal.example.com/"));
    EXPECT_FALSE(hosts.Trusts("http://cdn.example.net/a.js"));
}

TEST(TrustedHosts, TheBuiltInListHoldsTheResourceAndGameSiteHosts)
{
    EXPECT_TRUE(browser::ProcessTrustedHosts().Trusts(
        "http://" KORVALIN_RESOURCE_HOST "/publish/hot_update/url_redirect/jump7.html"));
    EXPECT_TRUE(browser::ProcessTrustedHosts().Trusts("http://" KORVALIN_GAME_SITE_HOST
                                                      "/playgame_1.html"));
    EXPECT_FALSE(browser::ProcessTrustedHosts().Trusts("http://evil.test/"));
}

} // namespace
