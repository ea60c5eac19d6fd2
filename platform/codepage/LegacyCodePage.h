#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The system's legacy 8-bit code page. The program's texts are written for simplified-Chinese
// systems, so it is GBK (Windows code page 936) everywhere: addresses are judged, shortcut names
// are formed and every loopback reply is encoded in it.
namespace codepage {

// UTF-16 to GBK. Each character that GBK cannot hold (an unpaired surrogate included) becomes
// one '?'.
std::string ToLegacy(std::u16string_view text);

// GBK to UTF-16. A byte sequence that is not GBK becomes U+FFFD.
std::u16string FromLegacy(std::string_view bytes);

// Position, counted from 1, of the last '\' that is a character of its own: a '\' byte that is
// the second byte of a double-byte character does not count. 0 when there is none.
std::size_t LastBackslash(std::string_view bytes);

} // namespace codepage
