/*
 * Checks the reading of key files, the INI-like text of desktop entries and settings, and the
 * small conversions used on their values. ParseKeyFile turns text into groups that keep file order
 * and repeats, Find and FindGroup look things up in them, and ParseInteger and the escape
 * functions work on single values. The table-driven suites share one pattern: a row with a name,
 * an input and the exact result.
 */
#include "platform/desktop/KeyFile.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using desktop::KeyFileGroup;

struct ParseCase
{
    const char* name;
    std::string text;
    std::vector<KeyFileGroup> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseKeyFileTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseKeyFileTest, GivesGroupsAndEntriesInFileOrder)
{
    EXPECT_EQ(desktop::ParseKeyFile(GetParam().text), GetParam().expected);
}

// A bad group line does not end the group before it: after "[h" without its bracket, k=2 still
// goes to g. Only the first equals sign splits a line, and a group name runs to the last bracket,
// so "[a [b] c]" is one name. Entries with no group above them are lost.
const ParseCase kParseCases[] = {
    {"GroupsInOrder", "[b]\nk=1\n[a]\nk=2\n", {{"b", {{"k", "1"}}}, {"a", {{"k", "2"}}}}},
    {"EntriesInOrderWithRepeats",
     "[g]\nb=1\na=2\nb=3\n",
     {{"g", {{"b", "1"}, {"a", "2"}, {"b", "3"}}}}},
    {"BlanksAroundEqualsDropped", "[g]\n  key \t=  value\n", {{"g", {{"key", "value"}}}}},
    {"ValueKeepsLaterEquals", "[g]\nk=a=b\n", {{"g", {{"k", "a=b"}}}}},
    {"EmptyValue", "[g]\nk=\n", {{"g", {{"k", ""}}}}},
    {"CrLfLineEnds", "[g]\r\nk=v\r\n", {{"g", {{"k", "v"}}}}},
    {"NoFinalLineEnd", "[g]\nk=v", {{"g", {{"k", "v"}}}}},
    {"CommentsAndBlankLines", "# c\n[g]\n\n; c\n  # c\nk=v\n", {{"g", {{"k", "v"}}}}},
    {"EntriesBeforeFirstGroupDropped", "k=v\n[g]\n", {{"g", {}}}},
    {"GroupNameKeepsBracketsAndSpaces", "[a [b] c]\n", {{"a [b] c", {}}}},
    {"BlanksAroundGroupLine", "  [g]  \n", {{"g", {}}}},
    {"UnclosedGroupLineSkipped", "[g]\nk=1\n[h\nk=2\n", {{"g", {{"k", "1"}, {"k", "2"}}}}},
    {"TextAfterGroupLineSkipped", "[g]\n[h] x\nk=v\n", {{"g", {{"k", "v"}}}}},
    {"LineWithoutEqualsSkipped", "[g]\njunk\nk=v\n", {{"g", {{"k", "v"}}}}},
    {"EmptyKeySkipped", "[g]\n=v\n", {{"g", {}}}},
    {"EmptyGroupName", "[]\nk=v\n", {{"", {{"k", "v"}}}}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, ParseKeyFileTest, testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(KeyFileGroup, FindsTheFirstEntryWithExactlyTheKey)
{
    // The localised key comes first, so a look-up by prefix would give "x". The second Name shows
    // that the earlier of two equal keys wins.
    KeyFileGroup g{"g", {{"Name[de]", "x"}, {"Name", "first"}, {"Name", "second"}}};
    ASSERT_NE(g.Find("Name"), nullptr);
    EXPECT_EQ(*g.Find("Name"), "first");
    EXPECT_EQ(g.Find("name"), nullptr);
    EXPECT_EQ(g.Find("Nam"), nullptr);
}

TEST(FindGroup, FindsTheFirstGroupWithExactlyTheName)
{
    // Each value tells which group was found: "1" would mean that case was ignored, "3" that the
    // last match won.
    std::vector<KeyFileGroup> groups{{"G", {{"k", "1"}}}, {"g", {{"k", "2"}}}, {"g", {{"k", "3"}}}};
    ASSERT_NE(desktop::FindGroup(groups, "g"), nullptr);
    EXPECT_EQ(*desktop::FindGroup(groups, "g")->Find("k"), "2");
    EXPECT_EQ(desktop::FindGroup(groups, "h"), nullptr);
}

struct IntegerCase
{
    const char* name;
    const char* text;
    std::optional<std::int32_t> expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ParseIntegerTest, AcceptsOnlyAWholeNumber)
{
    EXPECT_EQ(desktop::ParseInteger(GetParam().text), GetParam().expected);
}

// The 32-bit limits are accepted exactly, and one more is refused rather than clamped or wrapped.
// Blanks and a sign may stand before the digits, but any other text left over makes the whole
// value invalid.
const IntegerCase kIntegerCases[] = {
    {"Plain", "600", 600},
    {"Negative", "-12", -12},
    {"PlusSign", "+7", 7},
    {"Blanks", " \t42 ", 42},
    {"Smallest", "-2147483648", INT32_MIN},
    {"Largest", "2147483647", INT32_MAX},
    {"TooLarge", "2147483648", std::nullopt},
    {"Empty", "", std::nullopt},
    {"SignOnly", "-", std::nullopt},
    {"TrailingLetter", "4o", std::nullopt},
    {"LeadingLetter", "x4", std::nullopt},
    {"TwoNumbers", "1 2", std::nullopt},
    {"Fraction", "1.5", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, ParseIntegerTest, testing::ValuesIn(kIntegerCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct EscapeCase
{
    const char* name;
    std::string text;
    std::string escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class StringEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(StringEscapeTest, EscapesAndReadsBack)
{
    EXPECT_EQ(desktop::EscapeString(GetParam().text), GetParam().escaped);
    // The result is an optional, so this also fails when the escaped text is refused.
    EXPECT_EQ(desktop::UnescapeString(GetParam().escaped), GetParam().text);
}

// Only a space at the very start is escaped, because the key file reader drops blanks after the
// equals sign. Two spaces therefore become \s and a plain space.
const EscapeCase kEscapeCases[] = {
    {"Plain", "Korvalin 游戏", "Korvalin 游戏"},
    {"Backslash", "a\\b", "a\\\\b"},
    {"LineEnds", "a\nb\rc", "a\\nb\\rc"},
    {"Tab", "a\tb", "a\\tb"},
    {"LeadingSpace", " a b", "\\sa b"},
    {"OnlySpaces", "  ", "\\s "},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, StringEscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UnescapeString, RefusesWhatIsNoEscape)
{
    EXPECT_EQ(desktop::UnescapeString("a\\qb"), std::nullopt);
    EXPECT_EQ(desktop::UnescapeString("a\\"), std::nullopt);
    // The text is \s\\s and has to be read once from left to right: a space, a backslash, then a
    // plain s. Replacing one escape at a time over the whole text could take the second half for
    // another space.
    EXPECT_EQ(desktop::UnescapeString("\\s\\\\s"), " \\s");
}

} // namespace
