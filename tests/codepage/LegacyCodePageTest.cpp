#include "platform/codepage/LegacyCodePage.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace {

using codepage::FromLegacy;
using codepage::LastBackslash;
using codepage::ToLegacy;

// Runs Python's own GBK codec, an implementation independent of ours, and returns what it
// printed: one line per character, "<code point hex> <encoded bytes hex or '-'>".
std::string RunPython(const char* script)
{
    std::string command = std::string("python3 -c '") + script + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[65536];
    while (auto n = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    return out;
}

std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Python's "gbk" is independent of ICU. Code page 936 as Windows has it holds two things more,
// and ours must too: the euro sign as the single byte 0x80, and private-use characters as
// double bytes in the user-defined and unassigned positions. Python has neither; every other
// character must agree.
bool IsCodePage936Extra(unsigned code)
{
    return code == 0x20AC || (code >= 0xE000 && code <= 0xF8FF);
}

TEST(LegacyCodePage, EncodesEveryBmpCharacterAsPythonsGbkCodec)
{
    auto table = RunPython("import sys\n"
                           "for c in range(1, 0x10000):\n"
                           "    if 0xD800 <= c < 0xE000: continue\n"
                           "    try: b = chr(c).encode(\"gbk\").hex()\n"
                           "    except UnicodeEncodeError: b = \"-\"\n"
                           "    sys.stdout.write(\"%x %s\\n\" % (c, b))\n");
    ASSERT_FALSE(table.empty()) << "python3 did not run";
    std::istringstream lines(table);
    unsigned code;
    std::string expected;
    int compared = 0;
    std::vector<std::string> disagreements;
    while (lines >> std::hex >> code >> expected) {
        std::u16string ch(1, static_cast<char16_t>(code));
        auto got = Hex(ToLegacy(ch));
        auto want = expected == "-" ? Hex("?") : expected;
        if (IsCodePage936Extra(code)) {
            EXPECT_EQ(expected, "-") << std::hex << code;
            if (code == 0x20AC) {
                EXPECT_EQ(got, "80");
            }
        } else if (got != want)
            disagreements.push_back(Hex(std::string(1, char(code >> 8)) + char(code & 255)) +
                                    ": ours " + got + ", Python " + want);
        ++compared;
    }
    EXPECT_GT(compared, 60000);
    EXPECT_TRUE(disagreements.empty())
        << disagreements.size() << " disagreements, first: " << disagreements.front();
}

TEST(LegacyCodePage, DecodesEveryDoubleByteAsPythonsGbkCodec)
{
    auto table =
        RunPython("import sys\n"
                  "for lead in range(0x81, 0xFF):\n"
                  "    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF)):\n"
                  "        try: u = bytes([lead, trail]).decode(\"gbk\")\n"
                  "        except UnicodeDecodeError: continue\n"
                  "        sys.stdout.write(\"%02x%02x %04x\\n\" % (lead, trail, ord(u)))\n");
    ASSERT_FALSE(table.empty()) << "python3 did not run";
    std::istringstream lines(table);
    unsigned pair, code;
    int compared = 0;
    std::vector<std::string> disagreements;
    while (lines >> std::hex >> pair >> code) {
        std::string bytes{char(pair >> 8), char(pair & 255)};
        auto got = FromLegacy(bytes);
        if (got != std::u16string(1, static_cast<char16_t>(code)))
            disagreements.push_back(Hex(bytes));
        ++compared;
    }
    EXPECT_GT(compared, 20000);
    EXPECT_TRUE(disagreements.empty())
        << disagreements.size() << " disagreements, first: " << disagreements.front();
}

TEST(LegacyCodePage, RoundTripsMixedText)
{
    const std::u16string text = u"服务器：check#中文 abc";
    auto bytes = ToLegacy(text);
    EXPECT_EQ(Hex(bytes.substr(0, 8)), "b7fecef1c6f7a3ba"); // the echo prefix's stored bytes
    EXPECT_EQ(FromLegacy(bytes), text);
}

TEST(LegacyCodePage, MarksWhatGbkCannotHold)
{
    EXPECT_EQ(ToLegacy(u"a\u0E01b"), "a?b");     // Thai has no GBK form
    EXPECT_EQ(ToLegacy(u"x\U0001F600y"), "x?y"); // one '?' per character, not per unit
    EXPECT_EQ(ToLegacy(std::u16string(u"a\xD800") + u"b"), "a?b"); // unpaired surrogate
    EXPECT_EQ(ToLegacy(u""), "");
    EXPECT_EQ(FromLegacy(""), u"");
}

TEST(LegacyCodePage, FindsTheLastBackslashThatIsACharacterOfItsOwn)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t expected;
    };
    // 0x955C is a GBK character whose second byte is '\'.
    const Case cases[] = {
        {"none", "game.exe", 0},
        {"plain path", "C:\\Games\\game.exe", 9},
        {"only a trail byte", "\x95\\", 0},
        {"trail byte after a real one", "C:\\\x95\\.exe", 3},
        {"real one after a trail byte", "C:\\\x95\\\\x.exe", 6},
        {"lead byte at the end", "a\\\x95", 2},
        {"backslash first", "\\", 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastBackslash(c.bytes), c.expected);
    }
}

} // namespace
