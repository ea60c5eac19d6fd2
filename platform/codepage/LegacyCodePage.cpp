/*
 * Converts between UTF-16 and GBK through ICU, and finds the last backslash in GBK bytes. ToLegacy
 * and FromLegacy borrow the calling thread's converter, give ICU a buffer for the worst case and
 * cut it to the length ICU reports; when ICU fails, they throw a runtime_error. LastBackslash
 * needs no converter and walks the bytes itself.
 */
#include "LegacyCodePage.h"

#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace codepage {
namespace {

struct ConverterCloser
{
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Writes one '?' for every character the code page cannot hold. ICU's own substitution skips
// default-ignorable characters (a soft hyphen, say), which would shift every later position.
void SubstituteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                            UChar32, UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *status = U_ZERO_ERROR;
    // The status came in holding the error; had it not been cleared, this write would do nothing
    // and the conversion would fail.
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// ICU converters are not thread-safe; the loopback servers convert on their own threads.
UConverter* ThreadConverter()
{
    // Opened at a thread's first call and closed when the thread ends, so callers must not close
    // the pointer or pass it to another thread. If opening throws, the next call tries again.
    thread_local Converter converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        Converter c(ucnv_open("windows-936", &status));
        if (U_FAILURE(status))
            throw std::runtime_error("the GBK converter is not available");
        ucnv_setFromUCallBack(c.get(), SubstituteQuestionMark, nullptr, nullptr, nullptr, &status);
        return c;
    }();
    ucnv_reset(converter.get());
    return converter.get();
}

bool IsLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

std::string ToLegacy(std::u16string_view text)
{
    if (text.empty())
        return {};
    UConverter* cnv = ThreadConverter();
    // A UTF-16 unit gives at most two GBK bytes; the two more leave room for ICU's terminator.
    std::string out(text.size() * 2 + 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    auto length = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("GBK encoding failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string FromLegacy(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    UConverter* cnv = ThreadConverter();
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    auto length = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("GBK decoding failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::size_t LastBackslash(std::string_view bytes)
{
    // The walk starts at the front, since a 0x5C byte alone does not show whether it is a second
    // byte. In 61 5C 81 5C 62 the pair 81 5C is skipped, so the result is 2, not 4.
    std::size_t found = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b) && i + 1 < bytes.size())
            ++i;
        else if (b == '\\')
            found = i + 1;
    }
    return found;
}

} // namespace codepage
