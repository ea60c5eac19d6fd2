/*
 * Cuts a command's text into fields and reads a field as a 32-bit integer, each from left to right
 * and without kept state. SplitFields hands a quoted field to ReadQuoted, which moves the shared
 * position past it. ParseInteger strips spaces, sign and hexadecimal prefix in that order before
 * it reads digits. An unclosed quote still gives a field, whereas a malformed number gives no
 * value.
 */
#include "FieldList.h"

#include <algorithm>

namespace localserver {
namespace {

constexpr char16_t kDelimiter = u'#';
constexpr char16_t kQuote = u'"';

bool IsBlank(char16_t c)
{
    return c >= 0x01 && c <= 0x20;
}

// Reads the quoted field that starts at `pos` (on its opening quote) and leaves `pos` after its
// closing quote, or at the end of the text when there is none.
std::u16string ReadQuoted(std::u16string_view text, std::size_t& pos)
{
    std::u16string field;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] != kQuote) {
            field += text[pos++];
            continue;
        }
        if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
            field += kQuote;
            pos += 2;
            continue;
        }
        ++pos;
        break;
    }
    return field;
}

int DigitValue(char16_t c, int base)
{
    // 16 marks a character that is no digit: it is below neither base, so it comes out as -1, as
    // does 'a' (10) in base 10.
    int value = 16;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

// Removes a hexadecimal prefix from the front of `digits`; tells whether there was one.
bool TakeHexPrefix(std::u16string_view& digits)
{
    if (digits.size() >= 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
        digits.remove_prefix(2);
        return true;
    }
    if (!digits.empty() && (digits[0] == u'$' || digits[0] == u'x' || digits[0] == u'X')) {
        digits.remove_prefix(1);
        return true;
    }
    return false;
}

} // namespace

std::vector<std::u16string> SplitFields(std::u16string_view view)
{
    // Without a U+0000 find returns npos, and substr then keeps the whole text.
    const auto text = view.substr(0, view.find(u'\0'));
    std::vector<std::u16string> fields;
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };

    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            fields.push_back(ReadQuoted(text, pos));
        } else {
            const auto start = pos;
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != kDelimiter)
                ++pos;
            fields.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == kDelimiter) {
            // The loop stops at the end of the text, so the empty field after a last '#' is added
            // here: "a#" gives "a" and "". With a blank after the '#' the test fails and "a"
            // stands alone.
            if (pos + 1 == text.size())
                fields.emplace_back();
            ++pos;
            skipBlanks();
        }
    }
    return fields;
}

std::optional<std::int32_t> ParseInteger(std::u16string_view text)
{
    // For an empty text or one of spaces only the search returns npos, which is capped at the
    // length because substr throws beyond it.
    auto digits = text.substr(std::min(text.find_first_not_of(u' '), text.size()));
    bool negative = false;
    if (!digits.empty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits.remove_prefix(1);
    }
    const bool hex = TakeHexPrefix(digits);
    if (digits.empty())
        return std::nullopt;

    const int base = hex ? 16 : 10;
    // A negative decimal may go one further than a positive one, to 2147483648. The check after
    // each digit keeps the value within the limit, so the 64-bit product cannot overflow.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t value = 0;
    for (char16_t c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > limit)
            return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // Unsigned negation is defined for each bit pattern: "-2147483648" arrives as 0x80000000,
    // stays 0x80000000 and is returned as the smallest 32-bit integer.
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

} // namespace localserver
