#pragma once

#include "platform/tcp/FileDescriptor.h"
#include "platform/tcp/TIdBuffer.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tcp {

// The byte stream of one accepted connection. The connection's own thread reads and writes;
// any thread may look at the input buffer, drop input or output, check or close the
// connection (a server's stop routine does so for every connection while their turns run).
// Errors are raised as exceptions.
class TIdIOHandler
{
public:
    // The most one move of arrived bytes takes into the input buffer, so that a peer that
    // sends without pause cannot grow a single message without bound.
    static constexpr std::size_t MaxBytesPerRead = 64 * 1024;

    explicit TIdIOHandler(FileDescriptor socket);
    TIdIOHandler(const TIdIOHandler&) = delete;
    TIdIOHandler& operator=(const TIdIOHandler&) = delete;

    TIdBuffer& InputBuffer() { return m_input; }

    // Exactly count bytes, taken from the front of the input buffer. Waits for more to arrive
    // only when fewer are buffered; raises when the connection closes first.
    TIdBytes ReadBytes(std::size_t count);

    // Queues all of bytes behind any unsent output and sends what the socket takes at once.
    // Raises when the connection is closed or sending fails.
    void Write(const TIdBytes& bytes);
    // Waits until all queued output is sent. Raises when sending fails.
    void WriteBufferFlush();
    // Drops the output that is not sent yet.
    void WriteBufferClear();

    // Closes the connection: the peer sees its end, unsent output is dropped, unread input
    // stays readable, and a wait of the connection's thread ends. The descriptor itself is
    // released with this object, so that no other thread can be left waiting on a number the
    // system has handed out again.
    void Close();

    // Moves the bytes that have arrived, at most MaxBytesPerRead, into the input buffer
    // without waiting, then reports whether the connection is open or unread bytes remain.
    // Notices a peer that has closed its end.
    bool Connected();

private:
    friend class TIdTCPServer;

    // The component's pause between two turns of the handler, given the input buffer's
    // drained count from before the turn. It waits for bytes, a peer close or Close when the
    // turn left nothing to do: the buffer is empty, or the handler took nothing from it. On a
    // closed connection it drops input that the handler declined, since no byte can follow.
    void AwaitNextTurn(std::uint64_t drainedBefore);
    std::uint64_t Drained();
    // Whether the peer has closed its end (or this end is closed): the connection is about to
    // end. Does not wait and moves no byte.
    bool PeerHasClosed();

    // The callers of these hold m_lock.
    void ReadFromSource();
    void SendQueued();
    void CloseLocked();

    void WaitFor(short events);

    std::mutex m_lock;
    TIdBuffer m_input{m_lock};
    TIdBytes m_output;
    bool m_open = true;
    FileDescriptor m_socket;
};

} // namespace tcp
