#pragma once

#include <pulse/mainloop.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct pollfd;

// A libpulse main loop on a thread of its own, locked as a whole by one
// recursive lock that is let go only while the loop waits, as libpulse's
// threaded main loop does, except that it wakes at most once in an interval.
// A server that hands over a recording in pieces of a few milliseconds (an
// output playing for a call runs that fast) would otherwise wake the process
// for each; in between, the pieces wait in the server's buffers and are taken
// together. While only streams flow the loop wakes once in `steadyInterval`;
// for a while after another thread asked something of it, and while someone
// holds quick wakes (a playback stream that must be fed on time), once in
// `quickInterval`, so that answers come as soon as they did.
class PulseMainloopThread {
public:
    PulseMainloopThread(const char* name, std::chrono::milliseconds quickInterval,
                        std::chrono::milliseconds steadyInterval);
    PulseMainloopThread(const PulseMainloopThread&) = delete;
    PulseMainloopThread& operator=(const PulseMainloopThread&) = delete;
    // Stops the loop if it still runs.
    ~PulseMainloopThread();

    pa_mainloop_api* api() const { return pa_mainloop_get_api(m_loop); }
    void start();
    // Not with the lock held.
    void stop();
    void lock() const { m_mutex.lock(); }
    // From another thread, also ends the wait between wakes: what it asked
    // of the loop (a request, a timer) is seen to at once.
    void unlock() const;
    bool isInThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    // Counted: the loop wakes at the quick interval until each hold is let go.
    void holdQuickWakes() { ++m_quickHolds; }
    void releaseQuickWakes() { --m_quickHolds; }

    // How long after another thread's request the loop stays quick: the
    // answers and state changes that follow a request come within it.
    static constexpr std::chrono::milliseconds quickSpell{300};

private:
    static int poll(pollfd* fds, unsigned long count, int timeoutMs, void* userdata);
    void run();
    std::chrono::milliseconds intervalAt(std::chrono::steady_clock::time_point now) const;

    const char* m_name;
    const std::chrono::milliseconds m_quickInterval;
    const std::chrono::milliseconds m_steadyInterval;
    std::atomic<int> m_quickHolds{0};
    mutable std::chrono::steady_clock::time_point m_quickUntil; // under m_pauseMutex
    pa_mainloop* m_loop = nullptr;
    mutable std::recursive_mutex m_mutex;
    mutable std::mutex m_pauseMutex;
    mutable std::condition_variable m_pauseEnded;
    mutable bool m_isAskedToWake = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId;
    std::chrono::steady_clock::time_point m_lastWake;
};
