#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace browser {

// What the first bytes of an SQLite database file and its size say about it.
struct StoreHeaderVerdict
{
    enum class Kind
    {
        Empty, // no byte yet: SQLite makes a new database in it
        Sound, // the header is whole and the file holds every page it counts
        Damaged,
    };
    Kind kind;
    std::string reason; // why it is damaged, in a few words; empty otherwise
};

// The size of the header that JudgeStoreHeader reads.
inline constexpr std::size_t kStoreHeaderSize = 100;

// Judges the file from its first kStoreHeaderSize bytes (fewer when the file is shorter) and its
// size in bytes. Damaged: shorter than a header, no SQLite signature, a page size SQLite never
// writes, a size that is not a whole number of pages, or fewer pages than the header counts.
StoreHeaderVerdict JudgeStoreHeader(std::string_view header, std::uint64_t fileSize);

} // namespace browser
