#pragma once

#include "audio/RecordingTimeline.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// A setting the user may change at any moment (a gain, a source switched on
// or off), applied to what was captured from that moment on. The mixer places
// a piece by when it was captured, sometimes seconds later (a new stream
// waits for its clock, a held-up process catches up), and a change must not
// reach back over what was captured before it.
template <typename T>
class TimedSetting {
public:
    explicit TimedSetting(T value)
        : m_latest(value)
        , m_base(value)
    {
    }

    // Any thread: `value` holds for what is captured from `seconds` on
    // (seconds on the recording's steady clock, never earlier than the last
    // change's).
    void set(T value, double seconds)
    {
        std::lock_guard lock(m_lock);
        m_latest.store(value, std::memory_order_relaxed);
        if (!m_changes.empty())
            seconds = std::max(seconds, m_changes.back().seconds);
        m_changes.push_back(Change{seconds, value});
    }
    // Any thread: the value last set.
    T latest() const { return m_latest.load(std::memory_order_relaxed); }
    struct Span {
        T value;
        // The position where the next change takes over, when one waits.
        std::optional<double> nextChangeAt;
    };
    // The mixer's queue: the value at `position` of `recording`; changes
    // that took over before it are forgotten. A change made before the start
    // or in a pause takes over where recording goes on.
    Span at(double position, const RecordingTimeline& recording)
    {
        std::lock_guard lock(m_lock);
        auto waiting = m_changes.begin();
        while (waiting != m_changes.end() && recording.reachedBy(waiting->seconds) <= position) {
            m_base = waiting->value;
            ++waiting;
        }
        m_changes.erase(m_changes.begin(), waiting);
        if (m_changes.empty())
            return Span{m_base, std::nullopt};
        return Span{m_base, recording.reachedBy(m_changes.front().seconds)};
    }

private:
    struct Change {
        double seconds;
        T value;
    };
    std::atomic<T> m_latest;
    std::mutex m_lock;
    T m_base; // before the first waiting change
    std::vector<Change> m_changes;
};
