/*
 * Checks the two questions asked when the engine's HTTP cache is cleared: whether a file name
 * belongs to a cache entry, and whether a file listed before the clearing is still there. Both are
 * answered from plain names and lists, so no cache folder is needed.
 */
#include "platform/browser/HttpCacheFiles.h"

#include <gtest/gtest.h>

namespace {

struct CacheFileCase
{
    const char* name;
    const char* fileName;
    bool entry;
};

// Names as the engine's disk cache writes them (a cache folder seen before and after clearing).
TEST(HttpCacheFiles, EntryFilesAreTheKeyedStreams)
{
    // An entry name is exactly 16 lower-case hex digits, an underscore, and then 0, 1 or s. The
    // short and long keys have 15 and 17 digits to test both sides of that length.
    const CacheFileCase cases[] = {
        {"Stream0", "bc16ef560f98aa19_0", true},      {"Stream1", "387d7ce8e89142df_1", true},
        {"SparseStream", "96a382db838dbc9c_s", true}, {"Index", "index", false},
        {"RealIndex", "the-real-index", false},       {"UpperCaseKey", "BC16EF560F98AA19_0", false},
        {"ShortKey", "bc16ef560f98aa1_0", false},     {"LongKey", "bc16ef560f98aa199_0", false},
        {"OtherStream", "bc16ef560f98aa19_2", false}, {"NoUnderscore", "bc16ef560f98aa19x0", false},
        {"NotHex", "bc16ef560f98aa1g_0", false},      {"Empty", "", false},
    };
    for (const CacheFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser::IsHttpCacheEntryFile(c.fileName), c.entry);
    }
}

struct StillThereCase
{
    const char* name;
    std::vector<browser::HttpCacheFile> now;
    bool stillThere;
};

TEST(HttpCacheFiles, AClearingIsDoneOnceNoFileSeenBeforeIsLeft)
{
    // A file is the same one only if both path and number match. The path ending in
    // aaaaaaaaaaaaaaaa_0 with 40 instead of 11 is therefore a new file, and the old one counts as
    // gone.
    const std::vector<browser::HttpCacheFile> before = {{"/c/aaaaaaaaaaaaaaaa_0", 11},
                                                        {"/c/bbbbbbbbbbbbbbbb_0", 12}};
    const StillThereCase cases[] = {
        {"Untouched", before, true},
        {"OneLeft", {{"/c/bbbbbbbbbbbbbbbb_0", 12}}, true},
        {"AllGone", {}, false},
        {"WrittenAnewUnderTheSameName", {{"/c/aaaaaaaaaaaaaaaa_0", 40}}, false},
        {"OnlyNewEntries", {{"/c/cccccccccccccccc_0", 13}}, false},
    };
    for (const StillThereCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser::AnyStillThere(before, c.now), c.stillThere);
    }
    EXPECT_FALSE(browser::AnyStillThere({}, before)) << "an empty cache is cleared at once";
}

} // namespace
