/*
 * Splits each 16-bit unit into two bytes, low one first, whatever the host's byte order.
 */
#include "Utf16Le.h"

std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16Le(std::string_view latin1)
{
    std::u16string text;
    // Without the unsigned char step, 0xE9 could sign-extend to 0xFFE9.
    for (char c : latin1)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return Utf16Le(text);
}
