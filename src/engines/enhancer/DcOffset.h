#pragma once

#include <cstdint>

class RecordingDecoder;

// A constant offset in a recording's samples (a cheap microphone's, or a
// sound card's), per channel, measured over the first and the last second.
// The enhancer takes it out before anything else: its high-pass would remove
// it too, but with a step at the file's start and end, where the offset
// begins and ends against silence. The offset removed glides from the one at
// the start to the one at the end, so a drifting offset makes no step either.
class DcOffset {
public:
    // Reads the first and last second of `decoder` (which holds `frames`
    // frames) and sets it back to its start. False when that fails.
    bool measure(RecordingDecoder& decoder, int64_t frames);

    // Offsets below this (in 16-bit steps) are left alone: speech alone
    // averages to a step or two over a second, and files without an offset
    // then come out exactly as before.
    static constexpr double kSmallestSteps = 8;
    bool isPresent() const { return m_present; }

    // Removes the offset from `frames` interleaved stereo frames that start
    // at frame `position` of the file.
    void remove(int16_t* interleaved, int64_t frames, int64_t position) const;

private:
    double m_start[2] = {};
    double m_end[2] = {};
    double m_startAt = 0; // the frames the two measurements stand for
    double m_endAt = 0;
    bool m_present = false;
};
