/*
 * Turns the bytes of one message into an Effects value without touching a socket or a window.
 * HandleMessage tests the bytes in a fixed order: an HTTP request line on a connection's first
 * message, then the policy request read in the legacy code page, then a command read as UTF-16.
 * SplitFields cuts a command into fields and field 0 picks the handler. The handlers fill the same
 * Effects as they read on, so a failure keeps what was gathered before it. No state is kept
 * between calls.
 */
#include "CommandProtocol.h"

#include "localserver/FieldList.h"
#include "platform/codepage/LegacyCodePage.h"

#include <algorithm>
#include <cstdint>

namespace localserver {
namespace {

// The reply is sent byte for byte, so an edit that changes its length stops the build here.
static_assert(kPolicyReply.size() == 112);

constexpr std::u16string_view kCheck = u"check";
constexpr std::u16string_view kJumpTo = u"jumpto";
constexpr std::u16string_view kShowTip = u"showTip";

// The error texts of the class library the program was first built on, so that its
// connection-error debug lines read as they always have.
constexpr std::u16string_view kNoCodeUnitError =
    u"No mapping for the Unicode character exists in the target multi-byte code page";
constexpr std::u16string_view kHttpRequestError = u"An HTTP request is not a command";

// The request lines' starts that a connection may not open with. Method names are
// case-sensitive; browsers send them in capitals.
constexpr std::string_view kHttpRequestStarts[] = {
    "GET ", "HEAD ", "POST ", "PUT ", "DELETE ", "OPTIONS ", "PATCH ", "CONNECT ", "TRACE "};

std::u16string IndexError(std::size_t index)
{
    auto digits = std::to_string(index);
    return u"List index out of bounds (" + std::u16string(digits.begin(), digits.end()) + u")";
}

std::u16string IntegerError(std::u16string_view text)
{
    return u"'" + std::u16string(text) + u"' is not a valid integer value";
}

bool IsTrimmed(char16_t c)
{
    return c <= 0x20;
}

std::optional<BalloonFlags> FlagsForNumber(std::int32_t number)
{
    // No value is not the same as bfNone: 0 gives ShowTip a step that sets bfNone, while 4 or -1
    // gives it no step to add.
    switch (number) {
    case 0:
        return BalloonFlags::bfNone;
    case 1:
        return BalloonFlags::bfInfo;
    case 2:
        return BalloonFlags::bfWarning;
    case 3:
        return BalloonFlags::bfError;
    default:
        return std::nullopt;
    }
}

// The field at `index`, or the failure that its absence is.
const std::u16string* Field(const std::vector<std::u16string>& fields, std::size_t index,
                            Effects& effects)
{
    if (index < fields.size())
        return &fields[index];
    // The message names the index asked for: a bare "jumpto" has only field 0, so asking for field
    // 1 fails with "List index out of bounds (1)".
    effects.failure = IndexError(index);
    return nullptr;
}

void JumpTo(const std::vector<std::u16string>& fields, Effects& effects)
{
    const auto* address = Field(fields, 1, effects);
    if (!address)
        return;
    // substr throws when its start lies past the end, so the start is capped at the length: an
    // address of 10 units becomes empty, one of 25 units keeps its last 7.
    effects.navigate = address->substr(std::min(kJumpSkippedUnits, address->size()));
}

void ShowTip(const std::vector<std::u16string>& fields, Effects& effects)
{
    const auto* title = Field(fields, 1, effects);
    if (!title)
        return;
    effects.balloon.emplace_back(SetBalloonTitle{*title});
    const auto* text = Field(fields, 2, effects);
    if (!text)
        return;
    effects.balloon.emplace_back(SetBalloonHint{*text});
    const auto* icon = Field(fields, 3, effects);
    if (!icon)
        return;
    const auto number = ParseInteger(*icon);
    if (!number) {
        // An icon such as "abc" ends here with the title and hint steps in the list but no
        // ShowBalloonHint.
        effects.failure = IntegerError(*icon);
        return;
    }
    if (const auto flags = FlagsForNumber(*number))
        effects.balloon.emplace_back(SetBalloonFlags{*flags});
    effects.balloon.emplace_back(ShowBalloonHint{});
}

std::string Echo(std::u16string_view view)
{
    // The prefix is legacy bytes and the view is UTF-16, so both are joined as UTF-16 and
    // converted back once.
    auto text = codepage::FromLegacy(kEchoPrefix);
    text += view;
    return codepage::ToLegacy(text);
}

} // namespace

std::u16string PolicyView(std::string_view message)
{
    const auto text = codepage::FromLegacy(message);
    std::u16string_view view = text;
    while (!view.empty() && IsTrimmed(view.front()))
        view.remove_prefix(1);
    while (!view.empty() && IsTrimmed(view.back()))
        view.remove_suffix(1);
    return std::u16string(view);
}

std::optional<std::u16string> CommandView(std::string_view message)
{
    // Only size 1 is refused: an empty message gives an empty view, and three bytes give one code
    // unit.
    if (message.size() == 1)
        return std::nullopt;
    std::u16string view(message.size() / 2, u'\0');
    for (std::size_t i = 0; i < view.size(); ++i) {
        // Without the unsigned casts a byte from 0x80 up could turn negative where char is signed
        // and set bits in the other half. The bytes 0x63 0x00 give 0x0063, 'c'.
        const auto low = static_cast<unsigned char>(message[2 * i]);
        const auto high = static_cast<unsigned char>(message[2 * i + 1]);
        view[i] = static_cast<char16_t>(low | high << 8);
    }
    return view;
}

bool IsHttpRequestStart(std::string_view message)
{
    // Each start begins with the empty text, so without this test an empty message would match the
    // second comparison below.
    if (message.empty())
        return false;
    return std::any_of(std::begin(kHttpRequestStarts), std::end(kHttpRequestStarts),
                       [message](std::string_view start) {
                           return message.starts_with(start) || start.starts_with(message);
                       });
}

Effects HandleMessage(ServerRole role, std::string_view message,
                      const std::function<int()>& connectionCount, bool opensConnection)
{
    Effects effects;
    if (opensConnection && IsHttpRequestStart(message)) {
        effects.failure = kHttpRequestError;
        return effects;
    }
    // The trimmed text serves this comparison alone; CommandView starts again from the raw bytes,
    // because trimming could shift their pairing.
    if (PolicyView(message) == kPolicyRequest) {
        effects.reply = kPolicyReply;
        effects.closeAfterReply = true;
        return effects;
    }
    const auto view = CommandView(message);
    if (!view) {
        effects.failure = kNoCodeUnitError;
        return effects;
    }
    const auto fields = SplitFields(*view);
    // Even the command word can be missing: an empty message, one of blanks only or one that
    // starts with U+0000 has no fields and fails with index 0.
    const auto* word = Field(fields, 0, effects);
    if (!word)
        return effects;

    // The role is part of the later tests, so "showTip" sent to the launcher is echoed like an
    // unknown word. Case counts: "Check" is echoed too.
    if (*word == kCheck) {
        effects.reply = std::string(kCountPrefix) + std::to_string(connectionCount());
    } else if (role == ServerRole::Launcher && *word == kJumpTo) {
        JumpTo(fields, effects);
    } else if (role == ServerRole::GameWindow && *word == kShowTip) {
        ShowTip(fields, effects);
    } else {
        effects.reply = Echo(*view);
    }
    return effects;
}

} // namespace localserver
