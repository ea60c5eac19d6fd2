#include "platform/browser/WebAddress.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using browser::IsWebAddress;
using browser::SchemeOf;

struct SchemeCase
{
    const char* name;
    std::string address;
    const char* scheme;
    bool web;
};

class SchemeOfTest : public testing::TestWithParam<SchemeCase>
{
};

TEST_P(SchemeOfTest, ReadsTheSchemeAsTheEngineDoes)
{
    const auto& c = GetParam();
    EXPECT_EQ(SchemeOf(c.address), c.scheme);
    EXPECT_EQ(IsWebAddress(c.address), c.web);
}

const SchemeCase kSchemeCases[] = {
    {"Http", "http://g.test/play?s=1", "http", true},
    {"Https", "https://g.test/play", "https", true},
    {"HttpInCapitals", "HTTP://g.test/", "http", true},
    {"HttpsMixedCase", "hTTpS://g.test/", "https", true},
    {"HttpBehindBlanks", " \x01\x1f http://g.test/ \x7f", "http", true},
    {"HttpWithATabInside", "ht\ttp://g.test/", "http", true},
    {"JavaScript", "javascript:alert(document.cookie)", "javascript", false},
    {"JavaScriptMixedCase", "JavaScript:alert(1)", "javascript", false},
    {"JavaScriptBehindBlanks", "  \t\x0c javascript:alert(1)", "javascript", false},
    {"JavaScriptBehindANul", std::string("\0javascript:alert(1)", 20), "javascript", false},
    {"JavaScriptWithATabInside", "java\tscript:alert(1)", "javascript", false},
    {"JavaScriptWithLineBreaksInside", "jav\na\rscript:alert(1)", "javascript", false},
    {"File", "file:///etc/passwd", "file", false},
    {"FileInCapitals", "FILE:///etc/passwd", "file", false},
    {"Data", "data:text/html,<form>", "data", false},
    {"Blob", "blob:http://g.test/5d1f", "blob", false},
    {"ViewSource", "view-source:http://g.test/", "view-source", false},
    {"Chrome", "chrome://settings", "chrome", false},
    {"LaunchPrefix", "client://loadgame|http://g.test/", "client", false},
    {"AboutBlank", "about:blank", "about", false},
    {"HttpLookAlikeWithSpaceInside", "ht tp://g.test/", "", false},
    {"NoScheme", "g.test/play", "", false},
    {"PathOnly", "/etc/passwd", "", false},
    {"DigitFirst", "1http://g.test/", "", false},
    {"NonAsciiInScheme", "htt\xc3\xa9p://g.test/", "", false},
    {"Empty", "", "", false},
    {"BlanksOnly", " \t\n ", "", false},
};

INSTANTIATE_TEST_SUITE_P(Addresses, SchemeOfTest, testing::ValuesIn(kSchemeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RefusalLine, NamesTheAddressOnOneLine)
{
    EXPECT_EQ(browser::RefusalLine(browser::kNavigationRefused, u"javascript:x\r\ny\t\x7f中"),
              u"Navigation refused：javascript:x%0D%0Ay%09%7F中");
    EXPECT_EQ(browser::RefusalLine(browser::kGameStartRefused, u"file:///etc/passwd"),
              u"Game start refused：file:///etc/passwd");
}

struct SecretCase
{
    const char* name;
    std::u16string address;
    std::u16string logged;
};

const SecretCase kSecretCases[] = {
    {"PasswordAndSession", u"ftp://user:hunter2@host/?session=SID-123", u"ftp://host/"},
    {"UserInfoWithoutPath", u"http://user@host", u"http://host"},
    {"AtInThePathStays", u"http://host/a@b/c", u"http://host/a@b/c"},
    {"UserInfoBeforeABackslash", u"http://user:pw@host\\x", u"http://host\\x"},
    {"Fragment", u"http://host/p#token=abc", u"http://host/p"},
    {"FragmentBeforeAQuestionMark", u"http://host/p#a?b", u"http://host/p"},
    {"LaunchAddressKeepsItsGame", u"client://loadgame|http://g.test/play?server=2",
     u"client://loadgame|http://g.test/play"},
    {"NoAuthority", u"mailto:player@example.test?subject=x", u"mailto:player@example.test"},
};

class RefusalLineSecrets : public testing::TestWithParam<SecretCase>
{
};

TEST_P(RefusalLineSecrets, AreLeftOut)
{
    EXPECT_EQ(browser::RefusalLine(u"", GetParam().address), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Addresses, RefusalLineSecrets, testing::ValuesIn(kSecretCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RefusalLine, CutsALongAddressToTwoHundredCodeUnits)
{
    const std::u16string path(200'000, u'a');
    const std::u16string line =
        browser::RefusalLine(browser::kNavigationRefused, u"http://host/" + path + u"?q=secret");
    ASSERT_EQ(line.size(), browser::kNavigationRefused.size() + browser::kLongestLoggedAddress);
    EXPECT_EQ(line.substr(0, browser::kNavigationRefused.size() + 12),
              std::u16string(browser::kNavigationRefused) + u"http://host/");
    EXPECT_EQ(line.back(), u'…');
    EXPECT_EQ(line.find(u"secret"), std::u16string::npos);
}

TEST(RefusalLine, NeverCutsASurrogatePairInHalf)
{
    // U+1F600 as two code units, standing across the cut.
    const std::u16string address = std::u16string(u"http://h/") + std::u16string(189, u'a') +
                                   u"\U0001F600" + std::u16string(20, u'b');
    const std::u16string line = browser::RefusalLine(u"", address);
    EXPECT_LE(line.size(), browser::kLongestLoggedAddress);
    EXPECT_EQ(line.substr(line.size() - 2), std::u16string(u"a…"));
}

class RefusalLogTest : public testing::Test
{
protected:
    using Clock = browser::RefusalLog::Clock;

    std::vector<std::u16string> m_lines;
    browser::RefusalLog m_log{[this](std::u16string_view line) { m_lines.emplace_back(line); }};
    Clock::time_point m_start = Clock::now();
};

TEST_F(RefusalLogTest, RepeatsWithinASecondAreCountedAndTheCountFollows)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 5; ++i)
        m_log.Refused(browser::kNavigationRefused, u"ftp://h/?i=" + std::u16string(1, u'0' + i),
                      m_start + i * 100ms);
    EXPECT_EQ(m_lines, std::vector<std::u16string>{u"Navigation refused：ftp://h/"});
    EXPECT_TRUE(m_log.Flush(m_start + 900ms)) << "its second has not passed";
    EXPECT_FALSE(m_log.Flush(m_start + 1000ms));
    EXPECT_EQ(m_lines,
              (std::vector<std::u16string>{u"Navigation refused：ftp://h/",
                                           u"Navigation refused：ftp://h/ (4 more within 1 s)"}));
    m_log.Refused(browser::kNavigationRefused, u"ftp://h/", m_start + 1100ms);
    EXPECT_EQ(m_lines.size(), 3u) << "after the count a new second begins";
}

TEST_F(RefusalLogTest, AnotherRefusalIsLoggedAtOnceAfterTheCount)
{
    using namespace std::chrono_literals;
    m_log.Refused(browser::kNavigationRefused, u"a:x", m_start);
    m_log.Refused(browser::kNavigationRefused, u"a:x", m_start + 10ms);
    m_log.Refused(browser::kGameStartRefused, u"a:x", m_start + 20ms);
    m_log.Refused(browser::kNavigationRefused, u"a:x", m_start + 2s);
    EXPECT_EQ(m_lines, (std::vector<std::u16string>{u"Navigation refused：a:x",
                                                    u"Navigation refused：a:x (1 more within 1 s)",
                                                    u"Game start refused：a:x",
                                                    u"Navigation refused：a:x"}));
    EXPECT_FALSE(m_log.Flush(m_start + 3s));
}

} // namespace
