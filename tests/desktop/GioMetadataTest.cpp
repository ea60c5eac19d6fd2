#include "platform/desktop/GioMetadata.h"

#include "platform/desktop/DesktopIconSources.h"
#include "support/PrivateHome.h"
#include "support/PrivateSessionBus.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// The positions the GIO-based desktops keep as GIO metadata, read by the GIO library in the
// program's own process, on a session bus with GIO's metadata service and a home of the test's
// own. GLib keeps the first home it sees for the whole process, so every test here shares one.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 20s;
// The read's own deadline is short; it must be kept well within this.
constexpr auto kFarBeyondTheDeadline = 2s;
const desktop::DesktopLayout kLayout{{{0, 0, 1920, 1080}}, {0, 0, 1920, 1052}};

// Runs a shell command; its exit code.
int RunShell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Empty files, made without a process per file.
void MakeFiles(const fs::path& folder, const std::vector<std::string>& names)
{
    for (const auto& name : names)
        ::close(::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

class GioMetadataTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<PrivateHome>();
        const auto runtime = s_home->Root() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        s_home->Environment().Set("XDG_RUNTIME_DIR", runtime.string());
        // The metadata service the bus starts works in this home too.
        s_bus = std::make_unique<PrivateSessionBus>();
        s_home->Environment().Set("DBUS_SESSION_BUS_ADDRESS", s_bus->Address());
    }
    static void TearDownTestSuite()
    {
        s_bus.reset();
        s_home.reset();
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_bus->Address().empty()) << "no dbus-daemon";
        m_folder =
            s_home->Desktop() / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
    }

    // Stores a position as a GIO-based desktop does, through GIO's metadata service.
    void SetPosition(const fs::path& file, const char* attribute, const std::string& value)
    {
        ASSERT_EQ(RunShell("gio set " + Quoted(file) + " " + attribute + " " + value), 0)
            << "GIO keeps no metadata here";
    }

    std::vector<desktop::DesktopIcon> IconsReadBy(Clock::time_point deadline)
    {
        desktop::GioMetadataRead read(m_folder);
        desktop::GioMetadataSource source([&] { return read.Take(deadline); });
        return source.Icons(kLayout);
    }

    static inline std::unique_ptr<PrivateHome> s_home;
    static inline std::unique_ptr<PrivateSessionBus> s_bus;
    fs::path m_folder;
};

TEST_F(GioMetadataTest, ReadsThePositionsEachDesktopStored)
{
    MakeFiles(m_folder, {"caja file", "nautilus 文件", "nemo file", "plain"});
    SetPosition(m_folder / "caja file", "metadata::caja-icon-position", "10,20");
    SetPosition(m_folder / "nautilus 文件", "metadata::nautilus-icon-position", "300,40");
    SetPosition(m_folder / "nemo file", "metadata::nemo-icon-position", "50,60");
    SetPosition(m_folder / "nemo file", "metadata::monitor", "0");
    EXPECT_EQ(IconsReadBy(Clock::now() + kPatience),
              (std::vector<desktop::DesktopIcon>{
                  {u"caja file", 10, 20}, {u"nautilus 文件", 300, 40}, {u"nemo file", 50, 60}}));
}

// Far more names than an argument list holds: every file is read all the same.
TEST_F(GioMetadataTest, LongNamesOfAFullFolderLoseNoPosition)
{
    std::vector<std::string> names;
    std::size_t bytes = 0;
    for (int i = 0; bytes < 2'300'000; ++i) {
        auto name = std::to_string(i) + std::string(240, 'n');
        bytes += (m_folder / name).string().size() + 1;
        names.push_back(std::move(name));
    }
    MakeFiles(m_folder, names);
    const auto first = *std::min_element(names.begin(), names.end());
    const auto last = *std::max_element(names.begin(), names.end());
    SetPosition(m_folder / first, "metadata::caja-icon-position", "10,20");
    SetPosition(m_folder / last, "metadata::caja-icon-position", "30,40");
    const std::u16string firstLabel(first.begin(), first.end()),
        lastLabel(last.begin(), last.end());
    EXPECT_EQ(IconsReadBy(Clock::now() + kPatience),
              (std::vector<desktop::DesktopIcon>{{firstLabel, 10, 20}, {lastLabel, 30, 40}}));
}

TEST_F(GioMetadataTest, ALargeFolderIsLeftAtTheDeadline)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20'000; ++i)
        names.push_back("file " + std::to_string(i));
    MakeFiles(m_folder, names);
    SetPosition(m_folder / "file 777", "metadata::caja-icon-position", "10,20");
    for (const auto budget : {0ms, 20ms}) {
        SCOPED_TRACE(budget.count());
        const auto start = Clock::now();
        desktop::GioMetadataRead read(m_folder);
        const auto files = read.Take(start + budget);
        EXPECT_LT(Clock::now() - start, kFarBeyondTheDeadline);
        EXPECT_LE(files.size(), names.size());
    }
    // Given the time, the same folder is read whole.
    desktop::GioMetadataRead read(m_folder);
    EXPECT_EQ(read.Take(Clock::now() + kPatience).size(), names.size());
}

TEST_F(GioMetadataTest, AFolderThatIsNotThereGivesNothing)
{
    desktop::GioMetadataRead read(m_folder / "missing");
    EXPECT_TRUE(read.Take(Clock::now() + kPatience).empty());
}

} // namespace
