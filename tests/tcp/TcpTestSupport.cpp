/*
 * Gives the TCP tests their common tools: a loopback client, an event log, ready-made handlers,
 * process counts and a port holder. Server callbacks add to the log from the server's threads
 * while the test waits on it. Waits for bytes, events and conditions are bounded by Patience, so
 * something that never comes ends in a failure, not a hang. The counts come from /proc and cover
 * the whole process, the test's own sockets included.
 */
#include "TcpTestSupport.h"

#include "support/Wait.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tcptest {
namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Meant for directories whose entries are numbers, since atoi turns another name into 0. A path
// that cannot be opened gives an empty set.
std::set<int> DirectoryEntries(const char* path)
{
    std::set<int> entries;
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return entries;
    while (auto* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            entries.insert(std::atoi(entry->d_name));
    }
    // Listing /proc/self/fd also shows the descriptor opendir has just opened, which would differ
    // from the caller's view. dirfd needs the stream still open, so this comes before closedir.
    entries.erase(dirfd(dir));
    closedir(dir);
    return entries;
}

} // namespace

TestClient::TestClient(std::uint16_t port)
{
    // The check sits in Connect because ASSERT_TRUE returns from its function, which a constructor
    // does not allow. A failure is recorded, but the calling test goes on.
    Connect(port);
}

void TestClient::Connect(std::uint16_t port)
{
    ASSERT_TRUE(m_client.Connect(port)) << std::strerror(errno);
}

void TestClient::Send(std::string_view bytes)
{
    ASSERT_TRUE(m_client.Send(bytes)) << std::strerror(errno);
}

std::string TestClient::Receive(std::size_t count)
{
    auto reply = m_client.Read(count, Patience);
    // EXPECT, not ASSERT, as the function returns a value: a short reply is recorded and the bytes
    // that came are still handed back.
    EXPECT_EQ(reply.bytes.size(), count) << "the reply was cut short";
    return std::move(reply.bytes);
}

TestClient::Rest TestClient::ReceiveUntilClosed()
{
    auto reply = m_client.ReadUntilClosed(Patience);
    return {std::move(reply.bytes), reply.closed};
}

void EventLog::Add(std::string event)
{
    {
        std::lock_guard lock(m_lock);
        m_events.push_back(std::move(event));
    }
    // Done after the lock is released, so a woken waiter does not run straight into it.
    m_changed.notify_all();
}

std::vector<std::string> EventLog::Events() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy, which the test can compare while connection threads go on adding.
    return m_events;
}

std::size_t EventLog::Count(const std::string& event) const
{
    std::lock_guard lock(m_lock);
    return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event));
}

bool EventLog::WaitFor(const std::string& event, std::size_t count) const
{
    std::unique_lock lock(m_lock);
    // Counts the whole log at each wake-up, so events from before the call count too: with
    // "waiting" already logged twice, a wait for two returns at once.
    return m_changed.wait_for(lock, Patience, [&] {
        return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event)) >=
               count;
    });
}

// The handlers hold a reference to the log, so it must outlive the server. OnExecute is left to
// the caller, who must set it before activation.
void LogEvents(tcp::TIdTCPServer& server, EventLog& log)
{
    server.OnConnect = [&log](tcp::TIdContext&) { log.Add("connect"); };
    server.OnDisconnect = [&log](tcp::TIdContext&) { log.Add("disconnect"); };
    server.OnException = [&log](tcp::TIdContext&, const std::exception& e) {
        log.Add(std::string("exception: ") + e.what());
    };
    server.OnListenException = [&log](const std::exception& e) {
        log.Add(std::string("listen exception: ") + e.what());
    };
}

void Echo(tcp::TIdContext& context)
{
    auto& io = context.Connection().IOHandler();
    auto size = io.InputBuffer().Size();
    if (size == 0)
        return;
    // Takes all that is buffered, so a message that arrives in two parts is echoed in two turns.
    io.Write(io.ReadBytes(size));
    io.WriteBufferFlush();
}

std::uint16_t Listen(tcp::TIdTCPServer& server)
{
    // Clearing first makes index 0 the binding added here. Its real port is known only after
    // activation, which is why it is read last.
    server.Bindings().Clear();
    server.Bindings().Add("127.0.0.1", 0);
    server.SetActive(true);
    return server.Bindings()[0].BoundPort();
}

std::size_t OpenContexts(tcp::TIdTCPServer& server)
{
    // The list stays locked until UnlockList, so the size is copied before connections can come or
    // go again.
    auto count = server.Contexts().LockList().size();
    server.Contexts().UnlockList();
    return count;
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // Looks every millisecond instead of at the default 20 ms.
    return WaitFor(condition, Patience, [] { std::this_thread::sleep_for(1ms); });
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer starts a thread of its own beside the process's first new thread, and keeps
// it; starting one at load keeps it out of the counts the tests compare.
const bool kSanitizerThreadStarted = [] {
    std::thread([] {}).join();
    return true;
}();
#endif

std::size_t ThreadCount()
{
    // The kernel keeps one entry per live thread here, named by its id.
    return DirectoryEntries("/proc/self/task").size();
}

std::set<int> OpenDescriptors()
{
    return DirectoryEntries("/proc/self/fd");
}

tcp::TIdBytes Bytes(std::string_view text)
{
    return tcp::TIdBytes(text.begin(), text.end());
}

std::string Text(const tcp::TIdBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

PortHolder::PortHolder(bool reuseAddress, std::uint16_t port)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    int on = 1;
    // Has to precede bind, which is where the option takes effect.
    if (reuseAddress)
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    auto address = Loopback(port);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // A chosen port may be taken by someone else: the caller asks Holds().
        if (port == 0)
            ADD_FAILURE() << "could not hold a port: " << std::strerror(errno);
        return;
    }
    // getsockname has replaced the requested port with the bound one, so a request for port 0
    // yields the number the system chose, turned here into host byte order.
    m_port = ntohs(address.sin_port);
}

PortHolder::~PortHolder()
{
    ::close(m_fd);
}

} // namespace tcptest
