/*
 * Checks two rules on plain strings, without a browser running. Origins are compared with a fixed
 * list of trusted hosts to decide who may show notifications, and a product token with a version
 * is put at the end of a user agent. Both tests are tables, so a new case is a new row.
 */
#include "platform/browser/PagePermission.h"

#include "platform/browser/ProductToken.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The operator's hosts: the demo site's loopback address with its port, a portal on the default
// ports and a login page on a port of its own.
const browser::TrustedHosts kTrusted("127.0.0.1:18631 portal.example.com login.example.com:8443");

struct OriginCase
{
    const char* name;
    std::string origin;
    bool allowed;
};

class NotificationPermission : public testing::TestWithParam<OriginCase>
{
};

TEST_P(NotificationPermission, OnlyTheTrustedHostsOriginsMayNotify)
{
    EXPECT_EQ(browser::AllowsNotifications(GetParam().origin, kTrusted), GetParam().allowed);
}

const OriginCase kOriginCases[] = {
    {"TrustedWithPort", "http://127.0.0.1:18631", true},
    {"TrustedWithPortAndSlash", "http://127.0.0.1:18631/", true},
    {"TrustedHostOnAnotherPort", "http://127.0.0.1:18632", false},
    {"TrustedHostWithoutItsPort", "http://127.0.0.1", false},
    {"TrustedWithoutPort", "http://portal.example.com", true},
    {"TrustedWithItsDefaultPortWritten", "http://portal.example.com:80", true},
    {"TrustedHttps", "https://portal.example.com", true},
    {"TrustedHttpsOnTheHttpPort", "https://portal.example.com:80", false},
    {"TrustedHttpsOnItsListedPort", "https://login.example.com:8443", true},
    {"ListedPortHostOnTheDefaultPort", "https://login.example.com", false},
    {"TrustedHostInCapitals", "http://PORTAL.example.com", true},
    {"UntrustedHost", "http://ads.example.net", false},
    {"UntrustedSubdomain", "http://ads.portal.example.com", false},
    {"UntrustedLoopbackName", "http://localhost:18631", false},
    {"OpaqueOrigin", "null", false},
    {"EmptyOrigin", "", false},
    {"FileOrigin", "file://", false},
    {"DataOrigin", "data:text/html,hi", false},
    {"ProgramsOwnScheme", "qrc://", false},
};

INSTANTIATE_TEST_SUITE_P(Origins, NotificationPermission, testing::ValuesIn(kOriginCases),
                         CaseName());

TEST(ProductToken, EndsTheEnginesUserAgentOnce)
{
    const std::string engine = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like "
                               "Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36";
    // The token is added after a space unless the agent already ends with it as a whole word.
    // Another version's token stays and the new one follows it, and a longer product name with the
    // same ending does not count as the token. An empty agent becomes the token alone, with no
    // space in front.
    const struct
    {
        const char* name;
        std::string agent;
        std::string expected;
    } cases[] = {
        {"EnginesAgent", engine, engine + " Korvalin/1.2.4.5"},
        {"AlreadyEndsWithTheToken", engine + " Korvalin/1.2.4.5", engine + " Korvalin/1.2.4.5"},
        {"AnotherVersionsToken", engine + " Korvalin/1.0",
         engine + " Korvalin/1.0 Korvalin/1.2.4.5"},
        {"TokenAsPartOfAnotherProduct", engine + " XKorvalin/1.2.4.5",
         engine + " XKorvalin/1.2.4.5 Korvalin/1.2.4.5"},
        {"Empty", "", "Korvalin/1.2.4.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser::WithProductToken(c.agent, "1.2.4.5"), c.expected);
    }
}

} // namespace
