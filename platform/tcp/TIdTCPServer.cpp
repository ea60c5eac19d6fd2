#include "TIdTCPServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace tcp {
namespace {

// How long a listener rests after accepting has failed (out of descriptors, say) before it
// tries again, so that a connection waiting in the queue does not make it spin.
constexpr int AcceptErrorPauseMs = 100;

// The error of the call that just failed, read before anything else can change errno.
std::system_error SocketError(const char* what, const std::string& where = {})
{
    int error = errno;
    return std::system_error(error, std::system_category(), what + where);
}

// SO_REUSEADDR lets a restarted server bind over its own earlier connections that still wait
// out TIME_WAIT, as a server that closed first (the policy reply does) leaves them. On Linux it
// does not let a second socket bind a port that another one listens on, so a port held by
// another program still makes activation fail and the caller moves on to the next port.
FileDescriptor OpenListener(const TIdSocketHandle& binding, std::uint16_t& boundPort)
{
    const auto where = binding.IP() + ":" + std::to_string(binding.Port());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(binding.Port());
    if (::inet_pton(AF_INET, binding.IP().c_str(), &address.sin_addr) != 1)
        throw std::invalid_argument("Not an IPv4 address: \"" + binding.IP() + "\"");
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen())
        throw SocketError("Could not open a socket for ", where);
    const int reuse = 1;
    if (::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        throw SocketError("Could not set up a socket for ", where);
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw SocketError("Could not bind ", where);
    if (::listen(socket.Get(), SOMAXCONN) != 0)
        throw SocketError("Could not listen on ", where);
    socklen_t length = sizeof address;
    if (::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw SocketError("Could not read the port of ", where);
    boundPort = ntohs(address.sin_port);
    return socket;
}

// Hands the error held by error to report. An error raised by report itself is dropped: an
// error event that fails has nowhere left to report to.
template <class Report> void Deliver(const std::exception_ptr& error, Report report)
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            report(e);
        } catch (...) {
            report(std::runtime_error("Unknown error."));
        }
    } catch (...) {
    }
}

bool IsTransientAcceptError(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

} // namespace

TIdTCPServer::TIdTCPServer() = default;

TIdTCPServer::~TIdTCPServer()
{
    StopListening();
}

void TIdTCPServer::SetActive(bool value)
{
    if (value == m_active)
        return;
    if (value)
        StartListening();
    else
        StopListening();
}

void TIdTCPServer::StartListening()
{
    if (!OnExecute)
        throw std::logic_error("The server has no OnExecute handler.");
    if (m_bindings.Count() == 0)
        throw std::logic_error("The server has no binding to listen on.");
    std::vector<FileDescriptor> sockets;
    std::vector<std::uint16_t> ports(m_bindings.Count());
    for (std::size_t i = 0; i < m_bindings.Count(); ++i)
        sockets.push_back(OpenListener(m_bindings[i], ports[i]));
    FileDescriptor stopEvent(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!stopEvent.IsOpen())
        throw SocketError("Could not create the server's stop event");

    m_listenSockets = std::move(sockets);
    m_stopEvent = std::move(stopEvent);
    for (std::size_t i = 0; i < m_bindings.Count(); ++i)
        m_bindings[i].m_boundPort = ports[i];
    m_peerCheckUnavailable = false;
    m_active = true;
    try {
        m_workers.Start();
    } catch (...) {
        StopListening();
        throw;
    }
}

// Nothing here raises: the stop event's write and the shutdowns report by return value, and the
// pool's joins raise only for a thread joining itself, which the server's contract rules out.
void TIdTCPServer::StopListening() noexcept
{
    if (!m_stopEvent.IsOpen())
        return;
    m_active = false;
    // Under the list's lock, so that a worker waiting for connections to leave the list sees
    // the change when woken. No connection joins the list from here on: a worker admits one only
    // while active.
    {
        std::lock_guard lock(m_contexts.m_lock);
        for (auto* context : m_contexts.m_items)
            context->Connection().Disconnect();
    }
    m_contexts.m_removed.notify_all();
    // Writing 1 to an eventfd fails only when its counter would overflow, which cannot happen
    // here: it is written once per activation. It stays readable, so every waiting worker ends.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_stopEvent.Get(), &one, sizeof one);

    m_workers.Stop();

    m_listenSockets.clear();
    m_stopEvent.Reset();
    for (std::size_t i = 0; i < m_bindings.Count(); ++i)
        m_bindings[i].m_boundPort = 0;
}

std::function<void()> TIdTCPServer::MakeWorker()
{
    FileDescriptor poller(::epoll_create1(EPOLL_CLOEXEC));
    if (!poller.IsOpen())
        throw SocketError("Could not wait for connections");
    auto watch = [&](int fd, std::uint32_t events) {
        epoll_event entry{};
        entry.events = events;
        entry.data.fd = fd;
        if (::epoll_ctl(poller.Get(), EPOLL_CTL_ADD, fd, &entry) != 0)
            throw SocketError("Could not wait for connections");
    };
    watch(m_stopEvent.Get(), EPOLLIN);
    // One waiting worker is woken per connection, not all of them.
    for (const auto& listener : m_listenSockets)
        watch(listener.Get(), EPOLLIN | EPOLLEXCLUSIVE);
    auto state = std::make_shared<WorkerState>();
    state->poller = std::move(poller);
    return [this, state] { Work(*state); };
}

void TIdTCPServer::Work(WorkerState& self)
{
    bool waiting = true;
    try {
        while (m_active) {
            epoll_event events[8];
            const int count = ::epoll_wait(self.poller.Get(), events, 8, m_workers.WaitMs());
            if (count == 0) {
                // Long without a connection: one waiting worker is enough.
                if (m_workers.EndWaiting()) {
                    waiting = false;
                    break;
                }
                continue;
            }
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                ReportListenException(std::make_exception_ptr(SocketError("Could not wait")));
                if (PauseListening())
                    break;
                continue;
            }
            int listener = -1;
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd != m_stopEvent.Get())
                    listener = events[i].data.fd;
            }
            if (!m_active || listener < 0)
                break;
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            int accepted = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted < 0) {
                if (IsTransientAcceptError(errno))
                    continue;
                ReportListenException(
                    std::make_exception_ptr(SocketError("Could not accept a connection")));
                if (PauseListening())
                    break;
                continue;
            }
            FileDescriptor socket(accepted);
            m_workers.JoinFinished();
            if (auto error = m_workers.Leave()) {
                // This worker goes on accepting in place of the one that could not start: the
                // connection is closed unserved.
                ReportListenException(error);
                continue;
            }
            waiting = false;
            try {
                if (IsPeerServed(self.lookup, socket.Get(), peer))
                    Serve(std::move(socket));
            } catch (...) {
                ReportListenException(std::current_exception());
            }
            if (!m_workers.Return())
                break;
            waiting = true;
        }
    } catch (...) {
        ReportListenException(std::current_exception());
    }
    if (waiting)
        m_workers.QuitWaiting();
}

bool TIdTCPServer::IsPeerServed(PeerOwnerLookup& lookup, int socket, const sockaddr_in& peer)
{
    if (m_peerCheckUnavailable)
        return true;
    const auto owner = lookup.OwnerOfPeer(socket, peer);
    if (owner.kind == PeerOwner::Kind::Unavailable) {
        if (!m_peerCheckUnavailable.exchange(true) && OnPeerCheckUnavailable) {
            Deliver(std::make_exception_ptr(std::runtime_error(owner.error)),
                    [&](const std::exception& e) { OnPeerCheckUnavailable(e); });
        }
        return true;
    }
    if (owner.kind == PeerOwner::Kind::User && owner.uid == ::geteuid())
        return true;
    if (OnPeerRefused) {
        char address[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        auto text = std::string(address) + ":" + std::to_string(ntohs(peer.sin_port)) +
                    (owner.kind == PeerOwner::Kind::User ? ", user " + std::to_string(owner.uid)
                                                         : ", held by no process");
        try {
            OnPeerRefused(text);
        } catch (...) {
            // An event that fails has nowhere left to report to.
        }
    }
    return false;
}

bool TIdTCPServer::PauseListening()
{
    pollfd entry{m_stopEvent.Get(), POLLIN, 0};
    return ::poll(&entry, 1, AcceptErrorPauseMs) > 0;
}

bool TIdTCPServer::Admit(TIdContext* context)
{
    const std::size_t limit = m_maxConnections;
    std::unique_lock lock(m_contexts.m_lock);
    auto& items = m_contexts.m_items;
    if (!m_active)
        return false;
    if (limit == 0 || items.size() < limit) {
        items.push_back(context);
        return true;
    }
    std::vector<TIdContext*> leaving;
    for (auto* open : items) {
        if (open->Connection().IOHandler().PeerHasClosed())
            leaving.push_back(open);
    }
    if (items.size() - leaving.size() >= limit)
        return false;
    m_contexts.m_removed.wait_for(lock, ClosedPeerGrace, [&] {
        return !m_active || std::none_of(leaving.begin(), leaving.end(), [&](TIdContext* c) {
            return std::find(items.begin(), items.end(), c) != items.end();
        });
    });
    if (!m_active || items.size() >= limit)
        return false;
    items.push_back(context);
    return true;
}

void TIdTCPServer::Serve(FileDescriptor socket)
{
    auto owned = std::make_unique<TIdContext>(std::move(socket));
    if (!Admit(owned.get()))
        return;
    auto& context = *owned;
    auto& connection = context.Connection();
    auto& io = connection.IOHandler();
    std::exception_ptr error;
    try {
        if (OnConnect)
            OnConnect(context);
        while (m_active && connection.Connected()) {
            auto drained = io.Drained();
            OnExecute(context);
            io.WriteBufferFlush();
            io.AwaitNextTurn(drained);
        }
    } catch (...) {
        error = std::current_exception();
    }
    try {
        if (OnDisconnect)
            OnDisconnect(context);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    m_contexts.Remove(&context);
    if (error)
        ReportException(context, error);
}

void TIdTCPServer::ReportException(TIdContext& context, const std::exception_ptr& error)
{
    if (OnException)
        Deliver(error, [&](const std::exception& e) { OnException(context, e); });
}

void TIdTCPServer::ReportListenException(const std::exception_ptr& error)
{
    if (OnListenException)
        Deliver(error, [&](const std::exception& e) { OnListenException(e); });
}

} // namespace tcp
