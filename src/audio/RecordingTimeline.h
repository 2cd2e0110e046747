#pragma once

#include <optional>
#include <vector>

// Where the moments of a recording lie in its file: the file holds what was
// captured from the start on, without the pauses, and nothing after the stop.
// Times are seconds on the steady clock; positions are frames at 44,100 Hz
// from the file's start.
class RecordingTimeline {
public:
    static constexpr double rate = 44100;

    // Forgets the stretches of an earlier recording.
    void start(double seconds);
    // The stretch recording now ends at `seconds`; a stop is a pause that
    // is never resumed.
    void pause(double seconds);
    void resume(double seconds);
    bool isStarted() const { return !m_stretches.empty(); }
    // When recording started; 0 before.
    double startedAt() const { return m_stretches.empty() ? 0 : m_stretches.front().from; }

    // The position of what was captured at `seconds`; nothing before the
    // start and within a pause.
    std::optional<double> positionOf(double seconds) const;
    // How far the file reaches with what was captured up to `seconds`.
    double reachedBy(double seconds) const;
    // The moment recording goes on again after `seconds` (the next resume),
    // when that is known.
    std::optional<double> nextRecordedAfter(double seconds) const;

private:
    struct Stretch {
        double from;
        std::optional<double> until;
        double position; // of `from`
    };
    std::vector<Stretch> m_stretches;
};
