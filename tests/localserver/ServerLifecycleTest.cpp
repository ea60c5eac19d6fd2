#include "localserver/ServerLifecycle.h"

#include "platform/codepage/LegacyCodePage.h"
#include "tcp/TcpTestSupport.h"

#include <arpa/inet.h>
#include <cstddef>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <regex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using localserver::BalloonStep;
using localserver::ServerRole;
using tcptest::TestClient;
using tcptest::WaitUntil;

std::string Utf16(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Gbk(std::u16string_view text)
{
    return codepage::ToLegacy(text);
}

// A window's server as the windows wire it: the turn runs the command handler, the events
// write their lines, the window actions are recorded instead of posted.
class ServedWindow : public localserver::WindowActions
{
public:
    explicit ServedWindow(ServerRole role, std::uint16_t firstPort = 0)
        : m_role(role), m_port(firstPort)
    {
        if (role == ServerRole::GameWindow)
            server.SetMaxConnections(1);
        server.OnExecute = [this](tcp::TIdContext& c) {
            localserver::RunTurn(m_role, server, c, *this);
        };
        server.OnConnect = [this](tcp::TIdContext&) {
            if (auto line = localserver::ConnectLine(m_role))
                Debug(*line);
        };
        server.OnDisconnect = [this](tcp::TIdContext&) {
            Debug(localserver::DisconnectLine(m_role));
        };
        server.OnException = [this](tcp::TIdContext&, const std::exception& e) {
            Debug(localserver::ExceptionLine(e));
        };
        server.OnListenException = [this](const std::exception& e) {
            Debug(localserver::ListenExceptionLine(e));
        };
        localserver::WirePeerCheckLines(server, [this](auto line) { Debug(line); });
    }

    // The events write into the members below: the threads end before those go.
    ~ServedWindow() override { server.SetActive(false); }

    // The start's lines go to startLines: tests in parallel processes take the low ports one
    // after the other, and a port another test holds is said.
    bool Start(const char* address = localserver::kBindAddress)
    {
        return localserver::StartServer(
            server, m_port, [this](auto line) { startLines.emplace_back(line); }, address);
    }
    std::uint16_t Port() const { return m_port; }
    std::uint16_t BoundPort() { return server.Bindings()[0].BoundPort(); }

    void PostNavigate(std::u16string address) override
    {
        std::lock_guard lock(m_lock);
        navigations.push_back(std::move(address));
    }
    void PostBalloonStep(BalloonStep step) override
    {
        std::lock_guard lock(m_lock);
        balloon.push_back(std::move(step));
    }
    void Debug(std::u16string_view line)
    {
        std::lock_guard lock(m_lock);
        lines.emplace_back(line);
    }
    // Lines, with the date and time after the prefix's full-width colon cut off.
    std::vector<std::u16string> Prefixes()
    {
        std::lock_guard lock(m_lock);
        std::vector<std::u16string> out;
        for (const auto& line : lines) {
            auto colon = line.find(u'：');
            out.push_back(line.substr(0, colon + 1) +
                          (line.substr(0, 3) == u"TCP" && line.find(u"异常") == std::u16string::npos
                               ? u""
                               : line.substr(colon + 1)));
        }
        return out;
    }
    std::size_t LineCount()
    {
        std::lock_guard lock(m_lock);
        return lines.size();
    }

    tcp::TIdTCPServer server;
    std::mutex m_lock;
    std::vector<std::u16string> navigations;
    std::vector<BalloonStep> balloon;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> startLines; // written on the thread that starts the server

private:
    ServerRole m_role;
    std::uint16_t m_port;
};

TEST(StartServer, ProbesUpwardPastTakenPortsAndKeepsThePort)
{
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        SCOPED_TRACE(role == ServerRole::Launcher ? "launcher" : "game window");
        tcptest::PortHolder first(false);
        tcptest::PortHolder second(false, first.Port() + 1);
        if (!second.Holds())
            GTEST_SKIP() << "the port above a free one is taken";
        ServedWindow window(role, first.Port());
        ASSERT_TRUE(window.Start());
        EXPECT_GE(window.Port(), first.Port() + 2);
        EXPECT_EQ(window.BoundPort(), window.Port());
        // One line for the taken first port, none for the attempts after it.
        EXPECT_EQ(window.startLines, std::vector{localserver::PortTakenLine(
                                         first.Port(), std::nullopt, window.Port())});
        TestClient client(window.Port());
        client.Send(Utf16(u"check"));
        EXPECT_EQ(client.Receive(7), "count:1");
    }
}

// Holds a port with a listener in a child process, as user `uid` (the test's own when it is
// nullopt), on the address of `family`: 127.0.0.1, or any address.
class ListenerInChild
{
public:
    ListenerInChild(std::optional<uid_t> uid, int family, bool anyAddress)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only calls that are safe after a fork in a process with threads.
            ::close(toChild[1]);
            ::close(fromChild[0]);
            if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0))
                ::_exit(2);
            const int fd = ::socket(family, SOCK_STREAM, 0);
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
            sockaddr_in6 v6{};
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_any;
            const int no = 0;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
            auto* address = family == AF_INET ? reinterpret_cast<sockaddr*>(&v4)
                                              : reinterpret_cast<sockaddr*>(&v6);
            socklen_t length = family == AF_INET ? sizeof v4 : sizeof v6;
            if (::bind(fd, address, length) != 0 || ::listen(fd, 1) != 0 ||
                ::getsockname(fd, address, &length) != 0)
                ::_exit(3);
            const std::uint16_t port = ntohs(family == AF_INET ? v4.sin_port : v6.sin6_port);
            if (::write(fromChild[1], &port, sizeof port) != sizeof port)
                ::_exit(4);
            char end;
            [[maybe_unused]] auto got = ::read(toChild[0], &end, 1); // until the parent closes
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_release = toChild[1];
        if (m_child < 0 || ::read(fromChild[0], &m_port, sizeof m_port) != sizeof m_port)
            m_port = 0;
        ::close(fromChild[0]);
    }
    ~ListenerInChild()
    {
        ::close(m_release);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    ListenerInChild(const ListenerInChild&) = delete;
    ListenerInChild& operator=(const ListenerInChild&) = delete;

    std::uint16_t Port() const { return m_port; } // 0 when no listener could be made

private:
    pid_t m_child = -1;
    int m_release = -1;
    std::uint16_t m_port = 0;
};

struct SquatCase
{
    const char* name;
    bool otherUser; // the listener is user 65534's (needs root)
    int family;
    bool anyAddress;
};

// Another program listens on the port a server begins with: the server comes up on a port
// above it and one line names the taken port and, where the kernel tells, the other user.
TEST(StartServer, ATakenFirstPortIsSaidWithTheUserHoldingIt)
{
    const SquatCase cases[] = {
        {"OwnUserOnLoopback", false, AF_INET, false},
        {"OtherUserOnLoopback", true, AF_INET, false},
        {"OtherUserOnAnyAddress", true, AF_INET, true},
        {"OtherUserOnAnyIPv6Address", true, AF_INET6, true},
    };
    for (const SquatCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        ListenerInChild squatter(c.otherUser ? std::optional<uid_t>(65534) : std::nullopt, c.family,
                                 c.anyAddress);
        ASSERT_NE(squatter.Port(), 0);
        ServedWindow window(ServerRole::Launcher, squatter.Port());
        ASSERT_TRUE(window.Start());
        EXPECT_GT(window.Port(), squatter.Port());
        EXPECT_EQ(
            window.startLines,
            std::vector{localserver::PortTakenLine(
                squatter.Port(), c.otherUser ? std::optional<std::uint32_t>(65534) : std::nullopt,
                window.Port())});
        TestClient client(window.Port());
        client.Send(Utf16(u"check"));
        EXPECT_EQ(client.Receive(7), "count:1");
    }
}

TEST(StartServer, AFreeFirstPortIsNotSaid)
{
    // A port the system has just found free, and let go.
    const auto free = tcptest::PortHolder(false).Port();
    ServedWindow window(ServerRole::GameWindow, free);
    ASSERT_TRUE(window.Start());
    EXPECT_EQ(window.Port(), free);
    EXPECT_TRUE(window.startLines.empty());
}

TEST(PortTakenLine, NamesThePortTheUserAndThePortUsedInstead)
{
    EXPECT_EQ(localserver::PortTakenLine(3581, std::nullopt, 3582),
              u"TCPServer端口被占用：3581，改用端口 3582");
    EXPECT_EQ(localserver::PortTakenLine(10803, 65534u, 10805),
              u"TCPServer端口被其他用户占用：10803（用户 65534），改用端口 10805");
    EXPECT_EQ(localserver::PortTakenLine(3581, 1001u, std::nullopt),
              u"TCPServer端口被其他用户占用：3581（用户 1001）");
}

TEST(StartServer, AnActiveServerBindsNothingNew)
{
    ServedWindow window(ServerRole::Launcher);
    ASSERT_TRUE(window.Start());
    const auto port = window.Port();
    ASSERT_TRUE(window.Start());
    EXPECT_EQ(window.Port(), port);
    EXPECT_EQ(window.BoundPort(), port);
}

TEST(StartServer, SkipsPortZeroWhenTheProbeWraps)
{
    tcptest::PortHolder top(false, 65535);
    if (!top.Holds())
        GTEST_SKIP() << "port 65535 is taken";
    ServedWindow window(ServerRole::GameWindow, 65535);
    ASSERT_TRUE(window.Start());
    EXPECT_NE(window.Port(), 0);
    EXPECT_LT(window.Port(), 65535);
    EXPECT_EQ(window.BoundPort(), window.Port());
}

TEST(StartServer, GivesUpAfterOneFullCycleWithALine)
{
    // An address this machine does not have: no port can cure that.
    ServedWindow window(ServerRole::Launcher, 3581);
    EXPECT_FALSE(window.Start("192.0.2.1"));
    EXPECT_FALSE(window.server.Active());
    EXPECT_EQ(window.Port(), 3581) << "one cycle over every port but 0 ends where it began";
    ASSERT_EQ(window.startLines.size(), 1u);
    EXPECT_EQ(window.startLines[0].rfind(u"TCPServer侦听异常：", 0), 0u);
}

TEST(Turn, PolicyRequestWithNulAndLineEndGetsExactlyThePolicyAndAClose)
{
    ServedWindow window(ServerRole::GameWindow);
    ASSERT_TRUE(window.Start());
    TestClient client(window.Port());
    client.Send(std::string("<policy-file-request/>\0\r\n", 25));
    auto rest = client.ReceiveUntilClosed();
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.bytes.size(), 112u);
    EXPECT_EQ(rest.bytes, localserver::kPolicyReply);
    ASSERT_TRUE(WaitUntil([&] { return window.LineCount() == 2; }));
    EXPECT_EQ(window.Prefixes(), (std::vector<std::u16string>{u"TCP连接成功：", u"TCP断开连接："}));
}

TEST(Turn, ChecksCountEveryConnectionAndOtherTextIsEchoed)
{
    ServedWindow window(ServerRole::Launcher);
    ASSERT_TRUE(window.Start());
    TestClient first(window.Port());
    TestClient second(window.Port());
    second.Send(Utf16(u"check#more"));
    EXPECT_EQ(second.Receive(7), "count:2");
    first.Send("check"); // five ASCII bytes: two unrelated code units, the fifth byte dropped
    const auto echo = Gbk(u"服务器：") + Gbk(std::u16string{u'h' << 8 | u'c', u'c' << 8 | u'e'});
    EXPECT_EQ(first.Receive(echo.size()), echo);
}

TEST(Turn, ACommandSplitOverTwoTurnsIsTwoMessages)
{
    ServedWindow window(ServerRole::Launcher);
    ASSERT_TRUE(window.Start());
    TestClient client(window.Port());
    client.Send(Utf16(u"che"));
    const auto firstEcho = Gbk(u"服务器：che");
    EXPECT_EQ(client.Receive(firstEcho.size()), firstEcho);
    client.Send(Utf16(u"ck"));
    const auto secondEcho = Gbk(u"服务器：ck");
    EXPECT_EQ(client.Receive(secondEcho.size()), secondEcho);
}

TEST(Turn, JumptoAndShowTipReachTheirWindowsWithoutAReply)
{
    ServedWindow launcher(ServerRole::Launcher);
    ServedWindow game(ServerRole::GameWindow);
    ASSERT_TRUE(launcher.Start());
    ASSERT_TRUE(game.Start());
    TestClient toLauncher(launcher.Port());
    toLauncher.Send(Utf16(u"jumpto#client://loadgame|http://127.0.0.1/game/index.html?s=1"));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(launcher.m_lock);
        return !launcher.navigations.empty();
    }));
    EXPECT_EQ(launcher.navigations[0], u"http://127.0.0.1/game/index.html?s=1");

    TestClient toGame(game.Port());
    toGame.Send(Utf16(u"showTip#\"Korvalin 提示\"#新的任务已开启#$2"));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(game.m_lock);
        return game.balloon.size() == 4;
    }));
    EXPECT_EQ(game.balloon, (std::vector<BalloonStep>{
                                localserver::SetBalloonTitle{u"Korvalin 提示"},
                                localserver::SetBalloonHint{u"新的任务已开启"},
                                localserver::SetBalloonFlags{localserver::BalloonFlags::bfWarning},
                                localserver::ShowBalloonHint{}}));
    // Neither sent anything back: the next command's answer is the first thing to arrive.
    toGame.Send(Utf16(u"check"));
    EXPECT_EQ(toGame.Receive(7), "count:1");
    toLauncher.Send(Utf16(u"check"));
    EXPECT_EQ(toLauncher.Receive(7), "count:1");
}

TEST(Turn, AFailedCommandEndsTheConnectionWithNoReplyAndTwoLinesInOrder)
{
    ServedWindow game(ServerRole::GameWindow);
    ASSERT_TRUE(game.Start());
    TestClient client(game.Port());
    client.Send(Utf16(u"showTip#title only"));
    auto rest = client.ReceiveUntilClosed();
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.bytes, "");
    ASSERT_TRUE(WaitUntil([&] { return game.LineCount() == 3; }));
    auto lines = game.Prefixes();
    EXPECT_EQ(lines[0], u"TCP连接成功：");
    EXPECT_EQ(lines[1], u"TCP断开连接：");
    EXPECT_EQ(lines[2].rfind(u"TCPServer异常：", 0), 0u);
    EXPECT_NE(lines[2].find(u"(3)"), std::u16string::npos) << "names the missing field";
    std::lock_guard lock(game.m_lock);
    EXPECT_EQ(game.balloon.size(), 2u) << "title and text stay set";
}

TEST(Turn, TheGameWindowsSecondClientIsClosedWithNoByteWhileTheFirstIsServed)
{
    ServedWindow game(ServerRole::GameWindow);
    ASSERT_TRUE(game.Start());
    TestClient first(game.Port());
    first.Send(Utf16(u"check"));
    EXPECT_EQ(first.Receive(7), "count:1");
    TestClient second(game.Port());
    auto rest = second.ReceiveUntilClosed();
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.bytes, "");
    first.Send(Utf16(u"check"));
    EXPECT_EQ(first.Receive(7), "count:1");
    EXPECT_EQ(game.Prefixes(), (std::vector<std::u16string>{u"TCP连接成功："}))
        << "the refused client caused no line";
}

// A web page's request reaches a server in pieces: the request line and headers in one read,
// the body in a later one (seen with fetch() and a Blob body), or even the method cut in two.
// Each piece is sent once the server has acted on the one before (it has answered or closed),
// so that every piece is a read of its own. The connection is closed at the first piece with no
// byte sent; the body, a command that would steer the window, is never carried out.
struct HttpSplit
{
    const char* name;
    std::vector<std::string> pieces; // the body follows as the last piece
};

class HttpRequestTest : public testing::TestWithParam<HttpSplit>
{
};

TEST_P(HttpRequestTest, IsClosedAtOnceAndItsBodyNeverSteers)
{
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        SCOPED_TRACE(role == ServerRole::Launcher ? "launcher" : "game window");
        ServedWindow window(role);
        ASSERT_TRUE(window.Start());
        const auto body = role == ServerRole::Launcher
                              ? Utf16(u"jumpto#client://loadgame|http://attacker.test/")
                              : Utf16(u"showTip#Warning#Your account is locked#2");
        auto pieces = GetParam().pieces;
        pieces.back() += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        pieces.push_back(body);

        TestClient client(window.Port());
        std::string received;
        bool ended = false;
        for (const auto& piece : pieces) {
            // A piece may meet a socket the server has closed already: that is no fault.
            ::send(client.Descriptor(), piece.data(), piece.size(), MSG_NOSIGNAL);
            pollfd entry{client.Descriptor(), POLLIN, 0};
            ASSERT_EQ(::poll(&entry, 1, 20000), 1) << "the server neither answered nor closed";
            char chunk[4096];
            auto n = ::recv(client.Descriptor(), chunk, sizeof chunk, 0);
            if (n <= 0) {
                ended = true;
                break;
            }
            received.append(chunk, static_cast<std::size_t>(n));
        }
        EXPECT_TRUE(ended) << "the connection stayed open";
        EXPECT_EQ(received, "") << "the server answered an HTTP request";

        const std::size_t lines = role == ServerRole::Launcher ? 2 : 3;
        ASSERT_TRUE(WaitUntil([&] { return window.LineCount() == lines; }));
        auto prefixes = window.Prefixes();
        EXPECT_EQ(prefixes.back(), u"TCPServer异常：An HTTP request is not a command");
        EXPECT_EQ(prefixes[lines - 2],
                  role == ServerRole::Launcher ? u"TCP Disconnected：" : u"TCP断开连接：");
        // The server is still there for a client that speaks its protocol, and nothing of the
        // request reached the window.
        TestClient next(window.Port());
        next.Send(Utf16(u"check"));
        EXPECT_EQ(next.Receive(7), "count:1");
        std::lock_guard lock(window.m_lock);
        EXPECT_TRUE(window.navigations.empty());
        EXPECT_TRUE(window.balloon.empty());
    }
}

const HttpSplit kHttpSplits[] = {
    {"HeadersThenBody", {"POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"}},
    {"MethodCutInTwo", {"PO", "ST /api HTTP/1.1\r\nHost: 127.0.0.1\r\n"}},
    {"MethodAloneFirst", {"PUT", " /api HTTP/1.1\r\nHost: 127.0.0.1\r\n"}},
};

INSTANTIATE_TEST_SUITE_P(Splits, HttpRequestTest, testing::ValuesIn(kHttpSplits),
                         [](const auto& row) { return std::string(row.param.name); });

enum class ForeignEnd
{
    WaitForAnswer, // 0 when the server closed with no byte, 1 when it answered
    CloseAtOnce,   // 0
    ResetAtOnce,   // 0; the connection is reset, not closed
};

// Connects to port as user 65534 in a child process, sends request and ends as `end` says;
// returns what the child found (above 1: the child failed).
int ForeignClient(std::uint16_t port, const std::string& request, ForeignEnd end)
{
    const bool waitForAnswer = end == ForeignEnd::WaitForAnswer;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after a fork in a process with threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::getuid() != 65534)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (end == ForeignEnd::ResetAtOnce) {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
        if (!waitForAnswer)
            ::_exit(0);
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 20000) != 1)
            ::_exit(4);
        char byte;
        const auto n = ::recv(fd, &byte, 1, 0);
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 5;
    return WEXITSTATUS(status);
}

TEST(PeerCheck, AnotherUsersClientIsClosedAtAcceptWhileThePlayersOwnIsServed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        SCOPED_TRACE(role == ServerRole::Launcher ? "launcher" : "game window");
        ServedWindow window(role);
        ASSERT_TRUE(window.Start());
        // Twice: a refusal leaves the server as it was.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(ForeignClient(window.Port(), Utf16(u"check"), ForeignEnd::WaitForAnswer), 0)
                << "0: closed with no byte, 1: answered";
            ASSERT_TRUE(WaitUntil([&] { return window.LineCount() == std::size_t(round + 1); }));
        }
        // A command sent by a client that closes at once: by the time it is accepted its socket
        // may be a time-wait remnant that names no owner, which is not served either.
        const auto command = role == ServerRole::Launcher
                                 ? Utf16(u"jumpto#client://loadgame|http://attacker.test/")
                                 : Utf16(u"showTip#t#x#2");
        EXPECT_EQ(ForeignClient(window.Port(), command, ForeignEnd::CloseAtOnce), 0);
        ASSERT_TRUE(WaitUntil([&] { return window.LineCount() == 3; }));
        EXPECT_EQ(tcptest::OpenContexts(window.server), 0u);
        const auto lines = [&] {
            std::lock_guard lock(window.m_lock);
            return window.lines;
        }();
        for (const auto& line : lines)
            EXPECT_EQ(line.rfind(u"TCPServer拒绝其他用户的连接：127.0.0.1:", 0), 0u);
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(lines[i].find(u", user 65534"), std::u16string::npos);
        EXPECT_TRUE(lines[2].find(u", user 65534") != std::u16string::npos ||
                    lines[2].find(u", held by no process") != std::u16string::npos);
        TestClient own(window.Port());
        own.Send(Utf16(u"check"));
        EXPECT_EQ(own.Receive(7), "count:1");
        if (role == ServerRole::GameWindow)
            EXPECT_EQ(window.Prefixes().back(), u"TCP连接成功：")
                << "the player's own is connected";
        else
            EXPECT_EQ(window.LineCount(), 3u);
        std::lock_guard lock(window.m_lock);
        EXPECT_TRUE(window.navigations.empty());
        EXPECT_TRUE(window.balloon.empty());
    }
}

// Clients of another user that reset their connections at once find neither end in the
// kernel's tables by the time they are looked up: that must not pass for a kernel that cannot
// look sockets up, which would leave every later connection unchecked.
TEST(PeerCheck, ResetConnectionsDoNotTurnTheCheckOff)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    ServedWindow window(ServerRole::Launcher);
    ASSERT_TRUE(window.Start());
    const auto command = Utf16(u"jumpto#client://loadgame|http://attacker.test/");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ForeignClient(window.Port(), command, ForeignEnd::ResetAtOnce), 0);
    EXPECT_EQ(ForeignClient(window.Port(), Utf16(u"check"), ForeignEnd::WaitForAnswer), 0);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(window.m_lock);
        return std::any_of(window.lines.begin(), window.lines.end(), [](const auto& line) {
            return line.find(u", user 65534") != std::u16string::npos;
        });
    }));
    std::lock_guard lock(window.m_lock);
    for (const auto& line : window.lines)
        EXPECT_EQ(line.rfind(u"TCPServer拒绝其他用户的连接：", 0), 0u);
    EXPECT_TRUE(window.navigations.empty());
}

// Without socket diagnostics (here: netlink sockets denied by a seccomp filter, in a child
// process of its own) the owner of a connection cannot be looked up: every connection is served,
// and that is said once.
TEST(PeerCheck, WithoutSocketDiagnosticsEveryConnectionIsServedAndThatIsSaidOnce)
{
    const pid_t child = ::fork();
    if (child == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        int served = 0;
        std::vector<std::u16string> lines;
        {
            ServedWindow window(ServerRole::Launcher);
            if (!window.Start())
                ::_exit(3);
            // One client after the other; the one before may not have been taken off the
            // list yet, so the count may still include it.
            for (int i = 0; i < 3; ++i) {
                TestClient client(window.Port());
                client.Send(Utf16(u"check"));
                served += client.Receive(7).rfind("count:", 0) == 0;
            }
            localserver::StopServer(window.server, ServerRole::Launcher);
            lines = window.lines;
        }
        const auto said = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.rfind(u"TCPServer无法查明连接所属的用户，所有连接照常服务：", 0) == 0;
        });
        ::_exit(served == 3 && said == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not every client served, or not said once";
}

// A client of the game window that closes and connects again with no pause finds its earlier
// connection still in the list, its thread not yet done with the close: that one no longer
// counts against the limit of one, so every connection is served, and counted alone.
TEST(Turn, TheGameWindowServesAClientThatReconnectsAtOnce)
{
    ServedWindow game(ServerRole::GameWindow);
    ASSERT_TRUE(game.Start());
    constexpr int kRounds = 300;
    int served = 0;
    for (int i = 0; i < kRounds; ++i) {
        TestClient client(game.Port());
        client.Send(Utf16(u"check"));
        pollfd entry{client.Descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 20000), 1);
        char reply[16];
        const auto n = ::recv(client.Descriptor(), reply, sizeof reply, 0);
        if (n > 0 && std::string(reply, static_cast<std::size_t>(n)) == "count:1")
            ++served;
    }
    EXPECT_EQ(served, kRounds);
    ASSERT_TRUE(WaitUntil([&] { return tcptest::OpenContexts(game.server) == 0; }));
    const auto lines = game.Prefixes();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"TCP连接成功："), kRounds);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"TCP断开连接："), kRounds);
    // Each connection's lines in turn: a connection is served only once the one before is gone.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], u"TCP连接成功：");
        EXPECT_EQ(lines[i + 1], u"TCP断开连接：");
    }
}

TEST(StopServer, ClosesEveryClientThenDeactivatesAndTheirLinesFollow)
{
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        SCOPED_TRACE(role == ServerRole::Launcher ? "launcher" : "game window");
        const auto threads = tcptest::ThreadCount();
        const auto descriptors = tcptest::OpenDescriptors();
        ServedWindow window(role);
        if (role == ServerRole::GameWindow)
            window.server.SetMaxConnections(0); // several clients even on the game window
        ASSERT_TRUE(window.Start());
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < 5; ++i) {
            clients.push_back(std::make_unique<TestClient>(window.Port()));
            clients.back()->Send(Utf16(u"check"));
            EXPECT_EQ(clients.back()->Receive(7), "count:" + std::to_string(i + 1));
        }
        localserver::StopServer(window.server, role);
        EXPECT_FALSE(window.server.Active());
        for (auto& client : clients)
            EXPECT_TRUE(client->ReceiveUntilClosed().ended);
        const auto disconnect =
            role == ServerRole::Launcher ? u"TCP Disconnected：" : u"TCP断开连接：";
        auto lines = window.Prefixes();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), disconnect), 5);
        EXPECT_EQ(tcptest::ThreadCount(), threads);
        clients.clear();
        // The listener is closed: nothing of the server holds a descriptor any more. (Asking
        // the port would race with other processes that the system hands it to.)
        EXPECT_EQ(tcptest::OpenDescriptors(), descriptors);
    }
}

TEST(StopServer, AnInactiveServerIsLeftAlone)
{
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        ServedWindow window(role);
        EXPECT_NO_THROW(localserver::StopServer(window.server, role));
        EXPECT_FALSE(window.server.Active());
        EXPECT_EQ(window.LineCount(), 0u);
    }
}

TEST(DateTimeText, IsTheLocalShortDateAndLongTime)
{
    auto text = localserver::DateTimeText();
    std::string narrow(text.begin(), text.end());
    EXPECT_TRUE(
        std::regex_match(narrow, std::regex(R"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2})")))
        << narrow;
}

// A thousand clients at once on the launcher's port, with a malformed and an oversized sender
// among them: every client's "check" counts them all, only the bad senders lose their
// connections, and a stop with all of them connected leaves no thread or descriptor.
TEST(Load, AThousandClientsAreCountedAndStoppedCleanly)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 2400)
        GTEST_SKIP() << "too few descriptors allowed";
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const auto threads = tcptest::ThreadCount();
    const auto descriptors = tcptest::OpenDescriptors();
    {
        ServedWindow launcher(ServerRole::Launcher);
        ASSERT_TRUE(launcher.Start());
        constexpr int kClients = 1000;
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(std::make_unique<TestClient>(launcher.Port()));
        ASSERT_TRUE(WaitUntil([&] { return tcptest::OpenContexts(launcher.server) == kClients; }));

        TestClient malformed(launcher.Port());
        malformed.Send("x"); // one byte: no code unit, the turn fails
        EXPECT_TRUE(malformed.ReceiveUntilClosed().ended);

        TestClient oversized(launcher.Port());
        std::string megabyte(1 << 20, '\0');
        std::mt19937 random(7);
        for (auto& b : megabyte)
            b = static_cast<char>(random());
        std::thread sender([&] {
            oversized.Send(megabyte);
            ::shutdown(oversized.Descriptor(), SHUT_WR);
        });
        auto answer = oversized.ReceiveUntilClosed(); // echoed in pieces, then ended
        sender.join();
        EXPECT_TRUE(answer.ended);
        EXPECT_FALSE(answer.bytes.empty());
        // A connection leaves the list just after its socket closes.
        ASSERT_TRUE(WaitUntil([&] { return tcptest::OpenContexts(launcher.server) == kClients; }));

        for (auto& client : clients)
            client->Send(Utf16(u"check"));
        for (auto& client : clients)
            EXPECT_EQ(client->Receive(10), "count:1000");

        localserver::StopServer(launcher.server, ServerRole::Launcher);
        for (auto& client : clients)
            EXPECT_TRUE(client->ReceiveUntilClosed().ended);
    }
    EXPECT_EQ(tcptest::ThreadCount(), threads);
    EXPECT_EQ(tcptest::OpenDescriptors(), descriptors);
}

} // namespace
