#include "platform/browser/WebAddress.h"

#include <gtest/gtest.h>
#include <string>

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
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusalLine, NamesTheAddressOnOneLine)
{
    EXPECT_EQ(browser::RefusalLine(browser::kNavigationRefused, u"javascript:x\r\ny\t\x7f中"),
              u"Navigation refused：javascript:x%0D%0Ay%09%7F中");
    EXPECT_EQ(browser::RefusalLine(browser::kGameStartRefused, u"file:///etc/passwd"),
              u"Game start refused：file:///etc/passwd");
}

} // namespace
