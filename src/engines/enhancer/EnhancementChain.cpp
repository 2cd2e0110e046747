#include "engines/enhancer/EnhancementChain.h"

#include "audio/EncoderHeadroom.h"

#include <algorithm>
#include <cstring>

EnhancementChain::EnhancementChain()
    : m_isolation(kSampleRate)
    , m_equalizer(kSampleRate)
    , m_dynamics(kSampleRate)
    // The encoder's ceiling: its own limiter then has nothing left to do,
    // and the copy decodes with the margin the encoder needs.
    , m_limiter(kSampleRate, 0.001, 0.02, EncoderHeadroom::kCeiling)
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
