#pragma once

#include "audio/RecordingTimeline.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// A gain the user may change at any moment, applied to what was captured from
// that moment on. The mixer places a piece by when it was captured, sometimes
// seconds later (a new stream waits for its clock, a held-up process catches
// up), and a change must not reach back over what was captured before it.
class TimedGain {
public:
    explicit TimedGain(float gain)
        : m_latest(gain)
        , m_base(gain)
    {
    }

    // Any thread: `gain` holds for what is captured from `seconds` on
    // (seconds on the recording's steady clock, never earlier than the last
    // change's).
    void set(float gain, double seconds);
    // Any thread: the gain last set.
    float latest() const { return m_latest.load(std::memory_order_relaxed); }

    struct Span {
        float gain;
        // The position where the next change takes over, when one is waiting.
        std::optional<double> nextChangeAt;
    };
    // The mixer's queue: the gain at `position` of `recording`; changes that
    // took over before it are forgotten.
    Span at(double position, const RecordingTimeline& recording);

private:
    struct Change {
        double seconds;
        float gain;
    };
    std::atomic<float> m_latest;
    std::mutex m_lock;
    float m_base; // before the first waiting change
    std::vector<Change> m_changes;
};
