#pragma once

#include <string>
#include <string_view>

// The text as UTF-16 little-endian bytes, the form the loopback commands take on the wire.
std::string Utf16Le(std::u16string_view text);
// The same for text of 8-bit characters, each widened to one code unit.
std::string Utf16Le(std::string_view latin1);
