/*
 * Buffers both directions of a non-blocking socket behind one lock. Reads pull arrived bytes into
 * the input buffer and extract from it; writes queue bytes and send as much as the socket takes.
 * Where a call has to wait, it polls with the lock released, so that another thread can close the
 * connection meanwhile; the shutdown in CloseLocked then ends the poll. Loops that waited check
 * the state again under the lock.
 */
#include "TIdIOHandler.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>

namespace tcp {
namespace {

std::system_error SocketError(int error)
{
    return std::system_error(error, std::system_category(), "Socket error");
}

std::runtime_error NotConnected()
{
    return std::runtime_error("Not connected.");
}

} // namespace

TIdIOHandler::TIdIOHandler(FileDescriptor socket) : m_socket(std::move(socket)) {}

TIdBytes TIdIOHandler::ReadBytes(std::size_t count)
{
    std::unique_lock lock(m_lock);
    // The size is tested before m_open, so bytes that arrived ahead of a close can still be read.
    while (m_input.m_bytes.size() < count) {
        if (!m_open)
            throw std::runtime_error("Connection closed gracefully.");
        auto before = m_input.m_bytes.size();
        ReadFromSource();
        if (m_input.m_bytes.size() == before && m_open) {
            lock.unlock();
            WaitFor(POLLIN);
            lock.lock();
        }
    }
    return m_input.Extract(count);
}

void TIdIOHandler::Write(const TIdBytes& bytes)
{
    std::lock_guard lock(m_lock);
    if (!m_open)
        throw NotConnected();
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
    SendQueued();
}

void TIdIOHandler::WriteBufferFlush()
{
    std::unique_lock lock(m_lock);
    while (!m_output.empty()) {
        if (!m_open)
            throw NotConnected();
        SendQueued();
        if (m_output.empty())
            break;
        // A Close during the wait empties the queue, so the loop then ends without raising.
        lock.unlock();
        WaitFor(POLLOUT);
        lock.lock();
    }
}

void TIdIOHandler::WriteBufferClear()
{
    std::lock_guard lock(m_lock);
    m_output.clear();
}

void TIdIOHandler::Close()
{
    std::lock_guard lock(m_lock);
    CloseLocked();
}

bool TIdIOHandler::Connected()
{
    std::lock_guard lock(m_lock);
    if (m_open)
        ReadFromSource();
    return m_open || !m_input.m_bytes.empty();
}

void TIdIOHandler::AwaitNextTurn(std::uint64_t drainedBefore)
{
    {
        std::lock_guard lock(m_lock);
        bool tookNothing = m_input.m_drained == drainedBefore;
        // With 10 bytes buffered, a turn that took 4 leaves 6 and gets its next turn at once; a
        // turn that took none goes on to wait, since repeating it on the same bytes would spin.
        if (!tookNothing && !m_input.m_bytes.empty())
            return;
        if (!m_open) {
            // Emptying the buffer makes Connected return false, which ends the server's loop for
            // this connection.
            if (tookNothing)
                m_input.Drop();
            return;
        }
    }
    WaitFor(POLLIN);
}

std::uint64_t TIdIOHandler::Drained()
{
    std::lock_guard lock(m_lock);
    return m_input.m_drained;
}

bool TIdIOHandler::PeerHasClosed()
{
    std::lock_guard lock(m_lock);
    if (!m_open)
        return true;
    // POLLRDHUP shows the peer's close even while unread bytes are queued, whereas recv would
    // report it only after them.
    pollfd entry{m_socket.Get(), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TIdIOHandler::ReadFromSource()
{
    std::uint8_t chunk[MaxBytesPerRead];
    std::size_t moved = 0;
    while (moved < MaxBytesPerRead) {
        auto wanted = MaxBytesPerRead - moved;
        auto got = ::recv(m_socket.Get(), chunk, wanted, 0);
        if (got > 0) {
            m_input.Append(chunk, static_cast<std::size_t>(got));
            moved += static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < wanted)
                return; // a short read has emptied the socket's queue
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // The peer has closed its end, or reset it: nothing more can arrive.
            CloseLocked();
            return;
        }
    }
}

void TIdIOHandler::SendQueued()
{
    std::size_t sent = 0;
    while (sent < m_output.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which by default ends the process.
        auto n =
            ::send(m_socket.Get(), m_output.data() + sent, m_output.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else {
            // Saved first, since the shutdown in CloseLocked may change errno.
            int error = errno;
            CloseLocked();
            throw SocketError(error);
        }
    }
    // If 6 of 10 queued bytes went out, the last 4 move to the front for the next call.
    m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(sent));
}

void TIdIOHandler::CloseLocked()
{
    if (!m_open)
        return;
    m_open = false;
    m_output.clear();
    ::shutdown(m_socket.Get(), SHUT_RDWR);
}

void TIdIOHandler::WaitFor(short events)
{
    pollfd entry{m_socket.Get(), events, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR)
            throw SocketError(errno);
    }
}

} // namespace tcp
