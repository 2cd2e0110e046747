#include "engines/enhancer/EnhancementChain.h"

#include "audio/EncoderHeadroom.h"

#include <algorithm>
#include <cstring>

namespace {

// -5 dBFS, under the encoder's own ceiling, whose limiter then has nothing
// left to do. Clicks and bursts come out of encoding and decoding up to
// 3.5 dB higher, between samples, than the limiter let them through; from
// here the copy decodes with a true peak of about -1.5 dBFS (ffmpeg's
// ebur128: -1.3 on speech with keyboard clicks, -1.6 on noise bursts).
constexpr float kLimiterCeiling = 0.5623f;
static_assert(kLimiterCeiling < EncoderHeadroom::kCeiling);

} // namespace

EnhancementChain::EnhancementChain()
    : m_isolation(kSampleRate)
    , m_equalizer(kSampleRate)
    , m_dynamics(kSampleRate)
    , m_limiter(kSampleRate, 0.001, 0.02, kLimiterCeiling)
{
}

bool EnhancementChain::process(const int16_t* interleaved, size_t frames, float* left, float* right,
                               BlockWorker* helper)
{
    m_isolation.process(interleaved, frames, left, right, helper);
    m_equalizer.process(left, right, frames);
    // The linked stages give equal channels equal gains: when the channels
    // are equal (a recording of the microphone alone), one is enough.
    if (std::memcmp(left, right, frames * sizeof(float)) == 0 && m_limiter.delaysSameChannels()) {
        m_dynamics.processSame(left, frames);
        m_limiter.processSame(left, frames);
        std::copy_n(left, frames, right);
        return true;
    }
    m_dynamics.process(left, right, frames);
    m_limiter.process(left, right, frames);
    return false;
}
