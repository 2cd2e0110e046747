/*
 * Runs the Goertzel filter for one frequency over the mono mix of interleaved 16-bit frames.
 * amplitude covers one stretch of frames. peakAmplitude slides half-overlapping windows over the
 * whole signal and keeps the largest result. amplitudeNear tries evenly spaced frequencies around
 * the given one and keeps the largest.
 */
#include "support/ToneDetector.h"

#include <algorithm>
#include <cmath>

namespace ToneDetector {

double amplitude(const std::vector<int16_t>& interleaved, int channels, int sampleRate, double frequency,
                 size_t firstFrame, size_t count)
{
    const size_t frames = interleaved.size() / size_t(channels);
    // A stretch that starts past the end, or has no frames left, gives 0. Otherwise count is
    // clipped to the frames that remain.
    if (firstFrame >= frames)
        return 0;
    count = std::min(count, frames - firstFrame);
    if (count == 0)
        return 0;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double previous = 0, beforePrevious = 0;
    for (size_t i = 0; i < count; ++i) {
        double sample = 0;
        for (int c = 0; c < channels; ++c)
            sample += interleaved[(firstFrame + i) * size_t(channels) + size_t(c)];
        // The channels are averaged and scaled to about -1…1.
        sample /= 32768.0 * channels;
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Scaling by 2/count makes a full-scale sine over the whole window come out near 1.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(count);
}

double peakAmplitude(const std::vector<int16_t>& interleaved, int channels, int sampleRate, double frequency,
                     double windowSeconds)
{
    const size_t window = size_t(windowSeconds * sampleRate);
    const size_t frames = interleaved.size() / size_t(channels);
    double peak = 0;
    // Windows overlap by half. With 0.25 s at 44,100 Hz, a window is 11,025 frames and each step
    // is 5,512. A signal shorter than one window gives 0.
    for (size_t first = 0; first + window <= frames; first += window / 2)
        peak = std::max(peak, amplitude(interleaved, channels, sampleRate, frequency, first, window));
    return peak;
}

} // namespace ToneDetector

double ToneDetector::amplitudeNear(const std::vector<int16_t>& interleaved, int channels, int sampleRate,
                                   double frequency, size_t firstFrame, size_t count, double relativeTolerance)
{
    // Steps fine enough that the window's resolution never falls between two.
    const double windowSeconds = double(count) / sampleRate;
    // With a tolerance of 0.005 at 1,000 Hz over 1 s, ceil(16.7) gives 17 steps. That tries 35
    // frequencies from 995 to 1,005 Hz, about 0.29 Hz apart, which is finer than the window's 1 Hz
    // resolution.
    const int steps = std::max(1, int(std::ceil(relativeTolerance * frequency * windowSeconds / 0.3)));
    double best = 0;
    for (int i = -steps; i <= steps; ++i)
        best = std::max(best, amplitude(interleaved, channels, sampleRate, frequency * (1 + relativeTolerance * i / steps),
                                        firstFrame, count));
    return best;
}
