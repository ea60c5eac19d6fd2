/*
 * Checks the writing and reading of desktop entry files, the launchers placed on a desktop.
 * Arguments are quoted, put into an entry's text and read back, both with the program's own parser
 * and with ExecArguments, which splits an Exec value into the arguments a launcher would run.
 * Further tables check which name an entry gives and whether its text is complete enough to count
 * as a launcher.
 */
#include "platform/desktop/DesktopEntry.h"

#include "ExecLine.h"
#include "platform/desktop/KeyFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct QuoteCase
{
    const char* name;
    std::string argument;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuoteExecArgumentTest : public testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteExecArgumentTest, QuotesByTheDesktopEntryRules)
{
    EXPECT_EQ(desktop::QuoteExecArgument(GetParam().argument), GetParam().quoted);
}

// An Exec value is wrapped twice: first quoted as an argument, then escaped as a string of the key
// file. Reading undoes the layers in reverse order, and the result must be exactly one argument,
// equal to the one that went in.
TEST_P(QuoteExecArgumentTest, ReadsBackAsTheOneArgument)
{
    auto value = desktop::EscapeString(desktop::QuoteExecArgument(GetParam().argument));
    EXPECT_EQ(ExecArguments(value), std::vector<std::string>{GetParam().argument}) << value;
}

// Inside the quotes a backslash goes before the double quote, backslash, dollar sign and
// backquote. A percent sign is doubled instead, because a single one starts a field code such as
// %f. Other shell characters need no more than the quotes.
const QuoteCase kQuoteCases[] = {
    {"PlainPath", "/opt/korvalin/korvalin", "\"/opt/korvalin/korvalin\""},
    {"Spaces", "/opt/my game/run", "\"/opt/my game/run\""},
    {"DoubleQuote", "/opt/a\"b", "\"/opt/a\\\"b\""},
    {"SingleQuote", "/opt/it's", "\"/opt/it's\""},
    {"Backslash", "/opt/a\\b", "\"/opt/a\\\\b\""},
    {"Dollar", "/opt/$HOME", "\"/opt/\\$HOME\""},
    {"Backquote", "/opt/`id`", "\"/opt/\\`id\\`\""},
    {"Percent", "/opt/100%/%f", "\"/opt/100%%/%%f\""},
    {"ShellCharacters", "/opt/a;b|c&d<e>f*g?h#i(j)~k", "\"/opt/a;b|c&d<e>f*g?h#i(j)~k\""},
    {"LineEndAndTab", "/opt/a\nb\tc", "\"/opt/a\nb\tc\""},
    {"Chinese", "/opt/游戏/开始", "\"/opt/游戏/开始\""},
};

INSTANTIATE_TEST_SUITE_P(Paths, QuoteExecArgumentTest, testing::ValuesIn(kQuoteCases), CaseName());

TEST(DesktopEntryText, WritesAnApplicationEntry)
{
    // The fields are the name, the program's path, the comment and the icon, in that order; the
    // space in the path is covered by the quotes.
    EXPECT_EQ(desktop::DesktopEntryText({"Korvalin", "/opt/my game/korvalin", "/home/user/Desktop",
                                         "/opt/my game/korvalin.png"}),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Korvalin\n"
              "Comment=/home/user/Desktop\n"
              "Exec=\"/opt/my game/korvalin\"\n"
              "Icon=/opt/my game/korvalin.png\n");
}

// The path is not part of the shell's script but follows it as an argument, which the script runs
// as $0. The shell therefore does not interpret characters in the path.
TEST(DesktopEntryText, StartsAProgramWithAPercentInItsPathThroughTheShell)
{
    auto groups =
        desktop::ParseKeyFile(desktop::DesktopEntryText({"K", "/opt/100% \\x/k", "", ""}));
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(groups.size(), 1u);
    // The one backslash in the path becomes two by quoting and four by string escaping, so the
    // value holds four; the percent sign is doubled once.
    EXPECT_EQ(*groups.front().Find("Exec"),
              "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/100%% \\\\\\\\x/k\"");
    EXPECT_EQ(ExecArguments(*groups.front().Find("Exec")),
              (std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\"", "/opt/100% \\x/k"}));
}

TEST(DesktopEntryText, LeavesOutAnEmptyCommentAndIcon)
{
    EXPECT_EQ(desktop::DesktopEntryText({"K", "/k", "", ""}),
              "[Desktop Entry]\nType=Application\nName=K\nExec=\"/k\"\n");
}

// The values hold what a line-based file would lose or misread: a leading space, a line end, a tab
// and backslashes. In the icon's " /i\\n" the backslash and the n are two characters and must not
// come back as a line end.
TEST(DesktopEntryText, EscapesEveryValueAsAString)
{
    auto text = desktop::DesktopEntryText({" two\nlines\\", "/opt/a\\b", "c\td", " /i\\n"});
    auto groups = desktop::ParseKeyFile(text);
    ASSERT_EQ(groups.size(), 1u);
    const auto& g = groups.front();
    EXPECT_EQ(desktop::UnescapeString(*g.Find("Name")), " two\nlines\\");
    EXPECT_EQ(desktop::UnescapeString(*g.Find("Comment")), "c\td");
    EXPECT_EQ(desktop::UnescapeString(*g.Find("Icon")), " /i\\n");
    EXPECT_EQ(ExecArguments(*g.Find("Exec")), std::vector<std::string>{"/opt/a\\b"});
    EXPECT_EQ(desktop::DesktopEntryName(text), " two\nlines\\");
}

struct NameCase
{
    const char* name;
    std::string text;
    // Empty when there is no usable name; an entry with "Name=" and nothing after it does have
    // one, the empty string.
    std::optional<std::string> expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopEntryNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(DesktopEntryNameTest, ReadsTheUnlocalisedName)
{
    EXPECT_EQ(desktop::DesktopEntryName(GetParam().text), GetParam().expected);
}

// Group and key must match exactly, so "[Desktop entry]" and "Name[de]" do not count. Of two
// names, or two groups of the same title, the first is used: a Name in the second group is not
// found. An unknown escape such as \q voids the whole name.
const NameCase kNameCases[] = {
    {"Plain", "[Desktop Entry]\nType=Application\nName=Korvalin\n", "Korvalin"},
    {"LocalisedNamesIgnored", "[Desktop Entry]\nName[zh_CN]=游戏\nName=Game\nName[de]=Spiel\n",
     "Game"},
    {"OnlyLocalisedNames", "[Desktop Entry]\nName[zh_CN]=游戏\n", std::nullopt},
    {"Escapes", "[Desktop Entry]\nName=\\sA\\\\B\n", " A\\B"},
    {"BadEscape", "[Desktop Entry]\nName=A\\qB\n", std::nullopt},
    {"FirstOfTwoNames", "[Desktop Entry]\nName=One\nName=Two\n", "One"},
    {"NameInAnotherGroup", "[Desktop Action x]\nName=Other\n[Desktop Entry]\nType=Link\n",
     std::nullopt},
    {"NoDesktopEntryGroup", "[Desktop entry]\nName=Wrong case\n", std::nullopt},
    {"FirstDesktopEntryGroupOnly", "[Desktop Entry]\nType=Application\n[Desktop Entry]\nName=X\n",
     std::nullopt},
    {"EmptyName", "[Desktop Entry]\nName=\n", ""},
    {"CrLf", "[Desktop Entry]\r\nName=Korvalin\r\n", "Korvalin"},
    {"NotAKeyFile", "\x89PNG\r\n\x1a\n", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Files, DesktopEntryNameTest, testing::ValuesIn(kNameCases), CaseName());

struct UsableCase
{
    const char* name;
    std::string text;
    bool usable;
};

TEST(IsUsableDesktopEntry, OnlyAWholeLauncherCounts)
{
    const std::string whole = desktop::DesktopEntryText({"Korvalin", "/opt/k/korvalin", "c", "k"});
    // A type and a name are needed throughout; an Application needs Exec as well and a Link needs
    // URL, while Directory passes with the first two. The garbage case gives its length because it
    // holds a NUL, at which the string would otherwise end.
    const UsableCase cases[] = {
        {"TheProgramsOwn", whole, true},
        {"Link", "[Desktop Entry]\nType=Link\nName=Site\nURL=http://example.com/\n", true},
        {"OtherType", "[Desktop Entry]\nType=Directory\nName=Folder\n", true},
        {"Empty", "", false},
        {"Blank", "\n\n  \n", false},
        {"Garbage", std::string("\x89PNG\r\n\x1a\n\0\xff\xfe garbage", 19), false},
        {"TextNote", "remember to buy milk\n", false},
        {"NoType", "[Desktop Entry]\nName=Korvalin\nExec=/k\n", false},
        {"NoName", "[Desktop Entry]\nType=Application\nExec=/k\n", false},
        {"ApplicationWithoutExec", "[Desktop Entry]\nType=Application\nName=Korvalin\n", false},
        {"LinkWithoutUrl", "[Desktop Entry]\nType=Link\nName=Site\n", false},
        {"EntryInAnotherGroup", "[Other]\nType=Application\nName=K\nExec=/k\n", false},
    };
    for (const UsableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop::IsUsableDesktopEntry(c.text), c.usable);
    }
    // Cut anywhere before its Exec line, the program's own file is not a launcher.
    const auto exec = whole.find("Exec=");
    // "Exec=" is five characters long, so the longest piece ends right after the equals sign: the
    // key is there but its value is empty, and that must not count either.
    for (std::size_t cut = 0; cut <= exec + 5; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(desktop::IsUsableDesktopEntry(whole.substr(0, cut)));
    }
}

} // namespace
