/*
 * Checks the text protocol by which a page's script reports to the program, and the helpers that
 * build that script. A report is a message whose first line is a secret token; the parser turns it
 * into a PageReport or gives nothing. The other tests cover the token's form, its place in the
 * script and the quoting of strings for script source.
 */
#include "platform/browser/PageReports.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using browser::PageReport;

const std::string kToken = "0123456789abcdef0123456789abcdef";

struct ParseCase
{
    const char* name;
    std::string message;
    // Empty where the message has to be refused.
    std::optional<PageReport> expected;
};

// The title comes before the referrer in these parameters because many rows need only a title; the
// braces below put the values in the order PageReport takes them.
PageReport Report(PageReport::Kind kind, bool mainFrame, std::string address,
                  std::string title = "", std::string referrer = "",
                  std::vector<std::string> ancestors = {})
{
    return {kind,
            mainFrame,
            std::move(address),
            std::move(referrer),
            std::move(ancestors),
            std::move(title)};
}

// The fields are separated by line ends: token, kind, "main" or "frame", address, referrer,
// ancestor origins with spaces between them, title. The title is last and takes all that remains,
// so "a\nb|c" stays whole. Referrer and origins may be empty but their line ends must be there: an
// address followed by two line ends instead of three is refused. The token must match in full,
// neither longer nor shorter.
const ParseCase kParseCases[] = {
    {"MainFrameNavigated", kToken + "\nnavigated\nmain\nabout:blank\n\n\n",
     Report(PageReport::Kind::Navigated, true, "about:blank")},
    {"FrameNavigatedToTheLaunchPrefix",
     kToken + "\nnavigated\nframe\nclient://loadgame|http://h/g?a=%E4%B8%AD&windowsize=max#lobby\n"
              "http://portal.test/\nhttp://portal.test\n",
     Report(PageReport::Kind::Navigated, false,
            "client://loadgame|http://h/g?a=%E4%B8%AD&windowsize=max#lobby", "",
            "http://portal.test/", {"http://portal.test"})},
    {"NestedFrameWithItsAncestors",
     kToken +
         "\nnavigated\nframe\nhttp://h/\nhttp://ad.test/x\nhttp://ad.test http://portal.test\n",
     Report(PageReport::Kind::Navigated, false, "http://h/", "", "http://ad.test/x",
            {"http://ad.test", "http://portal.test"})},
    {"MainFrameCompleteWithTitle", kToken + "\ncomplete\nmain\nhttp://h/\n\n\nKorvalin · 星辰试炼",
     Report(PageReport::Kind::DocumentComplete, true, "http://h/", "Korvalin · 星辰试炼")},
    {"TitleKeepsWhateverFollows", kToken + "\ncomplete\nmain\nhttp://h/\n\n\na\nb|c",
     Report(PageReport::Kind::DocumentComplete, true, "http://h/", "a\nb|c")},
    {"OtherToken", "fedcba9876543210fedcba9876543210\nnavigated\nmain\nhttp://forged/\n\n\n",
     std::nullopt},
    {"TokenWithMore", kToken + "0\nnavigated\nmain\nhttp://forged/\n\n\n", std::nullopt},
    {"TokenCutShort", kToken.substr(1) + "\nnavigated\nmain\nhttp://forged/\n\n\n", std::nullopt},
    {"NoToken", "\nnavigated\nmain\nhttp://forged/\n\n\n", std::nullopt},
    {"OrdinaryConsoleLine", "client://loadgame|http://forged/", std::nullopt},
    {"UnknownKind", kToken + "\nleft\nmain\nhttp://h/\n\n\n", std::nullopt},
    {"UnknownFrame", kToken + "\nnavigated\ntop\nhttp://h/\n\n\n", std::nullopt},
    {"EmptyAddress", kToken + "\nnavigated\nmain\n\n\n\n", std::nullopt},
    {"NoOriginsField", kToken + "\nnavigated\nmain\nhttp://h/\n\n", std::nullopt},
    {"NoReferrerField", kToken + "\nnavigated\nmain\nhttp://h/", std::nullopt},
    {"Empty", "", std::nullopt},
};

TEST(PageReports, ParsesOnlyReportsWithTheToken)
{
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.name);
        const auto parsed = browser::ParsePageReport(c.message, kToken);
        // Has to be an ASSERT: the comparisons below read both optionals, which is undefined if
        // just one of them holds a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind, c.expected->kind);
        EXPECT_EQ(parsed->mainFrame, c.expected->mainFrame);
        EXPECT_EQ(parsed->address, c.expected->address);
        EXPECT_EQ(parsed->referrer, c.expected->referrer);
        EXPECT_EQ(parsed->ancestorOrigins, c.expected->ancestorOrigins);
        EXPECT_EQ(parsed->title, c.expected->title);
    }
}

TEST(PageReports, AnEmptyTokenAcceptsNothing)
{
    // The message's first line is empty and so equals the empty token, yet nothing may be
    // accepted.
    EXPECT_FALSE(browser::ParsePageReport("\nnavigated\nmain\nhttp://forged/\n", ""));
}

TEST(PageReports, TokensAreThirtyTwoHexDigitsAndDiffer)
{
    const auto first = browser::NewReportToken();
    const auto second = browser::NewReportToken();
    EXPECT_EQ(first.size(), 32u);
    // npos means that no character lies outside the set; a capital hex digit would fail here.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, second);
}

TEST(PageReports, TheScriptCarriesItsToken)
{
    const auto script = browser::ReportScript(kToken);
    // Looked for in its quoted form, as the script has to hold it as a string literal.
    EXPECT_NE(script.find(browser::ScriptStringLiteral(kToken)), std::string::npos);
}

struct LiteralCase
{
    const char* name;
    std::string text;
    std::string literal;
};

const LiteralCase kLiteralCases[] = {
    {"Plain", "client://loadgame|http://h/g?a=1#x", "\"client://loadgame|http://h/g?a=1#x\""},
    {"Empty", "", "\"\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"SingleQuoteStays", "it's", "\"it's\""},
    {"LineBreaks", "a\nb\rc", "\"a\\u000ab\\u000dc\""},
    {"ControlCharacters", std::string("a\x01\x7f", 3), "\"a\\u0001\\u007f\""},
    {"LineAndParagraphSeparators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9",
     "\"a\\u2028b\\u2029\""},
    {"ChineseStays", "中文", "\"中文\""},
    {"OtherThreeByteCharactersStay", "\xE2\x80\xA6", "\"\xE2\x80\xA6\""},
};

TEST(PageReports, ScriptStringLiterals)
{
    for (const auto& c : kLiteralCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser::ScriptStringLiteral(c.text), c.literal);
    }
}

} // namespace
