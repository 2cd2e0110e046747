#include "support/TracedTone.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <random>

namespace {

constexpr double rate = 44100;

// Where each quarter's gap starts, from the tone's start.
std::vector<double> gapStarts(unsigned seed, size_t blocks)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0.02, TracedTone::blockSeconds - TracedTone::gapSeconds - 0.02);
    std::vector<double> starts(blocks);
    for (size_t k = 0; k < blocks; ++k)
        starts[k] = double(k) * TracedTone::blockSeconds + within(random);
    return starts;
}

// Start times of the gaps in the tone at `frequency`: its level, taken over
// 200 frames (a whole number of periods of every multiple of 220.5 Hz),
// below half its usual level for about the gap's length.
std::vector<double> findGaps(const std::vector<int16_t>& interleaved, double frequency)
{
    const size_t frames = interleaved.size() / 2;
    constexpr size_t window = 200;
    if (frames <= window)
        return {};
    std::vector<std::complex<double>> sums(frames + 1);
    const double step = 2 * M_PI * frequency / rate;
    for (size_t i = 0; i < frames; ++i)
        sums[i + 1] = sums[i] + double(interleaved[2 * i]) / 32768 * std::polar(1.0, -step * double(i));
    std::vector<double> level(frames - window);
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = std::abs(sums[i + window] - sums[i]) / window * 2;
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() * 9 / 10), sorted.end());
    const double half = sorted[sorted.size() * 9 / 10] / 2;
    std::vector<double> gaps;
    size_t i = 0;
    while (i < level.size()) {
        if (level[i] >= half) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < level.size() && level[i] < half)
            ++i;
        const double seconds = double(i - start) / rate;
        if (i < level.size() && seconds > 0.03 && seconds < 0.05)
            gaps.push_back((double(start) + window / 2.0) / rate);
    }
    return gaps;
}

} // namespace

namespace TracedTone {

std::vector<int16_t> make(double frequency, double seconds, unsigned seed, double amplitude)
{
    const auto frames = size_t(seconds * rate);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto value = int16_t(32767 * amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    for (double start : gapStarts(seed, size_t(seconds / blockSeconds) + 1)) {
        const auto first = size_t(start * rate);
        const auto end = std::min(frames, size_t((start + gapSeconds) * rate));
        for (size_t i = first; i < end; ++i)
            samples[2 * i] = samples[2 * i + 1] = 0;
    }
    return samples;
}

std::vector<Placement> trace(const std::vector<int16_t>& interleaved, double frequency, unsigned seed)
{
    const std::vector<double> gaps = findGaps(interleaved, frequency);
    // Tones of up to ten minutes.
    const std::vector<double> starts = gapStarts(seed, 2400);
    // A gap belongs to the quarter it is within this of; further, it is
    // another gap, or the tone moved.
    constexpr double match = 0.003;
    const auto residual = [&](double gap, double delta, long* block) {
        const double playedAt = gap - delta;
        const auto it = std::lower_bound(starts.begin(), starts.end(), playedAt);
        long k = long(it - starts.begin());
        if (k > 0 && (k == long(starts.size()) || playedAt - starts[size_t(k - 1)] < starts[size_t(k)] - playedAt))
            --k;
        *block = k;
        return playedAt - starts[size_t(k)];
    };
    // How many of the `count` gaps after `i` a delta places on their quarters.
    const auto support = [&](size_t i, double delta, size_t count) {
        int found = 0;
        long block = 0;
        for (size_t j = i + 1; j < gaps.size() && j <= i + count; ++j) {
            if (std::abs(residual(gaps[j], delta, &block)) < match)
                ++found;
        }
        return found;
    };
    std::vector<Placement> placements;
    std::optional<double> delta;
    for (size_t i = 0; i < gaps.size(); ++i) {
        long block = 0;
        if (delta && std::abs(residual(gaps[i], *delta, &block)) < match) {
            delta = gaps[i] - starts[size_t(block)];
            placements.push_back({gaps[i], block, *delta});
            continue;
        }
        // Lost track (the start, a gap that is not the tone's, or the tone
        // moved): the quarter whose gaps the next six line up with, at least
        // four of them; of equals, the one nearest to where the tone stood.
        int bestSupport = 3;
        std::optional<long> bestBlock;
        for (long k = 0; k < long(starts.size()); ++k) {
            const double d = gaps[i] - starts[size_t(k)];
            const int found = support(i, d, 6);
            if (found > bestSupport
                || (found == bestSupport && bestBlock && delta
                    && std::abs(d - *delta) < std::abs(gaps[i] - starts[size_t(*bestBlock)] - *delta))) {
                bestSupport = found;
                bestBlock = k;
            }
        }
        if (bestBlock) {
            delta = gaps[i] - starts[size_t(*bestBlock)];
            placements.push_back({gaps[i], *bestBlock, *delta});
        }
    }
    return placements;
}

double deltaAt(const std::vector<Placement>& placements, double seconds)
{
    const auto after = std::upper_bound(placements.begin(), placements.end(), seconds,
                                        [](double s, const Placement& p) { return s < p.at; });
    if (after == placements.begin())
        return std::numeric_limits<double>::quiet_NaN();
    return std::prev(after)->delta;
}

} // namespace TracedTone
