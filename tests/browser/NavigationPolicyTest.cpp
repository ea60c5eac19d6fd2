/*
 * Checks two decisions about what a page may load. DecideNavigation takes an address and how the
 * navigation came about, and answers show, open in the default browser, or refuse.
 * ResourceRequestAllowed judges a single request by its scheme, its kind and the page it belongs
 * to. Both get all they need as arguments, so the tables run without an engine.
 */
#include "platform/browser/NavigationPolicy.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using browser::NavigationAction;

const browser::TrustedHosts kTrusted("portal.test 127.0.0.1:18631");

struct NavigationCase
{
    const char* name;
    std::string address;
    bool mainFrame;
    bool startedByProgram;
    bool clicked;
    NavigationAction action;
};

constexpr auto kShow = NavigationAction::Show;
constexpr auto kDefaultBrowser = NavigationAction::OpenInDefaultBrowser;
constexpr auto kRefuse = NavigationAction::Refuse;

class DecideNavigationTest : public testing::TestWithParam<NavigationCase>
{
};

TEST_P(DecideNavigationTest, ShowsOpensElsewhereOrRefuses)
{
    const auto& c = GetParam();
    // The request is filled by position and three of its fields are bools in a row, so a swapped
    // pair would still compile.
    EXPECT_EQ(browser::DecideNavigation({c.address, c.mainFrame, c.startedByProgram, c.clicked},
                                        kTrusted),
              c.action);
}

const NavigationCase kNavigationCases[] = {
    // Top level: name, address, main frame, started by the program, clicked.
    {"TrustedPage", "http://portal.test/index.html", true, false, false, kShow},
    {"TrustedPageOverHttps", "https://portal.test/", true, false, true, kShow},
    {"TrustedPageWithPort", "http://127.0.0.1:18631/portal/", true, false, false, kShow},
    {"TrustedHostOnAnotherPort", "http://127.0.0.1:8080/", true, false, false, kRefuse},
    {"OtherHostByScript", "http://evil.test/", true, false, false, kRefuse},
    {"OtherHostClicked", "http://evil.test/", true, false, true, kDefaultBrowser},
    {"OtherHostOverHttpsClicked", "https://evil.test/", true, false, true, kDefaultBrowser},
    {"UserInfoTrickClicked", "http://portal.test@evil.test/", true, false, true, kDefaultBrowser},
    {"UserInfoTrickByScript", "http://portal.test@evil.test/", true, false, false, kRefuse},
    {"OtherHostByTheProgram", "http://evil.test/", true, true, false, kRefuse},
    {"TrustedPageByTheProgram", "http://portal.test/", true, true, false, kShow},
    {"BlankPageByTheProgram", "about:blank", true, true, false, kShow},
    {"BlankPageByAPage", "about:blank", true, false, false, kRefuse},
    {"ProgramsOwnDocument", "data:text/html,offline", true, true, false, kShow},
    {"LaunchDocument", "client://loadgame|http://portal.test/g", true, false, false, kShow},
    {"LaunchDocumentQtCannotHold", "", true, false, false, kShow},
    {"UnknownSchemeClicked", "korvtest:run", true, false, true, kRefuse},
    {"MailtoClicked", "mailto:a@b.test", true, false, true, kRefuse},
    {"FtpClicked", "ftp://portal.test/", true, false, true, kRefuse},
    {"QrcByAPage", "qrc:/assets/app/icon.png", true, false, false, kRefuse},
    {"QrcClicked", "qrc:/assets/app/icon.png", true, false, true, kRefuse},
    {"FileByAPage", "file:///etc/passwd", true, false, true, kRefuse},
    {"DataByAPage", "data:text/html,<h1>login</h1>", true, false, true, kRefuse},
    {"JavaScriptByAPage", "javascript:alert(1)", true, false, true, kRefuse},
    // Frames.
    {"FrameOfAnotherOrigin", "http://ad.test/banner", false, false, false, kShow},
    {"FrameOverHttps", "https://ad.test/", false, false, false, kShow},
    {"BlankFrame", "about:blank", false, false, false, kShow},
    {"InlineFrame", "data:text/html,<p>ad</p>", false, false, false, kShow},
    {"BlobFrame", "blob:http://ad.test/5d1f", false, false, false, kShow},
    {"LaunchDocumentInAFrame", "client://loadgame|http://portal.test/g", false, false, false,
     kShow},
    {"QrcFrame", "qrc:/assets/app/icon.png", false, false, false, kRefuse},
    {"FileFrame", "file:///etc/passwd", false, false, false, kRefuse},
    {"UnknownSchemeFrameClicked", "steam://run/1", false, false, true, kRefuse},
    {"ChromeFrame", "chrome://settings", false, false, false, kRefuse},
};

INSTANTIATE_TEST_SUITE_P(Requests, DecideNavigationTest, testing::ValuesIn(kNavigationCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ResourceCase
{
    const char* name;
    std::string address;
    // True when the request loads a document, false for something a page pulls in, such as an
    // image.
    bool navigation;
    std::string initiator;
    // The address of the page at the top, which can differ from the initiator when a frame makes
    // the request.
    std::string firstParty;
    bool allowed;
};

class ResourceRequestTest : public testing::TestWithParam<ResourceCase>
{
};

TEST_P(ResourceRequestTest, KeepsPagesAwayFromTheProgramsSchemes)
{
    const auto& c = GetParam();
    EXPECT_EQ(browser::ResourceRequestAllowed(c.address, c.navigation, c.initiator, c.firstParty),
              c.allowed);
}

const ResourceCase kResourceCases[] = {
    {"QrcImageOfAWebPage", "qrc:/assets/app/icon.png", false, "http://portal.test",
     "http://portal.test/", false},
    {"QrcImageOfAFrameInAWebPage", "qrc:/assets/app/icon.png", false, "null",
     "https://portal.test/", false},
    {"QrcNavigationOfAWebPage", "qrc:/assets/app/icon.png", true, "http://ad.test",
     "http://portal.test/", false},
    {"QrcLoadedByTheProgram", "qrc:/pages/offline.html", true, "", "qrc:/pages/offline.html", true},
    {"QrcImageOfTheProgramsPage", "qrc:/assets/app/icon.png", false,
     "qrc:", "qrc:/pages/offline.html", true},
    {"LaunchNavigationOfAWebPage", "client:x", true, "http://portal.test", "http://portal.test/",
     true},
    {"LaunchSchemeImageOfAWebPage", "client:x", false, "http://portal.test", "http://portal.test/",
     false},
    {"WebImage", "http://ad.test/pixel.gif", false, "http://portal.test", "http://portal.test/",
     true},
};

// The prefix Requests is used for both suites in this file; the test names stay distinct because
// the fixture's name is part of them.
INSTANTIATE_TEST_SUITE_P(Requests, ResourceRequestTest, testing::ValuesIn(kResourceCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
