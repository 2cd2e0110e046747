#include "platform/pulse/PulseMainloopThread.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>

PulseMainloopThread::PulseMainloopThread(const char* name, std::chrono::milliseconds quickInterval,
                                         std::chrono::milliseconds steadyInterval)
    : m_name(name)
    , m_quickInterval(quickInterval)
    , m_steadyInterval(steadyInterval)
    , m_loop(pa_mainloop_new())
{
    pa_mainloop_set_poll_func(m_loop, &PulseMainloopThread::poll, this);
}

PulseMainloopThread::~PulseMainloopThread()
{
    stop();
    pa_mainloop_free(m_loop);
}

void PulseMainloopThread::start()
{
    m_thread = std::thread([this] { run(); });
}

void PulseMainloopThread::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_mutex);
        pa_mainloop_quit(m_loop, 0);
    }
    m_thread.join();
    m_threadId = std::thread::id();
}

void PulseMainloopThread::unlock() const
{
    const bool fromOutside = !isInThread();
    m_mutex.unlock();
    if (fromOutside) {
        {
            std::lock_guard guard(m_pauseMutex);
            m_isAskedToWake = true;
            m_quickUntil = std::chrono::steady_clock::now() + quickSpell;
        }
        m_pauseEnded.notify_one();
    }
}

void PulseMainloopThread::run()
{
    pthread_setname_np(pthread_self(), m_name);
    m_threadId = std::this_thread::get_id();
    std::lock_guard guard(m_mutex);
    int result = 0;
    pa_mainloop_run(m_loop, &result);
}

std::chrono::milliseconds PulseMainloopThread::intervalAt(std::chrono::steady_clock::time_point now) const
{
    if (m_quickHolds.load() > 0)
        return m_quickInterval;
    std::lock_guard guard(m_pauseMutex);
    return now < m_quickUntil ? m_quickInterval : m_steadyInterval;
}

int PulseMainloopThread::poll(pollfd* fds, unsigned long count, int timeoutMs, void* userdata)
{
    auto* self = static_cast<PulseMainloopThread*>(userdata);
    {
        // Whatever others asked before now was done in the last turn.
        std::lock_guard guard(self->m_pauseMutex);
        self->m_isAskedToWake = false;
    }
    self->m_mutex.unlock();
    using namespace std::chrono;
    // libpulse reads one message from the server per turn of the loop: what
    // is ready now is taken at once, turn after turn. Once nothing is, the
    // loop waits out the rest of the interval before it waits for the
    // server; a timer due sooner still ends the wait on time. Others may
    // take the lock meanwhile; what they ask of the loop waits for the wake.
    int ready = 0;
    auto now = steady_clock::now();
    const auto wakeAt = self->m_lastWake + self->intervalAt(now);
    if (timeoutMs != 0 && now < wakeAt) {
        ready = ::poll(fds, nfds_t(count), 0);
        if (ready == 0) {
            auto until = wakeAt;
            if (timeoutMs > 0)
                until = std::min(until, now + milliseconds(timeoutMs));
            std::unique_lock pause(self->m_pauseMutex);
            self->m_pauseEnded.wait_until(pause, until, [self] { return self->m_isAskedToWake; });
            pause.unlock();
            if (timeoutMs > 0)
                timeoutMs = std::max(0, timeoutMs - int(duration_cast<milliseconds>(steady_clock::now() - now).count()));
        }
    }
    if (ready == 0) {
        ready = ::poll(fds, nfds_t(count), timeoutMs);
        self->m_lastWake = steady_clock::now();
    }
    self->m_mutex.lock();
    return ready;
}
