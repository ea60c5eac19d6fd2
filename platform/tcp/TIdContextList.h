#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace tcp {

class TIdContext;

// The open connections of a server, in the order they were accepted, behind one lock. The
// server adds a connection before its connect event and removes it after its disconnect
// event, each under the lock; whoever reads the list holds the lock meanwhile and must not
// wait for a connection's thread while holding it.
class TIdContextList
{
public:
    TIdContextList() = default;
    TIdContextList(const TIdContextList&) = delete;
    TIdContextList& operator=(const TIdContextList&) = delete;

    // Takes the lock; the list stays valid until UnlockList, which the same thread must call.
    const std::vector<TIdContext*>& LockList()
    {
        m_lock.lock();
        return m_items;
    }
    void UnlockList() { m_lock.unlock(); }

private:
    friend class TIdTCPServer;

    void Remove(TIdContext* context)
    {
        {
            std::lock_guard lock(m_lock);
            m_items.erase(std::remove(m_items.begin(), m_items.end(), context), m_items.end());
        }
        m_removed.notify_all();
    }

    std::mutex m_lock;
    // Notified when a connection leaves; an accept over the limit waits on it.
    std::condition_variable m_removed;
    std::vector<TIdContext*> m_items;
};

} // namespace tcp
