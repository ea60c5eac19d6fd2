/*
 * Keeps unread bytes in arrival order, appended at the back and extracted from the front.
 * Extracted and dropped bytes both add to one running total, which AwaitNextTurn compares to see
 * whether a turn used any input.
 */
#include "TIdBuffer.h"

namespace tcp {

std::size_t TIdBuffer::Size() const
{
    std::lock_guard lock(m_lock);
    return m_bytes.size();
}

std::uint64_t TIdBuffer::TakenCount() const
{
    std::lock_guard lock(m_lock);
    return m_drained;
}

void TIdBuffer::Clear()
{
    std::lock_guard lock(m_lock);
    Drop();
}

void TIdBuffer::Append(const std::uint8_t* bytes, std::size_t count)
{
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

// Count must not exceed the buffered size; ReadBytes loops until that holds.
TIdBytes TIdBuffer::Extract(std::size_t count)
{
    TIdBytes taken(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(count));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(count));
    m_drained += count;
    return taken;
}

void TIdBuffer::Drop()
{
    m_drained += m_bytes.size();
    m_bytes.clear();
}

} // namespace tcp
