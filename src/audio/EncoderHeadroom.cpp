/*
 * Converts interleaved 16-bit frames to floats, runs them through the look-ahead limiter a block
 * at a time, and turns them back into 16-bit samples scaled down by shine's gain.
 */
#include "audio/EncoderHeadroom.h"

#include <algorithm>
#include <cmath>

EncoderHeadroom::EncoderHeadroom(int sampleRate, int channels)
    : m_limiter(sampleRate, 0.001, 0.02, kCeiling)
    , m_channels(channels == 1 ? 1 : 2)
    , m_left(kBlockFrames)
    , m_right(kBlockFrames)
{
}

void EncoderHeadroom::process(const int16_t* in, int16_t* out, size_t frames)
{
    constexpr float toFloat = 1.0f / 32768.0f;
    // Dividing by shine's gain cancels the boost shine adds: a limited value of 0.5 becomes about
    // 14565 rather than 16384.
    constexpr float toShine = 32768.0f / kShineGain;
    const auto toSample = [](float value) {
        return static_cast<int16_t>(std::lrint(std::clamp(value * toShine, -32768.0f, 32767.0f)));
    };
    for (size_t done = 0; done < frames;) {
        // Blocks are capped at kBlockFrames, the size of the scratch buffers; 2500 frames go
        // through as 1152, 1152 and 196.
        const size_t count = std::min(kBlockFrames, frames - done);
        // Each block is read whole into the float buffers before any of it is written, which is
        // why `out` may be `in`.
        const int16_t* source = in + done * m_channels;
        int16_t* target = out + done * m_channels;
        if (m_channels == 1) {
            for (size_t i = 0; i < count; ++i)
                m_left[i] = source[i] * toFloat;
            m_limiter.processSame(m_left.data(), count);
            for (size_t i = 0; i < count; ++i)
                target[i] = toSample(m_left[i]);
        } else {
            for (size_t i = 0; i < count; ++i) {
                m_left[i] = source[2 * i] * toFloat;
                m_right[i] = source[2 * i + 1] * toFloat;
            }
            m_limiter.process(m_left.data(), m_right.data(), count);
            for (size_t i = 0; i < count; ++i) {
                target[2 * i] = toSample(m_left[i]);
                target[2 * i + 1] = toSample(m_right[i]);
            }
        }
        done += count;
    }
}
