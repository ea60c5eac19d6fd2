/*
 * Checks the launcher's address rules from both ends: what an arrived address asks for, and
 * whether it may be loaded or may start a game. ClassifyNavigatedAddress looks at the text alone,
 * so a game-page marker inside a query string already yields a launch verdict. GameAddressAllowed
 * then judges the resulting address, and StartAllowed also weighs who brought the document. The
 * tables share kHosts for the markers and kTrusted for the allowed hosts. The remaining tests
 * cover the redirect address and the generator behind its ver number.
 */
#include "launcher/LaunchRules.h"

#include "platform/codepage/LegacyCodePage.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using launch::ClassifyNavigatedAddress;
using launch::Hosts;
using launch::Verdict;
using launch::VerdictKind;

// The order matters: the first host carries the /publish/ pages and the redirect addresses, the
// second the playgame_ pages. A playgame_ page on the first host is expected to give no action.
const Hosts kHosts{"res.korvalin.test", "www.korvalin.test"};
// The hosts of these tables' portal, game and game pages; "evil.test", "ad.test" and
// "other.test" stand for everyone else.
const browser::TrustedHosts kTrusted("portal.test g.test www.korvalin.test res.korvalin.test");

struct ClassifyCase
{
    const char* name;
    std::string address;
    // True while the first blank page is still awaited. It changes the verdict for exactly
    // "about:blank"; with "about:blank#top" nothing happens, and a launch address is classified as
    // usual.
    bool firstBlankLoad;
    Verdict expected;
};

Verdict Launch(std::string game)
{
    return {VerdictKind::LaunchGame, std::move(game)};
}
// These constants are copied into kClassifyCases, so they must stay defined above it: objects with
// run-time initialisation are built in order of definition within a file.
const Verdict kDecorate{VerdictKind::DecorateBlankPage, {}};
const Verdict kNothing{VerdictKind::NoAction, {}};

class ClassifyNavigatedAddressTest : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyNavigatedAddressTest, GivesTheVerdict)
{
    const auto& c = GetParam();
    EXPECT_EQ(ClassifyNavigatedAddress(c.address, c.firstBlankLoad, kHosts), c.expected);
}

const ClassifyCase kClassifyCases[] = {
    {"PrefixThenGameAddress", "client://loadgame|http://g.test/play?s=1&windowsize=max", false,
     Launch("http://g.test/play?s=1&windowsize=max")},
    {"PrefixAlone", "client://loadgame|", false, Launch("")},
    {"MatchTextOf18UnitsOnly", "Xlient://loadgame|", false, Launch("")},
    {"MatchTextAloneIs17Units", "lient://loadgame|", false, Launch("")},
    {"PrefixBehindQueryKeyDropsFirst18Units",
     "http://portal.test/p?go=client://loadgame|http://g.test/x", false,
     Launch(std::string("http://portal.test/p?go=client://loadgame|http://g.test/x").substr(18))},
    {"PrefixInCapitals", "CLIENT://LOADGAME|x", false, kNothing},
    {"OnlyFirstLetterUpper", "Client://loadgame|x", false, Launch("x")},
    {"AnyFirstCharacter", "#lient://loadgame|x", false, Launch("x")},
    {"MarkerA", "http://www.korvalin.test/playgame_12.html?a=b", false,
     Launch("http://www.korvalin.test/playgame_12.html?a=b")},
    {"MarkerASecureScheme", "https://www.korvalin.test/playgame_12.html", false, kNothing},
    {"MarkerAAnyPrecedingCharacter", "xttp://www.korvalin.test/playgame_1", false,
     Launch("xttp://www.korvalin.test/playgame_1")},
    {"MarkerAOnOtherHost", "http://res.korvalin.test/playgame_12.html", false, kNothing},
    {"MarkerB", "http://res.korvalin.test/publish/index.html", false,
     Launch("http://res.korvalin.test/publish/index.html")},
    {"MarkerBSecureScheme", "https://res.korvalin.test/publish/index.html", false, kNothing},
    {"MarkerInsideQuery", "http://portal.test/?next=http://www.korvalin.test/playgame_3", false,
     Launch("http://portal.test/?next=http://www.korvalin.test/playgame_3")},
    {"LaunchRuleBeatsMarker", "client://loadgame|http://www.korvalin.test/playgame_9", false,
     Launch("http://www.korvalin.test/playgame_9")},
    {"FirstBlankPage", "about:blank", true, kDecorate},
    {"LaterBlankPage", "about:blank", false, kNothing},
    {"BlankPageWithFragment", "about:blank#top", true, kNothing},
    {"OtherPageWhileFirstBlankPending", "client://loadgame|x", true, Launch("x")},
    {"PortalPage", "http://res.korvalin.test/portal/index.html", true, kNothing},
    {"Empty", "", true, kNothing},
};

INSTANTIATE_TEST_SUITE_P(Rules, ClassifyNavigatedAddressTest, testing::ValuesIn(kClassifyCases),
                         CaseName());

TEST(ClassifyNavigatedAddress, CountsCodeUnitsOfTheLegacyText)
{
    // Two Chinese characters are four GBK bytes, so dropping 18 units keeps the prefix's tail.
    auto address = codepage::ToLegacy(u"中文client://loadgame|http://g.test/中");
    EXPECT_EQ(ClassifyNavigatedAddress(address, false, kHosts),
              Launch(codepage::ToLegacy(u"ame|http://g.test/中")));
}

// An address sent with "jumpto", and an address the launcher's browser arrived at: what each
// may do. Only web pages are loaded, in the launcher and in the game window.
struct HostileCase
{
    const char* name;
    std::string address;
    bool jumpLoads;  // "jumpto" sends the launcher's browser there
    bool gameStarts; // arriving there starts the game
};

class HostileAddressTest : public testing::TestWithParam<HostileCase>
{
};

// Asks two separate questions of one address: may "jumpto" load it, and does arriving there start
// a game. An ordinary portal page passes the first and fails the second.
TEST_P(HostileAddressTest, LoadsAndStartsOnlyWebPages)
{
    const auto& c = GetParam();
    EXPECT_EQ(launch::JumpAllowed(c.address, kTrusted), c.jumpLoads);
    const Verdict verdict = ClassifyNavigatedAddress(c.address, false, kHosts);
    EXPECT_EQ(verdict.kind == VerdictKind::LaunchGame &&
                  launch::GameAddressAllowed(verdict.gameAddress, kTrusted),
              c.gameStarts);
}

const HostileCase kHostileCases[] = {
    {"Http", "http://portal.test/index.html", true, false},
    {"Https", "https://portal.test/index.html", true, false},
    {"HttpInCapitals", "HTTP://portal.test/index.html", true, false},
    {"LaunchPrefixWithHttpGame", "client://loadgame|http://g.test/play?s=1", true, true},
    {"LaunchPrefixWithHttpsGame", "client://loadgame|https://g.test/play", true, true},
    {"LaunchPrefixWithHttpGameInCapitals", "client://loadgame|HTTP://g.test/play", true, true},
    {"GamePageMarker", "http://www.korvalin.test/playgame_1.html", true, true},
    {"JavaScript", "javascript:document.body.innerHTML=document.cookie", false, false},
    {"JavaScriptMixedCase", "JavaScript:alert(1)", false, false},
    {"JavaScriptBehindBlanks", "   javascript:alert(1)", false, false},
    {"JavaScriptWithATabInside", "java\tscript:alert(1)", false, false},
    {"JavaScriptWithALineBreakInside", "javas\ncript:alert(1)", false, false},
    {"File", "file:///etc/passwd", false, false},
    {"Data", "data:text/html,<form action=http://evil.test/>", false, false},
    {"Blob", "blob:http://portal.test/5d1f-22", false, false},
    {"ViewSource", "view-source:http://portal.test/", false, false},
    {"Chrome", "chrome://settings", false, false},
    {"AboutBlank", "about:blank", false, false},
    {"NoScheme", "portal.test/index.html", false, false},
    {"LaunchPrefixWithJavaScript", "client://loadgame|javascript:alert(document.cookie)", false,
     false},
    {"LaunchPrefixWithJavaScriptBehindBlanks", "client://loadgame| javascript:alert(1)", false,
     false},
    {"LaunchPrefixWithFile", "client://loadgame|file:///etc/passwd", false, false},
    {"LaunchPrefixWithData", "client://loadgame|data:text/html,<form>", false, false},
    {"LaunchPrefixAlone", "client://loadgame|", false, false},
    {"LaunchPrefixInCapitalsWithHttpGame", "CLIENT://loadgame|http://g.test/", false, false},
    {"LaunchPrefixBehindBlanksWithHttpGame", " client://loadgame|http://g.test/", false, false},
    {"DataFrameWithGamePageMarker", "data:text/html,http://www.korvalin.test/playgame_1", false,
     false},
    {"MatchTextBehindAnotherFirstLetter", "Xlient://loadgame|file:///etc/passwd", false, false},
    {"UntrustedHost", "http://evil.test/index.html", false, false},
    {"UserInfoOfATrustedName", "http://portal.test@evil.test/", false, false},
    {"TrustedNameAsSubdomain", "http://portal.test.evil.test/", false, false},
    {"LaunchPrefixWithUntrustedGame", "client://loadgame|http://evil.test/play", false, false},
    {"LaunchPrefixWithUserInfoTrick", "client://loadgame|http://g.test@evil.test/play", false,
     false},
    {"MarkerInTheQueryOfAnUntrustedHost",
     "http://other.test/x?x=http://www.korvalin.test/playgame_1.html", false, false},
    {"MarkerOnTheTrustedHostWithAnotherPort", "http://www.korvalin.test:8080/playgame_1.html",
     false, false},
};

// A document that arrived with the launch prefix or a game-page marker, and who brought it.
struct StartCase
{
    const char* name;
    std::string address;
    // Rows give the referring address, then the origins of the enclosing frames (empty for the
    // main frame), then whether the program itself made the navigation.
    browser::DocumentSource source;
    bool starts;
};

class StartAllowedTest : public testing::TestWithParam<StartCase>
{
};

TEST_P(StartAllowedTest, OnlyFromTrustedFrames)
{
    const auto& c = GetParam();
    EXPECT_EQ(launch::StartAllowed(c.address, c.source, kTrusted), c.starts);
}

// The game's host is trusted, so a refusal in the rows using this address comes from the source
// alone. It must stay defined above kStartCases, which copies it.
const std::string kLaunch = "client://loadgame|http://g.test/play?s=1";

// For a launch address, the referrer and all enclosing frames must be trusted, and a missing
// referrer counts as untrusted unless the program itself navigated. For a game page, its own
// address must be trusted instead of the referrer: it starts in the portal's frame even when
// ad.test brought it. One untrusted enclosing frame refuses either kind.
const StartCase kStartCases[] = {
    {"PortalPageItself", kLaunch, {"http://portal.test/index.html", {}, false}, true},
    {"PortalsOwnFrame", kLaunch, {"http://portal.test/", {"http://portal.test"}, false}, true},
    {"PortalsFrameOnTheGameHost",
     kLaunch,
     {"http://g.test/quick", {"http://portal.test"}, false},
     true},
    {"AdFrameInThePortal", kLaunch, {"http://ad.test/", {"http://portal.test"}, false}, false},
    {"AdThatNavigatesThePage", kLaunch, {"http://ad.test/banner", {}, false}, false},
    {"TrustedFrameInsideAnAd",
     kLaunch,
     {"http://portal.test/", {"http://ad.test", "http://portal.test"}, false},
     false},
    {"NoReferrer", kLaunch, {"", {}, false}, false},
    {"NoReferrerInAFrame", kLaunch, {"", {"http://portal.test"}, false}, false},
    {"ReferrerWithUserInfoTrick", kLaunch, {"http://portal.test@ad.test/", {}, false}, false},
    {"TheProgramItself", kLaunch, {"", {}, true}, true},
    {"GamePageInTheMainFrame", "http://www.korvalin.test/playgame_1.html", {}, true},
    {"GamePageInThePortalsFrame",
     "http://www.korvalin.test/playgame_1.html",
     {"http://ad.test/", {"http://portal.test"}, false},
     true},
    {"GamePageInAnAdsFrame",
     "http://www.korvalin.test/playgame_1.html",
     {"http://portal.test/", {"http://ad.test", "http://portal.test"}, false},
     false},
    {"MarkerInTheQueryOfAnUntrustedPage",
     "http://other.test/?x=http://www.korvalin.test/playgame_1.html",
     {},
     false},
};

INSTANTIATE_TEST_SUITE_P(Sources, StartAllowedTest, testing::ValuesIn(kStartCases), CaseName());

INSTANTIATE_TEST_SUITE_P(Addresses, HostileAddressTest, testing::ValuesIn(kHostileCases),
                         CaseName());

TEST(BuildRedirectAddress, JoinsBaseJumpIdTypeAndVer)
{
    EXPECT_EQ(
        launch::BuildRedirectAddress(7, 0, 4711, kHosts),
        u"http://res.korvalin.test/publish/hot_update/url_redirect/jump7.html?type=0&ver=4711");
    // A negative jump id keeps its sign, and a ver of 0 is written out instead of being dropped.
    EXPECT_EQ(
        launch::BuildRedirectAddress(-12, 4, 0, kHosts),
        u"http://res.korvalin.test/publish/hot_update/url_redirect/jump-12.html?type=4&ver=0");
    EXPECT_EQ(
        launch::BuildRedirectAddress(0, 3, 32767, kHosts),
        u"http://res.korvalin.test/publish/hot_update/url_redirect/jump0.html?type=3&ver=32767");
}

TEST(BuildRedirectAddress, PortalAndLinksDifferOnlyInTypeAndNumber)
{
    // Seeding comes before the first draw. The ver numbers are then unpredictable here, so the
    // test checks the shape of the address and not its exact text.
    launch::SeedVer();
    auto portal = launch::BuildRedirectAddress(7, 0, launch::DrawVer());
    // std::regex has no ready-made support for UTF-16 text. Copying unit by unit into chars is
    // enough because the expected address is plain ASCII.
    std::string narrow(portal.begin(), portal.end());
    // The host is left open because this call uses the default hosts. The ver part forbids leading
    // zeros but would admit 99999; the upper limit of 32767 is checked by the VerGenerator tests.
    const std::regex shape(
        R"(http://[^/]+/publish/hot_update/url_redirect/jump7\.html\?type=([0-4])&ver=(0|[1-9][0-9]{0,4}))");
    std::smatch m;
    // A failed match must end the test here, as the groups read next would be empty. The groups
    // point into the matched string, so that string has to outlive their use.
    ASSERT_TRUE(std::regex_match(narrow, m, shape)) << narrow;
    EXPECT_EQ(m[1], "0");
    // Type 0 is the portal, and 1 to 4 are the link buttons.
    for (int type = 1; type <= 4; ++type) {
        auto link = launch::BuildRedirectAddress(7, type, launch::DrawVer());
        std::string linkNarrow(link.begin(), link.end());
        ASSERT_TRUE(std::regex_match(linkNarrow, m, shape)) << linkNarrow;
        EXPECT_EQ(m[1], std::to_string(type));
    }
}

TEST(VerGenerator, StaysInRangeAndRepeatsForTheSameSecond)
{
    launch::VerGenerator a, b;
    a.Seed(1'800'000'000);
    b.Seed(1'800'000'000);
    for (int i = 0; i < 10000; ++i) {
        // Kept in a variable because each draw advances the generator: a and b must draw once per
        // round to stay in step. The assertions stop at the first mismatch instead of reporting
        // thousands.
        int x = a.Draw();
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 32767);
        ASSERT_EQ(x, b.Draw());
    }
}

TEST(VerGenerator, DefaultStateGivesTheSameSequenceEveryTime)
{
    // Neither generator is seeded, so their equal sequences come from the fixed default state.
    // Drawing from them in turn also shows that one does not advance the other.
    launch::VerGenerator a, b;
    std::vector<int> first, second;
    for (int i = 0; i < 5; ++i) {
        first.push_back(a.Draw());
        second.push_back(b.Draw());
    }
    EXPECT_EQ(first, second);
    launch::VerGenerator c;
    c.Seed(42);
    std::vector<int> seeded;
    for (int i = 0; i < 5; ++i)
        seeded.push_back(c.Draw());
    // Guards against a Seed that has no effect, which the equality checks alone would not notice.
    EXPECT_NE(first, seeded);
}

TEST(VerGenerator, CoversTheWholeRange)
{
    launch::VerGenerator g;
    // The fixed seed makes the outcome the same on each run.
    g.Seed(7);
    // Each starts at the opposite end of the range, so the first draw already replaces or equals
    // both.
    int low = 32767, high = 0;
    // 200000 draws over 32768 values give about six per value, enough for this seed to reach both
    // ends.
    for (int i = 0; i < 200000; ++i) {
        int x = g.Draw();
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

} // namespace
