/*
 * Keeps the recorded stretches in order, each with its start, its end once paused, and its file
 * position. Each resume opens a stretch whose position is where the one before it ended. Lookups
 * search these stretches.
 */
#include "audio/RecordingTimeline.h"

#include <algorithm>

void RecordingTimeline::start(double seconds)
{
    m_stretches.assign(1, Stretch{seconds, std::nullopt, 0});
}

void RecordingTimeline::pause(double seconds)
{
    // Ignored before a start or while already paused.
    if (m_stretches.empty() || m_stretches.back().until)
        return;
    Stretch& open = m_stretches.back();
    // Never ends before it began.
    open.until = std::max(seconds, open.from);
}

void RecordingTimeline::resume(double seconds)
{
    if (m_stretches.empty() || !m_stretches.back().until)
        return;
    const Stretch& last = m_stretches.back();
    // For example, a stretch at position 0 from 10 s to 12 s ends at frame 88,200.
    const double position = last.position + (*last.until - last.from) * rate;
    m_stretches.push_back(Stretch{std::max(seconds, *last.until), std::nullopt, position});
}

std::optional<double> RecordingTimeline::positionOf(double seconds) const
{
    // Searches from the newest stretch back, so the first one starting by `seconds` is the one
    // that holds it.
    for (auto it = m_stretches.rbegin(); it != m_stretches.rend(); ++it) {
        if (seconds < it->from)
            continue;
        if (it->until && seconds >= *it->until)
            return std::nullopt;
        return it->position + (seconds - it->from) * rate;
    }
    return std::nullopt;
}

double RecordingTimeline::reachedBy(double seconds) const
{
    for (auto it = m_stretches.rbegin(); it != m_stretches.rend(); ++it) {
        if (seconds < it->from)
            continue;
        // Inside a pause, the file reaches only the paused stretch's end.
        const double end = it->until ? std::min(seconds, *it->until) : seconds;
        return it->position + (end - it->from) * rate;
    }
    return 0;
}

std::optional<double> RecordingTimeline::nextRecordedAfter(double seconds) const
{
    // The first stretch starting after `seconds` is the earliest, because starts only increase.
    for (const Stretch& stretch : m_stretches) {
        if (stretch.from > seconds)
            return stretch.from;
    }
    return std::nullopt;
}
