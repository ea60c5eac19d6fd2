// The wait for the engine to let go of its cookie store at the end: a descriptor of the process
// on the store, by whatever name, holds the wait until it is closed or the bound passes.
#include "platform/browser/HeldFile.h"

#include "support/CaseName.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct HoldCase
{
    const char* name;
    // What the process holds open, below the folder that holds "Cookies" (and a link to it).
    const char* held; // nullptr: nothing
    bool holdsTheStore;
};

void PrintTo(const HoldCase& hold, std::ostream* out)
{
    *out << hold.name;
}

class HeldFile : public ::testing::TestWithParam<HoldCase>
{
protected:
    void SetUp() override
    {
        std::ofstream(Store()) << "store";
        std::ofstream(m_dir.path() / "Cookies-journal") << "journal";
        fs::create_symlink(Store(), m_dir.path() / "link-to-store");
        fs::create_hard_link(Store(), m_dir.path() / "second-name");
    }
    fs::path Store() const { return m_dir.path() / "Cookies"; }
    int Open(const char* name) const
    {
        return ::open((m_dir.path() / name).c_str(), O_RDWR | O_CLOEXEC);
    }

    TempDir m_dir;
};

TEST_P(HeldFile, IsSeenOnlyWhileADescriptorRefersToIt)
{
    const HoldCase& hold = GetParam();
    const int fd = hold.held ? Open(hold.held) : -1;
    ASSERT_TRUE(!hold.held || fd >= 0);
    EXPECT_EQ(browser::HeldOpenHere(Store().string()), hold.holdsTheStore);
    EXPECT_EQ(browser::WaitUntilLetGo(Store().string(), 50ms), !hold.holdsTheStore);
    if (fd >= 0)
        ::close(fd);
    EXPECT_FALSE(browser::HeldOpenHere(Store().string()));
    EXPECT_TRUE(browser::WaitUntilLetGo(Store().string(), 0ms));
}

const HoldCase kHolds[] = {
    {"Nothing", nullptr, false},
    {"TheStore", "Cookies", true},
    {"TheStoreThroughALink", "link-to-store", true},
    {"TheStoreByASecondName", "second-name", true},
    {"ItsJournalOnly", "Cookies-journal", false},
};

INSTANTIATE_TEST_SUITE_P(Holds, HeldFile, ::testing::ValuesIn(kHolds), CaseName());

// The wait ends once another thread has closed the store, not before.
TEST(HeldFileWait, EndsWhenAnotherThreadClosesTheStore)
{
    TempDir dir;
    const fs::path store = dir.path() / "Cookies";
    std::ofstream(store) << "store";
    const int fd = ::open(store.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<bool> closed{false};
    std::thread writer([&] {
        std::this_thread::sleep_for(200ms);
        closed = true;
        ::close(fd);
    });
    const bool letGo = browser::WaitUntilLetGo(store.string(), 60s);
    const bool closedBefore = closed;
    writer.join();
    EXPECT_TRUE(letGo);
    EXPECT_TRUE(closedBefore) << "the wait ended while the store was still open";
}

TEST(HeldFileWait, AStoreThatIsNotThereIsLetGo)
{
    TempDir dir;
    EXPECT_FALSE(browser::HeldOpenHere((dir.path() / "Cookies").string()));
    EXPECT_TRUE(browser::WaitUntilLetGo((dir.path() / "Cookies").string(), 0ms));
}

} // namespace
