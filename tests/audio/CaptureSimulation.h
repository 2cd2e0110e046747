#pragma once

#include "audio/AudioMixer.h"
#include "audio/CaptureTiming.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

// Two sound sources as a sound server delivers them, with what can happen to
// them: device clocks that run fast or slow, audio lost on the way, streams
// that end and are opened again, a process held up so that pieces arrive in
// bursts. Every frame carries the moment it was captured, so the mix can be
// traced back: the microphone's in the left channel, the system audio's in the
// right, each as `codeFloor` + (tick mod `codeModulus`), tick = capture time x
// 44,100; 0 is silence. The floor keeps every stretch loud enough that the
// mixer's boost for a soft voice leaves it alone.
class CaptureSimulation {
public:
    static constexpr double rate = 44100;
    static constexpr int codeModulus = 25000;
    static constexpr int codeFloor = 2000;
    static constexpr double forever = std::numeric_limits<double>::infinity();

    struct Stream {
        double start = 0;        // when its first frame was captured
        double end = forever;    // when it stops capturing
        double ppm = 0;          // how much faster than 44,100 Hz its device runs
        // (moment, seconds): from that moment on, that much audio never arrives.
        std::vector<std::pair<double, double>> losses;
    };
    struct Source {
        std::vector<Stream> streams;
        double latency = 0.02; // a piece arrives this long after its last frame
        double latencyJitter = 0.01;
        // Reports lag what they report by up to this (a server moving audio in blocks).
        double reportJitter = 0.021;
        // Extra wait of this source's pieces after a hold-up.
        double holdUpLag = 0;
        // A virtual source that buffers more and more and then lets go: its
        // reports come later by up to this, growing over `creepPeriod`.
        double reportCreep = 0;
        double creepPeriod = 1;
    };
    struct HoldUp {
        double from;
        double until;
    };
    struct Delivery {
        AudioMixer::Source source;
        double arrival;
        std::vector<int16_t> samples;
        CaptureTiming timing;
    };

    // Deliveries of what was captured until `until`.
    CaptureSimulation(Source microphone, Source system, std::vector<HoldUp> holdUps, double until, unsigned seed = 1);
    ~CaptureSimulation();

    // The next delivery of either source, in order of arrival; nothing once
    // both are done.
    std::optional<Delivery> next();

    // Whether a source captured the moment `seconds` (a stream ran, nothing lost).
    bool captured(AudioMixer::Source source, double seconds) const;
    // Whether the moment of `tick` (seconds x 44,100) reached the mixer from a source.
    bool delivered(AudioMixer::Source source, int64_t tick) const;
    // The capture tick a frame of the mix carries for a source, near the
    // tick `expected` (codes repeat); nothing for silence.
    static std::optional<int64_t> decode(int16_t code, int64_t expected);

private:
    class SourceFeed;
    std::unique_ptr<SourceFeed> m_feeds[2];
    std::optional<Delivery> m_pending[2];
};
