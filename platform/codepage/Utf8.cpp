/*
 * Converts between UTF-8 and UTF-16 through ICU in one pass; unlike the GBK conversions, a failure
 * gives an empty string, not an exception.
 */
#include "platform/codepage/Utf8.h"

#include <unicode/ustring.h>

namespace codepage {

std::string ToUtf8(std::u16string_view text)
{
    // A unit takes at most three bytes, and a surrogate pair four for its two. ICU counts a full
    // buffer without a terminator as a success.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::u16string FromUtf8(std::string_view bytes)
{
    // A byte gives at most one unit: a four-byte sequence makes two.
    std::u16string out(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

} // namespace codepage
