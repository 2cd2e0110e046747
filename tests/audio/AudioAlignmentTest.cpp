#include "CaptureSimulation.h"

#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Source = AudioMixer::Source;
using Sim = CaptureSimulation;

namespace {

class UnityProbe : public AudioHardwareProbe {
public:
    std::optional<float> defaultInputVolume() override { return 1.0f; }
    std::optional<QString> defaultOutputDeviceName() override { return std::nullopt; }
};

// A steady stream from the start on.
Sim::Stream steady(double ppm = 0)
{
    Sim::Stream stream;
    stream.ppm = ppm;
    return stream;
}

Sim::Source source(std::vector<Sim::Stream> streams, double holdUpLag = 0)
{
    Sim::Source s;
    s.streams = std::move(streams);
    s.holdUpLag = holdUpLag;
    return s;
}

struct AlignmentCase {
    std::string name;
    Sim::Source mic;
    Sim::Source system;
    std::vector<Sim::HoldUp> holdUps;
    double seconds;
    // Where the sources are first checked for being placed right (a virtual
    // source's buffering shows only over a cycle or two of it).
    double placedFrom = 1.0;
};

// Follows the mix as it comes: for each source, where the moment each frame
// carries was captured, and the placement error at every whole second.
class MixTrace {
public:
    explicit MixTrace(double seconds)
        : m_present{std::vector<bool>(size_t(seconds * Sim::rate), false),
                    std::vector<bool>(size_t(seconds * Sim::rate), false)}
        , m_errors{std::vector<std::vector<int64_t>>(size_t(seconds) + 1),
                   std::vector<std::vector<int64_t>>(size_t(seconds) + 1)}
    {
    }

    void add(const std::vector<int16_t>& samples)
    {
        for (size_t i = 0; i + 1 < samples.size(); i += 2, ++m_frames) {
            const int64_t frame = m_frames;
            const auto second = size_t(frame / int64_t(Sim::rate));
            const bool checked = frame - int64_t(second) * int64_t(Sim::rate) < 21 && second < m_errors[0].size();
            for (size_t channel : {size_t(0), size_t(1)}) {
                if (samples[i + channel] == 0) {
                    if (m_silentSince[channel] < 0)
                        m_silentSince[channel] = frame;
                    continue;
                }
                endSilence(channel, frame);
                // Mostly the moment after the last one.
                const int64_t next = m_lastTick[channel] + 1;
                const std::optional<int64_t> tick = samples[i + channel] == Sim::codeFloor + next % Sim::codeModulus
                    ? std::optional(next)
                    : Sim::decode(samples[i + channel], frame);
                if (!tick)
                    continue;
                m_lastTick[channel] = *tick;
                if (*tick >= 0 && size_t(*tick) < m_present[channel].size())
                    m_present[channel][size_t(*tick)] = true;
                if (checked)
                    m_errors[channel][second].push_back(*tick - frame);
            }
        }
    }

    // Ends what silence is open, at the end of the mix.
    void finish()
    {
        for (size_t channel : {size_t(0), size_t(1)})
            endSilence(channel, m_frames);
    }
    // Where each source was silent for 10 ms or more: first frame, frames.
    const std::vector<std::pair<int64_t, int64_t>>& silences(size_t channel) const { return m_silences[channel]; }

    int64_t frames() const { return m_frames; }
    bool present(size_t channel, size_t tick) const { return m_present[channel][tick]; }
    // The placement error (seconds) of a source's frames at a whole second,
    // or nothing where it is silent.
    std::optional<double> error(size_t channel, size_t second) const
    {
        std::vector<int64_t> errors = m_errors[channel][second];
        if (errors.size() < 11)
            return std::nullopt;
        std::nth_element(errors.begin(), errors.begin() + long(errors.size() / 2), errors.end());
        return double(errors[errors.size() / 2]) / Sim::rate;
    }

private:
    void endSilence(size_t channel, int64_t frame)
    {
        if (m_silentSince[channel] >= 0 && frame - m_silentSince[channel] >= int64_t(0.01 * Sim::rate))
            m_silences[channel].push_back({m_silentSince[channel], frame - m_silentSince[channel]});
        m_silentSince[channel] = -1;
    }

    int64_t m_frames = 0;
    int64_t m_silentSince[2] = {-1, -1};
    std::vector<std::pair<int64_t, int64_t>> m_silences[2];
    int64_t m_lastTick[2] = {-2, -2};
    std::vector<bool> m_present[2];
    std::vector<std::vector<int64_t>> m_errors[2];
};

class AudioAlignment : public ::testing::TestWithParam<AlignmentCase> {};

} // namespace

// Two sources delivered as a sound server does, with every kind of trouble:
// at every second of the mix, each source's frames are the ones captured at
// that moment, and the two are within 10 ms of each other; a moment a source
// did not capture is silent in its place; and nothing it delivered is missing
// but for the odd frame merged into its neighbour to follow a drifting clock.
// The server's reports come late by up to a PipeWire block (21 ms) at random,
// the hardest case. Events fall between the seconds checked: a loss is found
// from the reports, a tenth of a second apart, and the frames around it may
// sit on either side of the silence put in its place.
TEST_P(AudioAlignment, PlacesEachSourceByWhenItWasCaptured)
{
    const AlignmentCase& c = GetParam();
    double now = 0;
    AudioMixer mixer(std::make_shared<UnityProbe>(), [&now] { return now; });
    mixer.setMicGain(1.0f);
    mixer.setSysGain(1.0f);
    mixer.setEchoGuardEnabled(false);
    mixer.reset(0.0);
    Sim simulation(c.mic, c.system, c.holdUps, c.seconds);
    MixTrace mix(c.seconds);
    double longestLag = 0;
    double longestLagAt = 0;
    while (std::optional<Sim::Delivery> delivery = simulation.next()) {
        now = delivery->arrival;
        for (const MixStep& step : mixer.mixDelivery(delivery->source, delivery->samples, delivery->timing).steps)
            mix.add(step.samples);
        // Nothing piles up: the mix follows the sources within a moment,
        // but for the wait after a hold-up for what it held up.
        const bool afterHoldUp = std::any_of(c.holdUps.begin(), c.holdUps.end(), [&](const Sim::HoldUp& hold) {
            return now >= hold.from && now < hold.until + 3;
        });
        const double lag = now - double(mix.frames()) / Sim::rate;
        if (!afterHoldUp && lag > longestLag) {
            longestLag = lag;
            longestLagAt = now;
        }
    }
    EXPECT_LT(longestLag, 2.5) << "the mix trailed the sources by " << longestLag << " s at " << longestLagAt << " s";
    now = c.seconds + 2;
    mixer.stopAt(c.seconds);
    mix.add(mixer.flush());
    mix.finish();
    ASSERT_NEAR(double(mix.frames()) / Sim::rate, c.seconds, 0.01) << "the mix ends at the stop";
    // No silence where a source captured.
    for (Source s : {Source::Microphone, Source::System}) {
        for (const auto& [first, frames] : mix.silences(s == Source::Microphone ? 0 : 1)) {
            const double from = double(first) / Sim::rate;
            const double until = double(first + frames) / Sim::rate;
            const bool captured = simulation.captured(s, from + 0.005) && simulation.captured(s, (from + until) / 2)
                && simulation.captured(s, until - 0.005);
            EXPECT_FALSE(captured) << (s == Source::Microphone ? "the microphone" : "the system audio")
                                   << " is silent from " << from << " s to " << until << " s, where it captured";
        }
    }

    int failures = 0;
    for (size_t second = 1; double(second) < c.seconds - 0.5 && failures < 5; ++second) {
        const auto at = double(second);
        std::optional<double> errors[2];
        for (Source s : {Source::Microphone, Source::System}) {
            const size_t channel = s == Source::Microphone ? 0 : 1;
            const char* name = channel == 0 ? "the microphone" : "the system audio";
            const bool captured = simulation.captured(s, at) && simulation.captured(s, at + 21 / Sim::rate);
            errors[channel] = mix.error(channel, second);
            if (at < c.placedFrom)
                errors[channel].reset();
            if (captured && !mix.error(channel, second)) {
                ADD_FAILURE() << name << " missing at " << at << " s";
                ++failures;
            } else if (!captured && mix.error(channel, second)) {
                ADD_FAILURE() << name << " heard at " << at << " s, which it did not capture";
                ++failures;
            } else if (errors[channel] && std::abs(*errors[channel]) > 0.010) {
                ADD_FAILURE() << name << " at " << at << " s was captured " << *errors[channel] * 1000 << " ms off";
                ++failures;
            }
        }
        if (errors[0] && errors[1] && std::abs(*errors[0] - *errors[1]) > 0.010) {
            ADD_FAILURE() << "the sources are " << (*errors[0] - *errors[1]) * 1000 << " ms apart at " << at << " s";
            ++failures;
        }
    }

    // Nothing delivered is missing: every frame of the mix names the moment
    // it was captured; a moment delivered and never named is lost, but for
    // single frames merged into their neighbours, and where a new stream takes
    // over from the one before, the stretch their placements may differ by.
    for (Source s : {Source::Microphone, Source::System}) {
        const size_t channel = s == Source::Microphone ? 0 : 1;
        const auto ticks = size_t(c.seconds * Sim::rate);
        // A frame placed a moment before the start or after the stop, within
        // what placement allows, falls out of the recording.
        const auto edge = size_t(0.01 * Sim::rate);
        size_t run = 0;
        size_t longest = 0;
        double longestAt = 0;
        for (size_t tick = edge; tick + edge < ticks; ++tick) {
            run = simulation.delivered(s, int64_t(tick)) && !mix.present(channel, tick) ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                longestAt = double(tick) / Sim::rate;
            }
        }
        EXPECT_LE(longest, size_t(0.005 * Sim::rate)) << (channel == 0 ? "the microphone" : "the system audio")
                                                       << " lost " << longest << " frames in a row, up to "
                                                       << longestAt << " s";
    }
}

namespace {

std::vector<AlignmentCase> alignmentCases()
{
    std::vector<AlignmentCase> cases;
    cases.push_back({"Steady", source({steady()}), source({steady()}), {}, 30});
    // The whole process stopped for a second and for five: both sources
    // arrive late, in bursts, the system audio's a third of a second after
    // the microphone's. Late, not lost.
    cases.push_back({"HeldUp", source({steady()}), source({steady()}, 0.3), {{5.3, 6.3}, {12.4, 17.4}}, 25});
    cases.push_back({"HeldUpSystemFirst", source({steady()}, 0.4), source({steady()}), {{5.3, 10.3}}, 16});
    // Real losses of 0.05 to 0.6 s on either side.
    {
        Sim::Stream mic = steady();
        mic.losses = {{3.5, 0.05}, {8.5, 0.3}, {13.45, 0.6}};
        Sim::Stream system = steady();
        system.losses = {{5.5, 0.1}, {10.55, 0.6}, {16.5, 0.05}};
        cases.push_back({"Losses", source({mic}), source({system}), {}, 20});
    }
    // The system audio's stream opened again: once overlapping the old one
    // (a followed output), once after a gap (the output went away first).
    {
        Sim::Stream first = steady();
        first.end = 5.6;
        Sim::Stream second = steady();
        second.start = 5.45;
        second.end = 10.4;
        Sim::Stream third = steady();
        third.start = 10.7;
        cases.push_back({"Reopened", source({steady()}), source({first, second, third}), {}, 15});
    }
    // The microphone unplugged at 4.5 s and back at 7.5 s.
    {
        Sim::Stream before = steady();
        before.end = 4.5;
        Sim::Stream after = steady();
        after.start = 7.5;
        cases.push_back({"MicrophoneBack", source({before, after}), source({steady()}), {}, 12});
    }
    // One source stops for good.
    {
        Sim::Stream mic = steady();
        mic.end = 4.5;
        cases.push_back({"StopsForGood", source({mic}), source({steady()}), {}, 10});
    }
    // One source starts 0.3 s late.
    {
        Sim::Stream system = steady();
        system.start = 0.3;
        cases.push_back({"StartsLate", source({steady()}), source({system}), {}, 6});
    }
    // A virtual microphone whose reports creep 40 ms later over four seconds
    // and then fall back, again and again: no loss, and nothing added.
    {
        Sim::Source mic = source({steady()});
        mic.reportCreep = 0.04;
        mic.creepPeriod = 4;
        cases.push_back({"VirtualSource", mic, source({steady()}), {}, 30, 10});
    }
    // Two device clocks 100 ppm apart, for an hour.
    cases.push_back({"TwoClocksForAnHour", source({steady(50)}), source({steady(-50)}), {}, 3600});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(AudioMixer, AudioAlignment, ::testing::ValuesIn(alignmentCases()),
                         [](const auto& row) { return row.param.name; });
