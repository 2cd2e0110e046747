/*
 * set() appends timed changes under the lock, and at() folds every change that the mixer's
 * position has reached into the base gain and drops it from the queue.
 */
#include "audio/TimedGain.h"

#include <algorithm>

void TimedGain::set(float gain, double seconds)
{
    std::lock_guard lock(m_lock);
    m_latest.store(gain, std::memory_order_relaxed);
    if (!m_changes.empty())
        seconds = std::max(seconds, m_changes.back().seconds);
    m_changes.push_back(Change{seconds, gain});
}

TimedGain::Span TimedGain::at(double position, const RecordingTimeline& recording)
{
    std::lock_guard lock(m_lock);
    auto waiting = m_changes.begin();
    // A change made before the start or in a pause takes over where
    // recording goes on.
    while (waiting != m_changes.end() && recording.reachedBy(waiting->seconds) <= position) {
        m_base = waiting->gain;
        ++waiting;
    }
    m_changes.erase(m_changes.begin(), waiting);
    if (m_changes.empty())
        return Span{m_base, std::nullopt};
    return Span{m_base, recording.reachedBy(m_changes.front().seconds)};
}
