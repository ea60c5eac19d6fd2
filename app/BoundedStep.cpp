#include "BoundedStep.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Ends the process unless it is told within the bound that the step is done; told so (and its
// thread joined) when it goes, also when the step throws.
class Watch
{
public:
    explicit Watch(std::chrono::milliseconds bound)
        : m_thread([this, bound] {
              std::unique_lock lock(m_mutex);
              if (!m_doneChanged.wait_for(lock, bound, [this] { return m_done; }))
                  ::_exit(0);
          })
    {
    }
    ~Watch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_doneChanged.notify_one();
        m_thread.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the rest is made
};

} // namespace

void RunBounded(const std::function<void()>& step, std::chrono::milliseconds bound)
{
    const Watch watch(bound);
    step();
}
