/*
 * Pins the field splitting and integer reading rules with two tables of fixed inputs, each row
 * holding a name, a text and the exact result wanted. GoogleTest turns each row into a test of its
 * own, handing it to the one parameterized body of its table through GetParam. The two halves
 * share no state, so a new rule needs only a new row.
 */
#include "localserver/FieldList.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using localserver::ParseInteger;
using localserver::SplitFields;
using namespace std::string_literals;
using Fields = std::vector<std::u16string>;

struct SplitCase
{
    const char* name;
    // Holds its length, so a text can carry a NUL. Such rows need the s suffix: without it the
    // conversion from a plain literal stops at the first NUL and the row tests a shorter text.
    std::u16string text;
    Fields expected;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a
    // dump of its members.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitFieldsTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitFieldsTest, GivesTheFields)
{
    // Compares count, order and content, so no fields ({}) and one empty field ({u""}) are
    // different results.
    EXPECT_EQ(SplitFields(GetParam().text), GetParam().expected);
}

// Near-twins mark the edges: "a#" gives a and an empty field, "a# \r\n" only a. In "a # # b" the
// blanks merge into the '#' beside them, leaving one empty field between the two. Literals such as
// u"a\x01" u"b" are split because a hex escape takes every hex digit after it, so \x01b would be
// one unit; the compiler joins the pieces into one string.
const SplitCase kSplitCases[] = {
    {"Empty", u"", {}},
    {"BlanksOnly", u" \t\r\n\x01\x1F", {}},
    {"OneWord", u"check", {u"check"}},
    {"LeadingAndTrailingBlanks", u"\r\n check \r\n", {u"check"}},
    {"HashSeparates", u"a#b#c", {u"a", u"b", u"c"}},
    {"BlankSeparates", u"a b\tc", {u"a", u"b", u"c"}},
    {"ControlCharacterSeparates",
     u"a\x01"
     u"b",
     {u"a", u"b"}},
    {"BlanksAroundHash", u"a  #  b", {u"a", u"b"}},
    {"TwoHashesGiveEmptyField", u"a##b", {u"a", u"", u"b"}},
    {"HashesWithBlanksBetween", u"a # # b", {u"a", u"", u"b"}},
    {"HashAtVeryEndGivesEmptyLastField", u"a#", {u"a", u""}},
    {"HashThenBlanksAtEndGivesNoField", u"a# \r\n", {u"a"}},
    {"BlankThenHashAtEnd", u"a #", {u"a", u""}},
    {"LeadingHashGivesEmptyFirstField", u"#a", {u"", u"a"}},
    {"HashAlone", u"#", {u"", u""}},
    {"TwoHashesAlone", u"##", {u"", u"", u""}},
    {"BlanksThenHash", u"  #", {u"", u""}},
    {"QuotedKeepsBlanksAndHash", u"\"a b#c\"#d", {u"a b#c", u"d"}},
    {"DoubledQuoteIsOneQuote", u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
    {"EmptyQuoted", u"\"\"#x", {u"", u"x"}},
    {"QuotedDoubledQuoteOnly", u"\"\"\"\"", {u"\""}},
    {"UnterminatedQuoteRunsToEnd", u"a#\"b c#d", {u"a", u"b c#d"}},
    {"UnterminatedQuoteOfTwoUnits", u"\"ab", {u"ab"}},
    {"UnterminatedQuoteKeepsPairs", u"\"a\"\"b", {u"a\"b"}},
    {"UnterminatedQuoteAlone", u"\"", {u""}},
    {"UnterminatedAfterPairs", u"\"\"\"", {u"\""}},
    {"TextAfterQuoteStartsNewField", u"\"a\"b", {u"a", u"b"}},
    {"QuotedThenHashAtEnd", u"\"a\"#", {u"a", u""}},
    {"QuotedThenBlankAndQuoted", u"\"a\" \"b\"", {u"a", u"b"}},
    {"QuoteInsideWordIsKept", u"a\"b c\"", {u"a\"b", u"c\""}},
    {"NulEndsText", u"a#b\0#c"s, {u"a", u"b"}},
    {"NulAfterHashIsEnd", u"a#\0b"s, {u"a", u""}},
    {"NulInsideQuotesEndsText", u"\"a b\0c\""s, {u"a b"}},
    {"NulFirst", u"\0a"s, {}},
    {"DeleteIsNotBlank",
     u"a\x7F"
     u"b",
     {u"a\x7F"
      u"b"}},
    {"IdeographicSpaceIsNotBlank", u"a\u3000b", {u"a\u3000b"}},
    {"ChineseFields", u"提示#你好", {u"提示", u"你好"}},
};

// The row name ends the test's name, so it must be unique within the table and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rules, SplitFieldsTest, testing::ValuesIn(kSplitCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct IntegerCase
{
    const char* name;
    std::u16string text;
    // Empty means the text is refused, which differs from a value of 0: "-0" gives 0, "" gives
    // nothing.
    std::optional<std::int32_t> expected;

    friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

class ParseIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ParseIntegerTest, ReadsTheValue)
{
    // Two optionals are equal when both are empty or both hold the same value, so a refusal never
    // passes for zero.
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().expected);
}

constexpr std::nullopt_t kNone = std::nullopt;

// Decimal values must fit the signed range, while hexadecimal ones may be any 32-bit pattern:
// 2147483648 is refused but $80000000 gives INT32_MIN. A '-' then negates modulo 2^32, so
// -$FFFFFFFF is 1 and -$80000000 stays INT32_MIN. The limit is on the value, not the digit count,
// as the rows with leading zeros show.
const IntegerCase kIntegerCases[] = {
    {"Zero", u"0", 0},
    {"Decimal", u"123", 123},
    {"Plus", u"+5", 5},
    {"Minus", u"-5", -5},
    {"MinusZero", u"-0", 0},
    {"LeadingZeros", u"0000000000000000000012", 12},
    {"LeadingSpaces", u"   7", 7},
    {"SpacesThenSign", u"  -7", -7},
    {"LeadingTab", u"\t7", kNone},
    {"TrailingSpace", u"7 ", kNone},
    {"SpaceAfterSign", u"- 7", kNone},
    {"Empty", u"", kNone},
    {"SpacesOnly", u"   ", kNone},
    {"SignOnly", u"+", kNone},
    {"TwoSigns", u"+-5", kNone},
    {"Letters", u"abc", kNone},
    {"TrailingLetter", u"12a", kNone},
    {"Exponent", u"1e3", kNone},
    {"DecimalPoint", u"1.0", kNone},
    {"FullwidthDigit", u"\uFF11", kNone},
    {"NulAfterDigits", u"5\0"s, kNone},
    {"DollarHex", u"$2", 2},
    {"DollarHexLower", u"$ff", 255},
    {"DollarHexUpper", u"$FF", 255},
    {"SmallXHex", u"x1A", 26},
    {"CapitalXHex", u"X1a", 26},
    {"ZeroXHex", u"0x10", 16},
    {"ZeroCapitalXHex", u"0X10", 16},
    {"MinusBeforeDollar", u"-$10", -16},
    {"PlusBeforeZeroX", u"+0x10", 16},
    {"SpacesBeforeHex", u"  $A", 10},
    {"DollarAlone", u"$", kNone},
    {"ZeroXAlone", u"0x", kNone},
    {"XAlone", u"x", kNone},
    {"DollarThenMinus", u"$-5", kNone},
    {"ZeroXThenMinus", u"0x-5", kNone},
    {"TwoZerosThenX", u"00x5", kNone},
    {"DoubleDollar", u"$$5", kNone},
    {"HexNotADigit", u"$G", kNone},
    {"DollarSpaceDigit", u"$ 5", kNone},
    {"BinaryPrefix", u"%101", kNone},
    {"OctalPrefix", u"&17", kNone},
    {"MaxDecimal", u"2147483647", 2147483647},
    {"AboveMaxDecimal", u"2147483648", kNone},
    {"MinDecimal", u"-2147483648", INT32_MIN},
    {"BelowMinDecimal", u"-2147483649", kNone},
    {"FarAboveMaxDecimal", u"99999999999999999999999", kNone},
    {"MaxPositiveHex", u"$7FFFFFFF", 2147483647},
    {"HexHighBitIsNegative", u"$80000000", INT32_MIN},
    {"HexAllBitsIsMinusOne", u"$FFFFFFFF", -1},
    {"HexLeadingZerosDoNotCount", u"$00000000FFFFFFFF", -1},
    {"HexAbove32Bits", u"$100000000", kNone},
    {"MinusHexAllBits", u"-$FFFFFFFF", 1},
    {"MinusHexHighBit", u"-$80000000", INT32_MIN},
};

// The prefix Rules can serve again because the fixture's name is part of the full test name, as in
// Rules/ParseIntegerTest.ReadsTheValue/Zero.
INSTANTIATE_TEST_SUITE_P(Rules, ParseIntegerTest, testing::ValuesIn(kIntegerCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
