#pragma once

#include <string>
#include <string_view>

// UTF-8, the encoding of file names and of the desktop's text files, to and from the UTF-16 the
// program's texts use. What cannot be converted becomes U+FFFD.
namespace codepage {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

} // namespace codepage
