/*
 * Runs a set of worker threads around one lock, which guards the slots, the count of waiting
 * workers and the stopping flag. Start makes the first worker; from then on a worker that leaves
 * to serve starts its own successor when it was the last one waiting. Stop and JoinFinished take
 * slots out under the lock and join them after releasing it.
 */
#include "TIdWorkerPool.h"

#include <utility>

namespace tcp {

TIdWorkerPool::TIdWorkerPool(std::function<std::function<void()>()> makeWorker)
    : m_makeWorker(std::move(makeWorker))
{
}

TIdWorkerPool::~TIdWorkerPool()
{
    Stop();
}

void TIdWorkerPool::Start()
{
    std::lock_guard lock(m_lock);
    m_stopping = false;
    StartWorker();
}

void TIdWorkerPool::StartWorker()
{
    auto loop = m_makeWorker();
    // A list keeps the slot at its address even when spliced into another list, so the thread's
    // reference stays valid until it is joined.
    auto& slot = m_slots.emplace_back();
    try {
        slot.thread = std::thread([loop = std::move(loop), &slot] {
            loop();
            slot.finished = true;
        });
    } catch (...) {
        m_slots.pop_back();
        throw;
    }
    ++m_waiting;
}

void TIdWorkerPool::Stop() noexcept
{
    std::list<Slot> slots;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        slots.splice(slots.end(), m_slots);
        // Joining under the lock would deadlock, since ending workers take it in Return or
        // QuitWaiting.
        m_waiting = 0;
    }
    // Every thread is in slots: workers start others only under the lock, and not once the pool
    // is stopping.
    for (auto& slot : slots)
        if (slot.thread.joinable())
            slot.thread.join();
}

int TIdWorkerPool::WaitMs()
{
    std::lock_guard lock(m_lock);
    return m_waiting <= 1 ? -1 : LingerMs;
}

bool TIdWorkerPool::EndWaiting()
{
    std::lock_guard lock(m_lock);
    if (m_waiting <= 1)
        return false;
    --m_waiting;
    return true;
}

std::exception_ptr TIdWorkerPool::Leave()
{
    std::lock_guard lock(m_lock);
    // With one waiting, the count goes 1, 2, 1; if starting fails it stays 1.
    if (m_waiting <= 1 && !m_stopping) {
        try {
            StartWorker();
        } catch (...) {
            return std::current_exception();
        }
    }
    if (m_waiting > 0)
        --m_waiting;
    return nullptr;
}

bool TIdWorkerPool::Return()
{
    std::lock_guard lock(m_lock);
    if (m_stopping)
        return false;
    ++m_waiting;
    return true;
}

void TIdWorkerPool::QuitWaiting()
{
    std::lock_guard lock(m_lock);
    if (m_waiting > 0)
        --m_waiting;
}

void TIdWorkerPool::JoinFinished()
{
    std::list<Slot> finished;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_slots.begin(); it != m_slots.end();) {
            // Taken before the splice, after which the iterator walks the other list.
            auto next = std::next(it);
            if (it->finished)
                finished.splice(finished.end(), m_slots, it);
            it = next;
        }
    }
    for (auto& slot : finished)
        slot.thread.join();
}

} // namespace tcp
