#pragma once

#include "platform/tcp/FileDescriptor.h"
#include "platform/tcp/PeerOwner.h"
#include "platform/tcp/TIdContext.h"
#include "platform/tcp/TIdContextList.h"
#include "platform/tcp/TIdSocketHandle.h"
#include "platform/tcp/TIdWorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace tcp {

// A TCP server with one thread per open connection. The thread that accepts a connection serves
// it, so that no connection waits for a thread to be started or woken: the server keeps a thread
// or more waiting to accept on every binding (a new one is started when the last waiting one
// accepts), and a thread whose connection has ended waits for the next one (see TIdWorkerPool).
//
// Each connection's thread runs OnConnect, then turns of OnExecute for as long as the server is
// active and the connection is connected, each turn followed by the connected-check, then
// OnDisconnect. When a turn leaves nothing to do (nothing buffered, or the handler took nothing
// from the buffer) the check waits for bytes, a peer close or a close of the connection, so
// an idle connection costs no processor time. An error raised by an event or a turn ends the
// connection: OnDisconnect runs first, then OnException with the error. OnListenException runs
// on the accepting thread when accepting fails; accepting goes on.
//
// Only the processes of this process's effective user are served: a connection whose peer socket
// belongs to another user, or to no process any more, is closed at accept with no byte sent and
// no connection event, and OnPeerRefused runs on the accepting thread. Where the owner cannot be
// looked up, OnPeerCheckUnavailable runs once per activation and every connection is served.
//
// Bindings, MaxConnections and the events are set, and Active is changed, from the thread that
// owns the server, never from its events or turns. Every thread the server starts is joined
// when it is deactivated or destroyed.
class TIdTCPServer
{
public:
    TIdTCPServer();
    ~TIdTCPServer();
    TIdTCPServer(const TIdTCPServer&) = delete;
    TIdTCPServer& operator=(const TIdTCPServer&) = delete;

    // The longest an accept over the limit waits for connections whose peer has closed.
    static constexpr auto ClosedPeerGrace = std::chrono::seconds(1);

    TIdSocketHandles& Bindings() { return m_bindings; }

    // Reads false from the moment a deactivation begins.
    bool Active() const { return m_active; }
    // true listens on every binding; a failure raises and leaves the server inactive. false
    // stops listening, closes every connection and waits for every thread to end.
    void SetActive(bool value);

    // The most connections open at once; 0 means no limit. A connection accepted beyond the
    // limit is closed at once, with no byte sent and no event. Connections whose peer has
    // closed already do not count: the accept waits (a little, ClosedPeerGrace at most) for
    // them to end first, so that a client that closes and connects again at once is served.
    std::size_t MaxConnections() const { return m_maxConnections; }
    void SetMaxConnections(std::size_t value) { m_maxConnections = value; }

    TIdContextList& Contexts() { return m_contexts; }

    std::function<void(TIdContext&)> OnConnect;
    std::function<void(TIdContext&)> OnExecute;
    std::function<void(TIdContext&)> OnDisconnect;
    std::function<void(TIdContext&, const std::exception&)> OnException;
    std::function<void(const std::exception&)> OnListenException;
    // Given the peer's address and what made it foreign, e.g. "127.0.0.1:40112, user 65534".
    std::function<void(const std::string& peer)> OnPeerRefused;
    std::function<void(const std::exception&)> OnPeerCheckUnavailable;

private:
    // What one worker of the pool waits with: the stop event and every listener.
    struct WorkerState
    {
        FileDescriptor poller;
        PeerOwnerLookup lookup;
    };

    void StartListening();
    void StopListening() noexcept;
    // Prepares a worker of the pool, which waits for a connection on every binding, accepts one
    // and serves it from its connect event to its disconnect event, then waits again.
    std::function<void()> MakeWorker();
    void Work(WorkerState& self);
    bool PauseListening();
    // Adds the connection to the list unless the server is stopping or the limit is reached.
    bool Admit(TIdContext* context);
    void Serve(FileDescriptor socket);
    void ReportException(TIdContext& context, const std::exception_ptr& error);
    void ReportListenException(const std::exception_ptr& error);
    bool IsPeerServed(PeerOwnerLookup& lookup, int socket, const sockaddr_in& peer);

    TIdSocketHandles m_bindings;
    std::atomic<bool> m_active{false};
    std::atomic<std::size_t> m_maxConnections{0};
    // Set once the owner of a peer cannot be looked up; reset at activation.
    std::atomic<bool> m_peerCheckUnavailable{false};
    TIdContextList m_contexts;

    std::vector<FileDescriptor> m_listenSockets;
    // Readable once a deactivation has begun; it wakes the waiting workers.
    FileDescriptor m_stopEvent;

    // Declared last: its threads end before anything they use goes.
    TIdWorkerPool m_workers{[this] { return MakeWorker(); }};
};

} // namespace tcp
