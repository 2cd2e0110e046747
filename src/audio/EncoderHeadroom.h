#pragma once

#include "audio/PeakLimiter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Shapes the samples handed to shine so that what it writes decodes at their
// level and within full scale. shine decodes 1.02 dB louder than its input at
// every frequency (measured with sines from 10 Hz to 16 kHz and decoded by
// libmpg123 and ffmpeg alike); its fixed-point stages also run out of range
// above about -4 dBFS of input, where a sine comes back up to 5 dB louder
// than it went in. So the gain is taken off first, and a look-ahead limiter
// keeps the peaks at `kCeiling` of the decoded level, below that range.
class EncoderHeadroom {
public:
    // shine's gain, as an amplitude ratio.
    static constexpr float kShineGain = 1.1249f;
    // The highest peak, as decoded, that the encoder passes: -3 dBFS.
    static constexpr float kCeiling = 0.7079f;

    EncoderHeadroom(int sampleRate, int channels);

    // Shapes `frames` interleaved frames of `in` into `out` (which may be
    // `in`); the output lags the input by `latencyFrames()`, silence first.
    void process(const int16_t* in, int16_t* out, size_t frames);
    size_t latencyFrames() const { return m_limiter.latencyFrames(); }

private:
    static constexpr size_t kBlockFrames = 1152;

    PeakLimiter m_limiter;
    int m_channels;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
