#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a command's text is cut into fields, and how a field is read as a number. Both follow the
// class library the clients of the loopback servers were written against: the fields of a
// '#'-delimited string list (quote '"', blanks also separate) and its string-to-integer rule.
namespace localserver {

// Splits a command view into fields; field 0 is the command word.
// - The text ends at its first U+0000. A blank is any code unit from U+0001 to U+0020.
// - Blanks before and after a field are skipped; between two fields they separate as '#' does.
// - A field that starts with '"' runs to the next lone '"' (a doubled '"' stands for one); without
//   a closing quote it runs to the end of the text. Text right after the closing quote starts the
//   next field.
// - Any other field runs up to the first blank or '#'; a '#' straight after another gives an
//   empty field, and a '#' that is the very last code unit gives one empty last field.
std::vector<std::u16string> SplitFields(std::u16string_view view);

// Reads an integer: optional leading spaces (U+0020 only), an optional '+' or '-', then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow.
// A decimal value has to lie in the signed 32-bit range. A hexadecimal value has to fit in 32
// unsigned bits and stands for that bit pattern ("$FFFFFFFF" is -1); a '-' before it negates
// the pattern (so "-$FFFFFFFF" is 1). Anything else, the empty text included, is no integer.
std::optional<std::int32_t> ParseInteger(std::u16string_view text);

} // namespace localserver
