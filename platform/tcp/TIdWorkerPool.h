#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tcp {

// The threads of a server that serves each connection on the thread that accepted it. A
// worker waits for a connection, leaves the waiting ones to serve it, and waits again. The pool
// keeps one worker waiting at all times: a worker that leaves as the last one waiting starts
// another first. Workers end by time only: one that has waited Linger with no connection ends
// unless it is the last one waiting, and that last one waits without end, so a server at rest
// is never woken. A burst of clients keeps every thread it made for as long as it goes on,
// however many clients it has, and no thread is started or ended per connection; the threads
// are never more than the connections served at once and one waiting.
//
// Every member is called from the workers, except Start and Stop, which the server's owner
// calls.
class TIdWorkerPool
{
public:
    // How long a waiting worker that is not the last one waits for a connection before it ends.
    static constexpr int LingerMs = 2000;

    // makeWorker prepares one worker on the calling thread (what it needs to wait, which may
    // fail and raise) and gives what the worker's thread runs: its loop, which uses the pool's
    // members below and returns when the worker is to end.
    explicit TIdWorkerPool(std::function<std::function<void()>()> makeWorker);
    // Stops the pool.
    ~TIdWorkerPool();
    TIdWorkerPool(const TIdWorkerPool&) = delete;
    TIdWorkerPool& operator=(const TIdWorkerPool&) = delete;

    // Starts the first worker, counted waiting; raises when it cannot be made.
    void Start();
    // Tells every worker to end at its next Return (they are woken by their own means) and
    // waits until all have ended; then the pool can be started again.
    void Stop() noexcept;

    // How long the calling waiting worker waits for a connection: LingerMs, or -1 (no end)
    // when it is the last one waiting.
    int WaitMs();
    // The calling worker has waited its time with no connection: true when it is to end (and
    // it is counted out), false when it is the last one waiting and waits on.
    bool EndWaiting();
    // The calling worker leaves the waiting ones to serve a connection; when no other would be
    // left waiting, another is started first. The error when that failed: the calling worker
    // then stays counted waiting, and should not serve.
    std::exception_ptr Leave();
    // The calling worker has served its connection: true when it waits again, false when the
    // pool is stopping and it is to end.
    bool Return();
    // The calling worker ends while counted waiting (the pool is stopping, or waiting failed).
    void QuitWaiting();
    // Joins the workers whose loop has returned.
    void JoinFinished();

private:
    struct Slot
    {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    // Under m_lock.
    void StartWorker();

    std::function<std::function<void()>()> m_makeWorker;
    std::mutex m_lock;
    std::list<Slot> m_slots;   // under m_lock
    std::size_t m_waiting = 0; // under m_lock
    bool m_stopping = false;   // under m_lock
};

} // namespace tcp
