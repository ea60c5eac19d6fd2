// The real program started the ways a hostile environment would start it: the engine's sandbox
// switched off, its debugging endpoint asked for, the program in a folder other users can
// write, its first port held by someone else. Each run has a home of its own and the session's
// display.
#include "localserver/ServerLifecycle.h"
#include "platform/browser/EngineEnvironment.h"
#include "platform/codepage/Utf8.h"
#include "support/ChildProcess.h"
#include "support/Loopback.h"
#include "support/TempDir.h"
#include "support/Utf16Le.h"
#include "support/Wait.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint16_t kLauncherPort = KORVALIN_LAUNCHER_PORT;

// How often a text occurs in another.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The port of the resource host the program was built for, where it asks for the portal.
std::uint16_t ResourcePort()
{
    const std::string host = KORVALIN_RESOURCE_HOST;
    const auto colon = host.rfind(':');
    return colon == std::string::npos ? 80 : std::uint16_t(std::stoi(host.substr(colon + 1)));
}

// A listening socket on 127.0.0.1 at the port, in this process or, as another user, in a child.
class Listener
{
public:
    Listener(std::uint16_t port, std::optional<uid_t> user)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = user ? ::fork() : 0;
        if (m_child < 0)
            return;
        if (user && m_child > 0) {
            ::close(ready[1]);
            char byte = 0;
            m_listening = ::read(ready[0], &byte, 1) == 1 && byte == 1;
            ::close(ready[0]);
            return;
        }
        // Here: this process, or the child, where only calls that are safe after a fork follow.
        if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0))
            ::_exit(2);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Over the connections earlier tests left waiting out TIME_WAIT; not over a listener.
        const int reuse = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool listening =
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 8) == 0;
        if (!user) {
            ::close(ready[0]);
            ::close(ready[1]);
            m_listening = listening;
            return;
        }
        const char byte = listening ? 1 : 0;
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        ::pause(); // until the test ends the child
        ::_exit(0);
    }
    ~Listener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Listening() const { return m_listening; }
    // Waits for a client to connect, for up to timeout (only for a listener of this process).
    bool Accepts(std::chrono::milliseconds timeout)
    {
        pollfd readable{m_fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    pid_t m_child = -1;
    int m_fd = -1;
    bool m_listening = false;
};

class GuardedStart : public testing::Test
{
protected:
    GuardedStart()
    {
        fs::create_directories(m_home.path() / "Desktop");
        m_environment.Set("HOME", m_home.path().string());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "QTWEBENGINE_REMOTE_DEBUGGING", "QTWEBENGINE_CHROMIUM_FLAGS"})
            m_environment.Unset(name);
        m_environment.Set("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        // As root the program runs only with the switch; the tests that do not ask for it set
        // it as the session does.
        m_environment.Set(browser::kDisableSandboxVariable, "1");
    }

    // Starts the program and waits until its launcher's service listens, on the first port or
    // above it; false when it does not within the time.
    bool Run(const fs::path& program = KORVALIN_BINARY_DIR "/bin/korvalin")
    {
        m_program = std::make_unique<testkit::ChildProcess>(
            std::vector<std::string>{program.string()}, m_environment, Log());
        return m_program->Started() && WaitFor([&] { return LauncherPort().has_value(); }, 60s);
    }

    std::optional<std::uint16_t> LauncherPort() const
    {
        for (auto port : testkit::ListeningPorts(m_program->Pid()))
            if (port >= kLauncherPort && port < kLauncherPort + 16)
                return port;
        return std::nullopt;
    }

    fs::path Log() const { return m_home.path() / "program.log"; }
    std::string Output() const { return ReadFile(Log()); }

    std::vector<fs::path> Launchers() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_home.path() / "Desktop"))
            files.push_back(entry.path().filename());
        return files;
    }

    TempDir m_home;
    testkit::Environment m_environment;
    std::unique_ptr<testkit::ChildProcess> m_program;
};

// Qt's own switch turns the engine's sandbox off, as root or not: the program runs and says so
// once.
TEST_F(GuardedStart, WithTheSandboxSwitchItRunsAndSaysSoOnce)
{
    ASSERT_TRUE(Run()) << Output();
    EXPECT_EQ(Count(Output(), browser::SandboxOffLine()), 1u) << Output();
}

// The engine's debugging variable and switches, given as a player's environment could: no
// debugging endpoint opens, while the engine runs far enough to ask for the portal.
TEST_F(GuardedStart, TheDebuggingVariableAndSwitchesOpenNoPort)
{
    constexpr std::uint16_t kVariablePort = 9229, kSwitchPort = 9230;
    Listener resourceHost(ResourcePort(), std::nullopt);
    ASSERT_TRUE(resourceHost.Listening()) << "the resource host's port is taken";
    m_environment.Set("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(kVariablePort));
    m_environment.Set("QTWEBENGINE_CHROMIUM_FLAGS",
                      "--disable-gpu --remote-debugging-port=" + std::to_string(kSwitchPort) +
                          " --remote-debugging-address=127.0.0.1");
    ASSERT_TRUE(Run()) << Output();
    // The engine asks for the portal only once its network service runs, well after its
    // debugging endpoint would have opened.
    ASSERT_TRUE(resourceHost.Accepts(60s)) << "the program never asked for the portal";
    EXPECT_FALSE(testkit::SomeoneListensOn(kVariablePort));
    EXPECT_FALSE(testkit::SomeoneListensOn(kSwitchPort));
    EXPECT_EQ(testkit::ListeningPorts(m_program->Pid()), std::set{*LauncherPort()});
    const auto output = Output();
    EXPECT_EQ(Count(output, "Remote debugging ignored："), 1u) << output;
    EXPECT_EQ(Count(output, "Remote debugging server started"), 0u) << output;
    EXPECT_EQ(Count(output, "DevTools listening"), 0u) << output;
}

// A copy of the program in a folder every user may write (as a download to /tmp would be): no
// launcher to it lands on the desktop, and one line says why. The same copy in a folder of the
// user's own makes its launcher.
TEST_F(GuardedStart, AProgramInAFolderOthersCanWriteGetsNoDesktopLauncher)
{
    TempDir own(KORVALIN_BINARY_DIR);
    const auto shared = own.path() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::copy_file(KORVALIN_BINARY_DIR "/bin/korvalin", shared / "korvalin");
    fs::copy_file(KORVALIN_BINARY_DIR "/bin/korvalin", own.path() / "korvalin");

    ASSERT_TRUE(Run(shared / "korvalin")) << Output();
    const std::string line =
        codepage::ToUtf8(u"Desktop shortcut not made：other users can change ") + shared.string();
    EXPECT_EQ(Count(Output(), line + "\n"), 1u) << Output();
    EXPECT_TRUE(Launchers().empty());
    m_program->Stop();

    ASSERT_TRUE(Run(own.path() / "korvalin")) << Output();
    EXPECT_TRUE(WaitFor([&] { return Launchers() == std::vector<fs::path>{"korvalin.desktop"}; }));
}

struct SquatCase
{
    const char* name;
    std::optional<uid_t> user; // the squatter's, when it is not the test's own
};

// The launcher's first port held by another program: the program says so, names the other user
// where there is one, and serves on the next port.
TEST_F(GuardedStart, ASquattedFirstPortIsSaid)
{
    const SquatCase cases[] = {{"OwnUser", std::nullopt}, {"AnotherUser", 65534}};
    for (const SquatCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.user && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        Listener squatter(kLauncherPort, c.user);
        ASSERT_TRUE(squatter.Listening());
        ASSERT_TRUE(Run()) << Output();
        EXPECT_EQ(LauncherPort(), kLauncherPort + 1);
        const auto line = localserver::PortTakenLine(
            kLauncherPort, c.user ? std::optional<std::uint32_t>(*c.user) : std::nullopt,
            kLauncherPort + 1);
        EXPECT_EQ(Count(Output(), codepage::ToUtf8(line) + "\n"), 1u) << Output();
        testkit::LoopbackClient client;
        ASSERT_TRUE(client.Connect(kLauncherPort + 1));
        ASSERT_TRUE(client.Send(Utf16Le(u"check")));
        EXPECT_EQ(client.ReadAtLeast(7, 10s).bytes, "count:1");
        m_program->Stop();
        fs::remove(Log());
    }
}

} // namespace
