/*
 * Checks how the local server turns the raw bytes of one message into Effects: a reply, a
 * navigation, balloon steps or a failure text. Tables pair each message with the full Effects
 * expected from HandleMessage, which small builder functions put together. A second table runs
 * each message both as the first of its connection and as a later one, to pin down the refusal of
 * HTTP requests. A third covers the two decodings of the same bytes, 8-bit text and UTF-16. The
 * printers at the top make a failed comparison readable.
 */
#include "localserver/CommandProtocol.h"

#include "platform/codepage/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <ostream>

namespace localserver {

// Readable failure output: code units outside printable ASCII as \uXXXX.
void PrintText(std::u16string_view text, std::ostream* os)
{
    *os << '"';
    // Quotes and backslashes are escaped too, so the closing quote is unmistakable. A character
    // beyond U+FFFF shows as two escapes, one for each surrogate. The width lasts for one output
    // only and is set anew each time, while std::dec undoes the lasting switch to hex for numbers
    // printed later.
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\')
            *os << static_cast<char>(c);
        else
            *os << "\\u" << std::hex << std::setw(4) << std::setfill('0') << unsigned(c)
                << std::dec;
    }
    *os << '"';
}

// GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in namespace
// localserver and not in the unnamed one below. The last branch takes whatever step is none of the
// three tested, so a new kind of step would print as "show" until it gets its own branch.
void PrintTo(const BalloonStep& step, std::ostream* os)
{
    if (const auto* title = std::get_if<SetBalloonTitle>(&step)) {
        *os << "title ";
        PrintText(title->title, os);
    } else if (const auto* hint = std::get_if<SetBalloonHint>(&step)) {
        *os << "hint ";
        PrintText(hint->text, os);
    } else if (const auto* flags = std::get_if<SetBalloonFlags>(&step)) {
        *os << "flags " << static_cast<int>(flags->flags);
    } else {
        *os << "show";
    }
}

// Prints the reply in every case and the rest only when set. The optional members are tested for
// presence and not for content, so navigation to an empty address still shows as navigate "" and
// differs visibly from no navigation.
void PrintTo(const Effects& effects, std::ostream* os)
{
    *os << "{reply " << testing::PrintToString(effects.reply);
    if (effects.closeAfterReply)
        *os << ", close";
    if (effects.navigate) {
        *os << ", navigate ";
        PrintText(*effects.navigate, os);
    }
    for (const auto& step : effects.balloon) {
        *os << ", ";
        PrintTo(step, os);
    }
    if (effects.failure) {
        *os << ", failure ";
        PrintText(*effects.failure, os);
    }
    *os << '}';
}

} // namespace localserver

namespace {

using namespace localserver;

// The policy reply spelt out here on its own, so that a slip in the handler's copy shows.
const std::string kExpectedPolicyReply =
    R"(<?xml version="1.0" ?> <cross-domain-policy> <allow-access-from domain="*" )"
    R"(to-ports="*"/> </cross-domain-policy>)";
// Written as bytes and not taken from kEchoPrefix, so that a change to that constant makes the
// echo rows fail. The message table is built from this string during static initialisation, which
// follows the order of definition, so it must stay above the table.
const std::string kEchoBytes = "\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xBA";

// The text as a client sends a command: UTF-16, low byte first.
std::string Utf16(std::u16string_view text)
{
    // Shifting fixes the byte order whatever the machine's own: u'c' (0x0063) becomes 63 00. The
    // view carries its length, so NUL units inside the text are sent as well.
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Sets the reply and leaves the other members as Effects initialises them, so a row spells out
// just what the message should change.
Effects Reply(std::string bytes)
{
    Effects e;
    e.reply = std::move(bytes);
    return e;
}

// The only expected result that also asks for the connection to be closed once the reply is sent.
Effects Policy()
{
    auto e = Reply(kExpectedPolicyReply);
    e.closeAfterReply = true;
    return e;
}

// Serves rows whose bytes read as unexpected UTF-16 units, which are easier to give as code units
// than as legacy bytes. It relies on codepage::ToLegacy; other echo rows write the converted bytes
// by hand and so check that conversion as well.
Effects Echo(std::u16string_view view)
{
    return Reply(kEchoBytes + codepage::ToLegacy(view));
}

Effects Navigate(std::u16string address)
{
    Effects e;
    e.navigate = std::move(address);
    return e;
}

Effects Balloon(std::vector<BalloonStep> steps)
{
    Effects e;
    e.balloon = std::move(steps);
    return e;
}

// A failure doesn't take back the balloon steps already made. "showTip#t" sets the title, then
// fails on the missing field 2, so both the title step and the message are expected. The number in
// "List index out of bounds" is the missing field's index, with the command word as field 0.
Effects Fails(std::u16string message, std::vector<BalloonStep> steps = {})
{
    auto e = Balloon(std::move(steps));
    e.failure = std::move(message);
    return e;
}

// The order matters, since the steps are compared as a list: title, text, icon, and the showing
// last.
std::vector<BalloonStep> Tip(std::u16string title, std::u16string text,
                             std::optional<BalloonFlags> flags)
{
    std::vector<BalloonStep> steps{SetBalloonTitle{std::move(title)},
                                   SetBalloonHint{std::move(text)}};
    // An icon number outside 0 to 3, such as 5 or -1, is no failure: the flags step is simply
    // absent and three steps remain instead of four.
    if (flags)
        steps.emplace_back(SetBalloonFlags{*flags});
    steps.emplace_back(ShowBalloonHint{});
    return steps;
}

constexpr auto L = ServerRole::Launcher;
constexpr auto G = ServerRole::GameWindow;
// The "count:3" replies in the message table spell this number out, so the two must change
// together.
constexpr int kConnections = 3;

struct MessageCase
{
    // Also becomes the end of the test's name, so it must be unique within its table and made of
    // letters and digits.
    const char* name;
    ServerRole role;
    std::string message;
    Effects expected;

    // Without this GoogleTest would describe the parameter by dumping the bytes of the whole row.
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class HandleMessageTest : public testing::TestWithParam<MessageCase>
{
};

TEST_P(HandleMessageTest, HasTheEffects)
{
    const auto& c = GetParam();
    int countReads = 0;
    // The count is handed over as a callback, so HandleMessage decides whether to read it at all,
    // and the test can tell how often it did.
    auto count = [&] {
        ++countReads;
        return kConnections;
    };
    // The last argument says whether this is the first message of its connection; with false the
    // HTTP check stays out of these rows.
    EXPECT_EQ(HandleMessage(c.role, c.message, count, false), c.expected);
    // The count is read under the connection list's lock: only "check" may take it, and once.
    const bool isCount = c.expected.reply.rfind("count:", 0) == 0;
    // Derived from the expected reply: "count:3" demands one read, while an echo such as the one
    // for "Check" demands none.
    EXPECT_EQ(countReads, isCount ? 1 : 0);
}

using namespace std::string_literals;

// Messages holding NULs need the s suffix, or the string would end at the first one. Bytes that
// aren't the policy request are paired into UTF-16 units, low byte first, and an odd last byte is
// dropped: the five ASCII bytes of "check" become 0x6863 and 0x6365, which is no command and is
// echoed. Fields are split at '#' and at blanks unless quoted, and a doubled quote inside quotes
// stands for one. Icon numbers may be hex with a leading '$', and may have leading but not
// trailing spaces.
const MessageCase kMessageCases[] = {
    // The policy request, as 8-bit text.
    {"PolicyWithNul", L, "<policy-file-request/>\0"s, Policy()},
    {"PolicyWithLineEndAndNul", G, "<policy-file-request/>\r\n\0"s, Policy()},
    {"PolicyWithoutNul", G, "<policy-file-request/>", Policy()},
    {"PolicyAmidBlanksAndControls", L, "\0 \t\x01<policy-file-request/>\x1F\n\0\0"s, Policy()},
    {"PolicyWithTextAfterNul", L, "<policy-file-request/>\0x"s,
     Echo(u"\u703C\u6C6F\u6369\u2D79\u6966\u656C\u722D\u7165\u6575\u7473\u3E2F\u7800")},
    {"PolicyInOtherCase", L, "<POLICY-file-request/>\0"s,
     Echo(u"\u503C\u4C4F\u4349\u2D59\u6966\u656C\u722D\u7165\u6575\u7473\u3E2F")},
    {"PolicyAsUtf16IsEchoed", G, Utf16(u"<policy-file-request/>"),
     Reply(kEchoBytes + "<policy-file-request/>")},

    // "check" and the connection count.
    {"CheckAsAsciiBytesIsTwoCodeUnits", L, "check", Reply(kEchoBytes + "\xB5\xB5\x92\xCC")},
    {"Check", L, Utf16(u"check"), Reply("count:3")},
    {"CheckOnGameWindow", G, Utf16(u"check"), Reply("count:3")},
    {"CheckWithFurtherFields", G, Utf16(u"check#x#y"), Reply("count:3")},
    {"CheckThenSpaceAndText", L, Utf16(u"check more text"), Reply("count:3")},
    {"CheckWithLineEnd", L, Utf16(u"check\r\n"), Reply("count:3")},
    {"CheckAmidBlanks", G, Utf16(u" \tcheck "), Reply("count:3")},
    {"CheckQuoted", L, Utf16(u"\"check\""), Reply("count:3")},
    {"CheckCapitalised", L, Utf16(u"Check"), Reply(kEchoBytes + "Check")},
    {"TwoChecksBackToBackAreOneEcho", G, Utf16(u"checkcheck"), Reply(kEchoBytes + "checkcheck")},
    {"CheckWithOddLastByte", L, Utf16(u"check") + "#", Reply("count:3")},

    // "jumpto" on the launcher.
    {"JumptoEighteenUnitsIsEmptyAddress", L, Utf16(u"jumpto#client://loadgame|"), Navigate(u"")},
    {"JumptoNineteenUnitsIsLastUnit", L, Utf16(u"jumpto#client://loadgame|h"), Navigate(u"h")},
    {"JumptoShortAddressIsEmpty", L, Utf16(u"jumpto#abc"), Navigate(u"")},
    {"JumptoPrefixIsNotCompared", L, Utf16(u"jumpto#XXXXXXXXXXXXXXXXXXhttp://g.test/"),
     Navigate(u"http://g.test/")},
    {"JumptoAddress", L, Utf16(u"jumpto#client://loadgame|http://g.test/play?s=1&windowsize=max"),
     Navigate(u"http://g.test/play?s=1&windowsize=max")},
    {"JumptoChineseAddress", L, Utf16(u"jumpto#client://loadgame|http://g.test/中文"),
     Navigate(u"http://g.test/中文")},
    {"JumptoFragmentCut", L, Utf16(u"jumpto#client://loadgame|http://g.test/p#top"),
     Navigate(u"http://g.test/p")},
    {"JumptoSpaceCut", L, Utf16(u"jumpto#client://loadgame|http://g.test/a b"),
     Navigate(u"http://g.test/a")},
    {"JumptoQuotedKeepsFragmentAndSpace", L,
     Utf16(u"jumpto#\"client://loadgame|http://g.test/a b#top\""),
     Navigate(u"http://g.test/a b#top")},
    {"JumptoEmptyFieldBetweenTwoHashes", L, Utf16(u"jumpto##client://loadgame|x"), Navigate(u"")},
    {"JumptoTrailingHashIsEmptyField", L, Utf16(u"jumpto#"), Navigate(u"")},
    {"JumptoSeparatedBySpace", L, Utf16(u"jumpto client://loadgame|x"), Navigate(u"x")},
    {"JumptoWithoutAddressFails", L, Utf16(u"jumpto"), Fails(u"List index out of bounds (1)")},
    {"JumptoWithTrailingBlanksFails", L, Utf16(u"jumpto# \r\n"),
     Fails(u"List index out of bounds (1)")},
    {"JumptoToGameWindowIsEchoed", G, Utf16(u"jumpto#client://loadgame|x"),
     Reply(kEchoBytes + "jumpto#client://loadgame|x")},

    // "showTip" on the game window.
    {"ShowTipInfo", G, Utf16(u"showTip#标题#正文#1"),
     Balloon(Tip(u"标题", u"正文", BalloonFlags::bfInfo))},
    {"ShowTipNone", G, Utf16(u"showTip#t#x#0"), Balloon(Tip(u"t", u"x", BalloonFlags::bfNone))},
    {"ShowTipWarning", G, Utf16(u"showTip#t#x#2"),
     Balloon(Tip(u"t", u"x", BalloonFlags::bfWarning))},
    {"ShowTipError", G, Utf16(u"showTip#t#x#3"), Balloon(Tip(u"t", u"x", BalloonFlags::bfError))},
    {"ShowTipIconFiveKeepsIcon", G, Utf16(u"showTip#t#x#5"), Balloon(Tip(u"t", u"x", {}))},
    {"ShowTipNegativeIconKeepsIcon", G, Utf16(u"showTip#t#x#-1"), Balloon(Tip(u"t", u"x", {}))},
    {"ShowTipHexIconWarning", G, Utf16(u"showTip#t#x#$2"),
     Balloon(Tip(u"t", u"x", BalloonFlags::bfWarning))},
    {"ShowTipIconWithLeadingSpaces", G, Utf16(u"showTip#t#x#\"  3\""),
     Balloon(Tip(u"t", u"x", BalloonFlags::bfError))},
    {"ShowTipExtraFieldsIgnored", G, Utf16(u"showTip#t#x#1#more"),
     Balloon(Tip(u"t", u"x", BalloonFlags::bfInfo))},
    {"ShowTipEmptyText", G, Utf16(u"showTip#t##2"),
     Balloon(Tip(u"t", u"", BalloonFlags::bfWarning))},
    {"ShowTipQuotedTitleWithSpace", G, Utf16(u"showTip#\"my title\"#\"say \"\"hi\"\"\"#1"),
     Balloon(Tip(u"my title", u"say \"hi\"", BalloonFlags::bfInfo))},
    {"ShowTipWithLineEnd", G, Utf16(u"showTip#t#x#1\r\n"),
     Balloon(Tip(u"t", u"x", BalloonFlags::bfInfo))},
    {"ShowTipUnquotedSpaceShiftsFields", G, Utf16(u"showTip#my title#text#1"),
     Fails(u"'text' is not a valid integer value",
           {SetBalloonTitle{u"my"}, SetBalloonHint{u"title"}})},
    {"ShowTipWithoutTitleFails", G, Utf16(u"showTip"), Fails(u"List index out of bounds (1)")},
    {"ShowTipWithoutTextKeepsTitle", G, Utf16(u"showTip#t"),
     Fails(u"List index out of bounds (2)", {SetBalloonTitle{u"t"}})},
    {"ShowTipWithoutIconKeepsTitleAndText", G, Utf16(u"showTip#t#x"),
     Fails(u"List index out of bounds (3)", {SetBalloonTitle{u"t"}, SetBalloonHint{u"x"}})},
    {"ShowTipEmptyIconFails", G, Utf16(u"showTip#t#x#"),
     Fails(u"'' is not a valid integer value", {SetBalloonTitle{u"t"}, SetBalloonHint{u"x"}})},
    {"ShowTipIconWithTrailingSpaceFails", G, Utf16(u"showTip#t#x#\"2 \""),
     Fails(u"'2 ' is not a valid integer value", {SetBalloonTitle{u"t"}, SetBalloonHint{u"x"}})},
    {"ShowTipIconOutOfRangeFails", G, Utf16(u"showTip#t#x#2147483648"),
     Fails(u"'2147483648' is not a valid integer value",
           {SetBalloonTitle{u"t"}, SetBalloonHint{u"x"}})},
    {"ShowTipToLauncherIsEchoed", L, Utf16(u"showTip#t#x#1"), Reply(kEchoBytes + "showTip#t#x#1")},

    // The field list and the echo.
    {"LeadingHashIsEmptyCommandWord", L, Utf16(u"#check"), Reply(kEchoBytes + "#check")},
    {"TwoHashesAlone", G, Utf16(u"##"), Reply(kEchoBytes + "##")},
    {"EchoKeepsLineEndsAndNuls", L, Utf16(u"hello#\r\n\0x"s), Reply(kEchoBytes + "hello#\r\n\0x"s)},
    {"EchoOfChinese", G, Utf16(u"你好"), Reply(kEchoBytes + "\xC4\xE3\xBA\xC3")},
    {"EchoOfCharacterOutsideGbk", G, Utf16(u"a\U0001F600b"), Reply(kEchoBytes + "a?b")},
    {"EchoKeepsByteOrderMark", L, "\xFF\xFE"s + Utf16(u"check"), Echo(u"\uFEFFcheck")},
    {"OddByteCountLosesLastByte", L, Utf16(u"hello") + "!", Reply(kEchoBytes + "hello")},
    {"OneByteFails", L, "c",
     Fails(u"No mapping for the Unicode character exists in the target multi-byte code page")},
    {"OneNulByteFails", G, "\0"s,
     Fails(u"No mapping for the Unicode character exists in the target multi-byte code page")},
    {"BlanksOnlyFail", G, Utf16(u" \t\r\n"), Fails(u"List index out of bounds (0)")},
    {"TextAfterNulIsNotSplit", L, Utf16(u" \0check"s), Fails(u"List index out of bounds (0)")},
    {"TwoNulBytesFail", L, "\0\0"s, Fails(u"List index out of bounds (0)")},
};

// The lambda names each test after its row, as in Messages/HandleMessageTest.HasTheEffects/Check,
// so a single row can be run with a filter. A new row in the array needs no other change.
INSTANTIATE_TEST_SUITE_P(Messages, HandleMessageTest, testing::ValuesIn(kMessageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PolicyReply, IsThe112AsciiBytes)
{
    EXPECT_EQ(kPolicyReply, kExpectedPolicyReply);
    // The length would reveal a slip made alike in both copies, such as a doubled space.
    EXPECT_EQ(kPolicyReply.size(), 112u);
}

TEST(EchoPrefix, WidensToTheServerText)
{
    EXPECT_EQ(codepage::FromLegacy(kEchoPrefix), u"服务器：");
}

// The first message of a connection: an HTTP request's start fails, whatever follows it, and
// nothing else changes.
struct OpeningCase
{
    const char* name;
    std::string message;
    // Both the expected answer of IsHttpRequestStart and the choice of which expectations apply to
    // the opening message.
    bool http;

    friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
};

class OpeningMessageTest : public testing::TestWithParam<OpeningCase>
{
};

// Handles the same bytes twice for each role, differing only in the opening flag, so a difference
// between the two results can come only from that flag.
TEST_P(OpeningMessageTest, RefusesAnHttpRequestAndNothingElse)
{
    const auto& c = GetParam();
    EXPECT_EQ(IsHttpRequestStart(c.message), c.http);
    for (auto role : {L, G}) {
        SCOPED_TRACE(role == L ? "launcher" : "game window");
        int countReads = 0;
        auto count = [&] {
            ++countReads;
            return kConnections;
        };
        const auto opening = HandleMessage(role, c.message, count, true);
        const auto openingReads = countReads;
        // The counter is shared by both calls, so the later one must start from zero for the two
        // to be comparable.
        countReads = 0;
        const auto later = HandleMessage(role, c.message, count, false);
        if (c.http) {
            EXPECT_EQ(opening, Fails(u"An HTTP request is not a command"));
            // The refusal must come before the connection count is asked for.
            EXPECT_EQ(openingReads, 0);
            EXPECT_NE(later, opening) << "a later message is handled as before";
        } else {
            // For other messages the flag changes neither the effects nor the number of reads:
            // "check" in UTF-16 reads the count once both ways.
            EXPECT_EQ(opening, later);
            EXPECT_EQ(openingReads, countReads);
        }
    }
}

// A message counts as a request when it opens with an upper-case method and a space, or when it is
// so short that it is itself the start of a method: "PO" may still become POST, but "POL" can't
// become any. "GETS /" and "GET/" lack the space right after the method. In UTF-16 the 'G' is
// followed by a zero byte, so commands sent that way don't match.
const OpeningCase kOpeningCases[] = {
    {"Get", "GET / HTTP/1.1\r\nHost: 127.0.0.1:3581\r\n\r\n", true},
    {"PostHeadersOnly", "POST /x HTTP/1.1\r\nContent-Length: 22\r\n\r\n", true},
    {"PostWithUtf16Body", "POST / HTTP/1.1\r\n\r\n" + Utf16(u"jumpto#client://loadgame|x"), true},
    {"Put", "PUT /a HTTP/1.1\r\n", true},
    {"Head", "HEAD / HTTP/1.0\r\n", true},
    {"Options", "OPTIONS * HTTP/1.1\r\n", true},
    {"Delete", "DELETE /a HTTP/1.1\r\n", true},
    {"Patch", "PATCH /a HTTP/1.1\r\n", true},
    {"Connect", "CONNECT 127.0.0.1:3581 HTTP/1.1\r\n", true},
    {"Trace", "TRACE / HTTP/1.1\r\n", true},
    {"MethodAndSpaceOnly", "GET ", true},
    {"MethodWithoutSpaceYet", "POST", true},
    {"TwoBytesOfAMethod", "PO", true},
    {"ThreeBytesOfAMethod", "OPT", true},
    {"OneByteOfAMethod", "D", true},
    {"LowerCaseMethodIsNoRequestLine", "get / HTTP/1.1\r\n", false},
    {"MethodAsUtf16", Utf16(u"GET / HTTP/1.1"), false},
    {"MethodWithoutSpace", "GET/ HTTP/1.1", false},
    {"LongerToken", "GETS / HTTP/1.1", false},
    {"PrefixThenOtherBytes", "POL", false},
    {"Policy", "<policy-file-request/>\0"s, false},
    {"CheckAsUtf16", Utf16(u"check"), false},
    {"JumptoAsUtf16", Utf16(u"jumpto#client://loadgame|http://g.test/"), false},
    {"ShowTipAsUtf16", Utf16(u"showTip#t#x#1"), false},
    {"OneOtherByte", "c", false},
};

INSTANTIATE_TEST_SUITE_P(Openings, OpeningMessageTest, testing::ValuesIn(kOpeningCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ViewCase
{
    const char* name;
    std::string message;
    std::u16string policyView;
    // Without a value when the message is a single byte, which makes no whole code unit; an empty
    // message gives an empty view instead.
    std::optional<std::u16string> commandView;

    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

class MessageViewTest : public testing::TestWithParam<ViewCase>
{
};

// Both views are taken from the same bytes, whatever the message is meant to be, so each row shows
// how one reading looks when the other is the intended one.
TEST_P(MessageViewTest, DecodesBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(PolicyView(c.message), c.policyView);
    EXPECT_EQ(CommandView(c.message), c.commandView);
}

// The policy view trims control characters and spaces at both ends but keeps them inside: 61 00 62
// 00 loses its last NUL and stays 'a', NUL, 'b'. The command view trims nothing and takes the
// second byte as the high one, so "ab" (61 62) is U+6261. In HighByteSecond the leading 01 is
// trimmed from the policy view and 80 decodes to U+20AC, while the command view joins both into
// U+8001.
const ViewCase kViewCases[] = {
    {"Empty", "", u"", u""},
    {"OneByte", "a", u"a", std::nullopt},
    {"TwoBytes", "ab", u"ab", u"\u6261"},
    {"OddLastByteIgnored", "abc", u"abc", u"\u6261"},
    {"HighByteSecond", "\x01\x80", u"\u20AC", u"\u8001"},
    {"TrimsBothEndsOnly", " \x01 a b\x20\0"s, u"a b", u"\u0120\u6120\u6220\u0020"},
    {"GbkDecoded", "\xC4\xE3\xBA\xC3", u"你好", u"\uE3C4\uC3BA"},
    {"Utf16KeepsNulsInPolicyView", Utf16(u"ab"), u"a\0b"s, u"ab"},
};

INSTANTIATE_TEST_SUITE_P(Views, MessageViewTest, testing::ValuesIn(kViewCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
