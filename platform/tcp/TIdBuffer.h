#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tcp {

using TIdBytes = std::vector<std::uint8_t>;

// The bytes that have arrived on a connection and that nobody has read yet. Size and Clear may
// be called from any thread; the connection's I/O handler, which owns the lock, fills and drains
// the buffer.
class TIdBuffer
{
public:
    explicit TIdBuffer(std::mutex& lock) : m_lock(lock) {}
    TIdBuffer(const TIdBuffer&) = delete;
    TIdBuffer& operator=(const TIdBuffer&) = delete;

    std::size_t Size() const;
    // The bytes read or dropped since the connection opened; 0 before its first read.
    std::uint64_t TakenCount() const;
    // Drops every unread byte.
    void Clear();

private:
    friend class TIdIOHandler;

    // The callers of these hold the lock.
    void Append(const std::uint8_t* bytes, std::size_t count);
    TIdBytes Extract(std::size_t count);
    void Drop();

    std::mutex& m_lock;
    TIdBytes m_bytes;
    // Bytes read or dropped since the connection opened; it tells the component whether a turn
    // of the handler used the buffer.
    std::uint64_t m_drained = 0;
};

} // namespace tcp
