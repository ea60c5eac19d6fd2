// Checks the field list and integer rules against an independent reading: Free Pascal's
// TStringList (Delimiter '#', QuoteChar '"', StrictDelimiter false) and its StrToInt64, run
// over many generated inputs. Free Pascal differs from the rules on a few points, each handled
// by name below; any other disagreement fails the test.
#include "localserver/FieldList.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using localserver::ParseInteger;
using localserver::SplitFields;

constexpr unsigned kSeed = 20240611;
constexpr int kSplitInputs = 20000;
constexpr int kIntegerInputs = 20000;

// The reference works on 8-bit text. Every code unit the rules treat specially is below 0x80,
// so a code unit above 0xFF goes over as 0xE4, an ordinary character there too.
char ToReferenceByte(char16_t c)
{
    return static_cast<char>(c <= 0xFF ? c : 0xE4);
}

std::string ToReference(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text)
        bytes += ToReferenceByte(c);
    return bytes;
}

std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string FromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Sends every request to the compiled Pascal program at once; one answer line each.
std::vector<std::string> AskReference(const std::vector<std::string>& requests)
{
    // ctest runs each test in a process of its own, the two of this file side by side.
    const std::string stem = testing::TempDir() + "field_list_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(getpid());
    const std::string in = stem + ".in";
    const std::string out = stem + ".out";
    {
        std::ofstream file(in, std::ios::binary);
        for (const auto& r : requests)
            file << r << '\n';
    }
    const std::string command = std::string(FIELD_LIST_REFERENCE) + " < " + in + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::vector<std::string> answers;
    for (std::string line; std::getline(file, line);)
        answers.push_back(line);
    EXPECT_EQ(answers.size(), requests.size()) << "the reference gave too few answers";
    answers.resize(requests.size(), "?");
    std::remove(in.c_str());
    std::remove(out.c_str());
    return answers;
}

std::vector<std::string> ParseFieldsAnswer(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string piece;
    std::getline(in, piece, '|'); // the empty text before the first field
    while (std::getline(in, piece, '|'))
        fields.push_back(FromHex(piece));
    if (!line.empty() && line.back() == '|')
        fields.emplace_back();
    return fields;
}

std::u16string Draw(std::mt19937& rng, std::u16string_view alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string text(static_cast<std::size_t>(length(rng)), u'\0');
    for (auto& c : text)
        c = alphabet[pick(rng)];
    return text;
}

// Weighted toward what the rules single out: quotes, '#', blanks, NUL and the ends of lines.
const std::u16string kSplitAlphabet =
    std::u16string(u"\"\"\"\"####   \t\r\n\x01\x1F\x7F!ab$x09+-\u4E2D\u00E4") + u'\0';

std::string Show(const std::vector<std::string>& fields)
{
    std::string out = "[";
    for (const auto& f : fields)
        out += "\"" + Hex(f) + "\" ";
    return out + "]";
}

TEST(FieldListDifferential, SplitFieldsAgreesWithFreePascal)
{
    std::mt19937 rng(kSeed);
    std::vector<std::u16string> texts;
    std::vector<std::string> requests;
    for (int i = 0; i < kSplitInputs; ++i) {
        texts.push_back(Draw(rng, kSplitAlphabet, 14));
        // Free Pascal's list walks the whole string and takes NUL for a blank; the rules end
        // the text at its first NUL. The reference is therefore asked about the text before it.
        const auto& text = texts.back();
        requests.push_back("S " + Hex(ToReference(text.substr(0, text.find(u'\0')))));
    }
    const auto answers = AskReference(requests);

    std::map<std::string, int> explained;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& text = texts[i];
        std::vector<std::string> mine;
        for (const auto& field : SplitFields(text))
            mine.push_back(ToReference(field));
        auto theirs = ParseFieldsAnswer(answers[i]);
        if (text.find(u'\0') != std::u16string::npos)
            ++explained["text cut at NUL for the reference"];

        // After a '#' that only blanks follow, Free Pascal adds an empty last field; the rules
        // add one only when the end follows the '#' directly. Such a '#' is a delimiter unless
        // it lies in an unterminated quoted field, whose last field then ends in those blanks.
        const auto end = text.substr(0, text.find(u'\0'));
        const auto last = end.find_last_not_of(u"\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0B\x0C\r"
                                               u"\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18"
                                               u"\x19\x1A\x1B\x1C\x1D\x1E\x1F ");
        const bool hashThenBlanks =
            last != std::u16string::npos && last + 1 < end.size() && end[last] == u'#';
        if (hashThenBlanks && !theirs.empty() && theirs.back().empty()) {
            theirs.pop_back();
            ++explained["empty field after a '#' that only blanks follow"];
        }
        EXPECT_EQ(mine, theirs) << "text " << Hex(ToReference(text)) << ": ours " << Show(mine)
                                << ", reference " << Show(theirs);
    }
    for (const auto& [reason, count] : explained)
        std::printf("  %d inputs: %s\n", count, reason.c_str());
}

// A number the way a client might write one: spaces, a sign, a prefix, digits near the 32-bit
// limits, and now and then something after it.
std::u16string DrawNumber(std::mt19937& rng)
{
    static const std::uint64_t kEdges[] = {
        0, 1, 2, 3, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 9999999999, 0xFFFFFFFFFF};
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> edge(0, std::size(kEdges) - 1);
    std::uniform_int_distribution<int> offset(-2, 2);
    std::uniform_int_distribution<std::uint64_t> any(0, 0x3FFFFFFFF);

    std::u16string text(static_cast<std::size_t>(percent(rng) % 3), u' ');
    if (percent(rng) < 5)
        text += u'\t';
    if (const int sign = percent(rng); sign < 30)
        text += sign < 15 ? u'-' : u'+';
    static const char16_t* kPrefixes[] = {u"$", u"x", u"X", u"0x", u"0X"};
    const bool hex = percent(rng) < 50;
    if (hex)
        text += kPrefixes[static_cast<std::size_t>(percent(rng)) % std::size(kPrefixes)];
    text.append(static_cast<std::size_t>(percent(rng) % 4 == 0 ? percent(rng) % 4 : 0), u'0');

    // Below 2^40: the reference reads in 64 bits and would wrap beyond them.
    std::uint64_t value = any(rng);
    if (percent(rng) < 70) {
        const auto near = static_cast<std::int64_t>(kEdges[edge(rng)]) + offset(rng);
        value = static_cast<std::uint64_t>(near < 0 ? -near : near);
    }
    std::ostringstream digits;
    if (hex)
        digits << (percent(rng) < 50 ? std::uppercase : std::nouppercase) << std::hex;
    digits << value;
    for (char c : digits.str())
        text += static_cast<char16_t>(c);
    if (percent(rng) < 10)
        text += u" #gx\0"[percent(rng) % 5];
    return text;
}

const std::u16string kIntegerAlphabet = std::u16string(u"  \t+-$xX0019aFfg%&.\u4E2D") + u'\0';

bool IsHexadecimal(std::u16string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(u' '), text.size()));
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        text.remove_prefix(1);
    return !text.empty() &&
           (text[0] == u'$' || text[0] == u'x' || text[0] == u'X' ||
            (text.size() > 1 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')));
}

TEST(FieldListDifferential, ParseIntegerAgreesWithFreePascal)
{
    std::mt19937 rng(kSeed + 1);
    std::vector<std::u16string> texts;
    std::vector<std::string> requests;
    for (int i = 0; i < kIntegerInputs; ++i) {
        texts.push_back(i % 2 ? DrawNumber(rng) : Draw(rng, kIntegerAlphabet, 10));
        requests.push_back("I " + Hex(ToReference(texts.back())));
    }
    const auto answers = AskReference(requests);

    std::map<std::string, int> explained;
    int accepted = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& text = texts[i];
        const auto mine = ParseInteger(text);
        accepted += mine.has_value();
        std::optional<std::int32_t> expected;
        if (answers[i].rfind("ok ", 0) == 0) {
            const std::int64_t v = std::stoll(answers[i].substr(3));
            // Free Pascal reads in 64 bits; the rules want 32: a decimal value in the signed
            // range, a hexadecimal one as any 32-bit pattern (a '-' negating it).
            const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : v;
            if (IsHexadecimal(text) ? magnitude <= 0xFFFFFFFF : v >= INT32_MIN && v <= INT32_MAX)
                expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            else
                ++explained["beyond 32 bits"];
        } else {
            ASSERT_EQ(answers[i], "err");
        }
        // Free Pascal also skips tabs before the number, reads binary after '%' and octal after
        // '&', and stops at a NUL; the rules know none of these, so such text is no integer.
        if (expected && text.find_first_of(std::u16string_view(u"\t%&\0", 4)) != text.npos) {
            expected.reset();
            ++explained["tab, '%', '&' or NUL that Free Pascal accepts"];
        }
        EXPECT_EQ(mine, expected) << "text " << Hex(ToReference(text)) << ": reference "
                                  << answers[i];
    }
    std::printf("  %d of %d inputs are integers\n", accepted, kIntegerInputs);
    for (const auto& [reason, count] : explained)
        std::printf("  %d inputs: %s\n", count, reason.c_str());
}

} // namespace
