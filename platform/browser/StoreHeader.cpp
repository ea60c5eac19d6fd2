#include "StoreHeader.h"

#include <utility>

namespace browser {
namespace {

constexpr std::string_view kSignature{"SQLite format 3\0", 16};

std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

StoreHeaderVerdict Damaged(std::string reason)
{
    return {StoreHeaderVerdict::Kind::Damaged, std::move(reason)};
}

} // namespace

StoreHeaderVerdict JudgeStoreHeader(std::string_view header, std::uint64_t fileSize)
{
    if (fileSize == 0)
        return {StoreHeaderVerdict::Kind::Empty, {}};
    if (fileSize < kStoreHeaderSize || header.size() < kStoreHeaderSize)
        return Damaged("shorter than a database header");
    if (header.substr(0, kSignature.size()) != kSignature)
        return Damaged("not an SQLite database");
    // Bytes 16-17: the page size, a power of two from 512 to 32768, or 1 for 65536.
    std::uint32_t pageSize = BigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return Damaged("no valid page size");
    if (fileSize % pageSize != 0)
        return Damaged("cut off inside a page");
    // Bytes 28-31 count the pages; the count holds when the change counter (24-27) equals the
    // version it is valid for (92-95), as every SQLite since 3.7.0 writes it.
    const std::uint32_t pages = BigEndian(header, 28, 4);
    const bool countHolds = pages != 0 && BigEndian(header, 24, 4) == BigEndian(header, 92, 4);
    if (countHolds && std::uint64_t{pages} * pageSize > fileSize)
        return Damaged("cut off: " + std::to_string(fileSize / pageSize) + " of " +
                       std::to_string(pages) + " pages");
    return {StoreHeaderVerdict::Kind::Sound, {}};
}

} // namespace browser
