#pragma once

#include <cstdint>
#include <vector>

// A sine with a 40 ms gap in every quarter second, at a place drawn from a
// seed: any stretch of a recording of it can be traced back to the moment it
// was played. Where a recording holds the gap of quarter k, `delta` (the
// recording's time less the tone's time) says how far the tone stands from
// where it was played; a change of delta is audio lost or added, and the
// difference of two tones' deltas is how they stand against each other.
namespace TracedTone {

constexpr double blockSeconds = 0.25;
constexpr double gapSeconds = 0.04;

// Interleaved stereo, 44,100 Hz.
std::vector<int16_t> make(double frequency, double seconds, unsigned seed, double amplitude = 0.3);

struct Placement {
    double at;    // seconds into the recording
    long block;   // which quarter of the tone
    double delta; // at less the moment that quarter's gap was played
};

// The gaps of the tone at `frequency` heard in interleaved stereo audio (the
// left channel), traced to the quarters they belong to. Other tones do not
// disturb it when they and it are multiples of 220.5 Hz.
std::vector<Placement> trace(const std::vector<int16_t>& interleaved, double frequency, unsigned seed);

// The delta that holds at `seconds`: the latest placement at or before it.
// Nothing (NaN) before the first.
double deltaAt(const std::vector<Placement>& placements, double seconds);

} // namespace TracedTone
