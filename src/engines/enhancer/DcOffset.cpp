/*
 * Measures each channel's mean sample over a first and a last one-second window of decoded stereo.
 * Removal then subtracts an offset interpolated linearly between the two means by frame position.
 * `measure` must run before `remove`, and it leaves the decoder set to the whole file, so reading
 * can begin at frame 0.
 */
#include "engines/enhancer/DcOffset.h"

#include "audio/RecordingDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t kWindowFrames = RecordingDecoder::kSampleRate;

// Mean of each channel over `frames` frames from where the decoder stands;
// false on a decoding error or when it ends first.
bool meanOf(RecordingDecoder& decoder, int64_t frames, double* mean)
{
    std::vector<int16_t> block(2 * 4096);
    double sum[2] = {};
    int64_t done = 0;
    while (done < frames) {
        const int64_t read = decoder.read(block.data(), std::min<int64_t>(4096, frames - done));
        // Ending early is not a failure: the mean divides by the frames actually read, and only
        // reading none returns false.
        if (read <= 0)
            break;
        for (int64_t i = 0; i < read; ++i) {
            sum[0] += block[2 * i];
            sum[1] += block[2 * i + 1];
        }
        done += read;
    }
    if (done == 0)
        return false;
    mean[0] = sum[0] / double(done);
    mean[1] = sum[1] / double(done);
    return true;
}

} // namespace

bool DcOffset::measure(RecordingDecoder& decoder, int64_t frames)
{
    m_present = false;
    const double rate = RecordingDecoder::kSampleRate;
    const double seconds = double(frames) / rate;
    // A file shorter than a second has both windows cover all of it. Zero frames leaves the offset
    // absent and the decoder untouched.
    const int64_t window = std::min(kWindowFrames, frames);
    if (window <= 0)
        return true;
    const double windowSeconds = double(window) / rate;
    if (!decoder.setRange(0, windowSeconds) || !meanOf(decoder, window, m_start))
        return false;
    if (!decoder.setRange(seconds - windowSeconds, seconds) || !meanOf(decoder, window, m_end))
        return false;
    // Each mean stands for its window's middle frame: a 44100-frame window in 441000 frames gives
    // 22050 and 418950.
    m_startAt = double(window) / 2;
    m_endAt = double(frames) - double(window) / 2;
    for (int channel = 0; channel < 2; ++channel) {
        // Any one of the four means reaching the threshold turns removal on.
        if (std::fabs(m_start[channel]) >= kSmallestSteps || std::fabs(m_end[channel]) >= kSmallestSteps)
            m_present = true;
    }
    return decoder.setRange(0, seconds);
}

void DcOffset::remove(int16_t* interleaved, int64_t frames, int64_t position) const
{
    if (!m_present)
        return;
    // When both windows cover the whole file, their centres coincide, and the floor of 1 avoids
    // dividing by zero.
    const double span = std::max(1.0, m_endAt - m_startAt);
    for (int64_t i = 0; i < frames; ++i) {
        // Frames before the first centre take the start offset, and frames after the last take the
        // end offset.
        const double along = std::clamp((double(position + i) - m_startAt) / span, 0.0, 1.0);
        for (int channel = 0; channel < 2; ++channel) {
            const double offset = m_start[channel] + (m_end[channel] - m_start[channel]) * along;
            const double value = std::round(double(interleaved[2 * i + channel]) - offset);
            interleaved[2 * i + channel] = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
        }
    }
}
