#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Source = AudioMixer::Source;

namespace {

class FakeProbe : public AudioHardwareProbe {
public:
    std::optional<float> volume = 1.0f;
    std::optional<QString> outputName = QStringLiteral("Built-in Audio Analog Stereo");
    int volumeQueries = 0;
    int outputQueries = 0;

    std::optional<float> defaultInputVolume() override
    {
        ++volumeQueries;
        return volume;
    }
    std::optional<QString> defaultOutputDeviceName() override
    {
        ++outputQueries;
        return outputName;
    }
};

std::vector<int16_t> constantFrames(size_t frames, int16_t left, int16_t right)
{
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[2 * i] = left;
        samples[2 * i + 1] = right;
    }
    return samples;
}

std::vector<int16_t> constantFrames(size_t frames, int16_t value)
{
    return constantFrames(frames, value, value);
}

// The samples of each step, in order, after what came before.
void appendSteps(std::vector<int16_t>& mixed, const std::vector<MixStep>& steps)
{
    for (const MixStep& step : steps)
        mixed.insert(mixed.end(), step.samples.begin(), step.samples.end());
}

std::vector<size_t> stepSizes(const AudioMixer::DeliveryResult& result)
{
    std::vector<size_t> sizes;
    for (const MixStep& step : result.steps)
        sizes.push_back(step.samples.size());
    return sizes;
}

} // namespace

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixer& makeMixer()
    {
        mixer = std::make_unique<AudioMixer>(probe, [this] { return now; });
        return *mixer;
    }

    // Gains of 1 and no guard: the mix is the plain sum, for tests of the plumbing.
    AudioMixer& makePlainMixer()
    {
        makeMixer();
        mixer->setMicGain(1.0f);
        mixer->setSysGain(1.0f);
        mixer->setEchoGuardEnabled(false);
        return *mixer;
    }

    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    double now = 100.0;
    std::unique_ptr<AudioMixer> mixer;
};

TEST_F(AudioMixerTest, SoftClipsAboveTwentyEightThousandWithoutAStep)
{
    const std::pair<float, int16_t> cases[] = {
        {28000.0f, 28000}, {-28000.0f, -28000}, {28001.0f, 28001}, {30000.0f, 29890}, {-30000.0f, -29890},
        {40000.0f, 32698}, {1e6f, 32760},       {-1e6f, -32760},   {1234.9f, 1234},   {-1234.9f, -1234},
    };
    for (const auto& [y, expected] : cases)
        EXPECT_EQ(AudioMixer::toSample(AudioMixer::softClip(y)), expected) << y;

    // Louder never comes out quieter, and neighbours stay neighbours: a step
    // in the curve would be a click in every loud passage.
    float previous = AudioMixer::softClip(27000.0f);
    for (float y = 27001.0f; y < 45000.0f; y += 1.0f) {
        const float bent = AudioMixer::softClip(y);
        ASSERT_GE(bent, previous) << y;
        ASSERT_LE(bent - previous, 1.0f) << y;
        previous = bent;
    }

    // The same curve in a two-source step.
    AudioMixer& m = makePlainMixer();
    m.mixDelivery(Source::Microphone, constantFrames(576, 0));
    const auto result = m.mixDelivery(Source::System, constantFrames(576, 30000, -30000));
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_THAT(result.steps[0].samples, ElementsAreArray(constantFrames(576, 29890, -29890)));
    EXPECT_FLOAT_EQ(result.steps[0].amplitude, 29890.0f / 32768);
}

TEST_F(AudioMixerTest, AimsTheBoostAtASteadyVoiceLevel)
{
    const std::pair<float, float> cases[] = {
        {0.0f, 1.0f},    {0.002f, 1.0f},    {0.0021f, 1.5f}, {0.01f, 1.5f}, {0.0149f, 1.5f},
        {0.02f, 1.5f},   {0.03f, 1.33333f}, {0.034f, 1.17647f}, {0.035f, 1.0f}, {0.04f, 1.0f},
        {0.5f, 1.0f},
    };
    for (const auto& [level, target] : cases)
        EXPECT_NEAR(AudioMixer::boostTarget(level), target, 1e-4) << level;

    // One two-source step moves the boost 4 % of the way; 983 is a level of 0.03.
    AudioMixer& m = makeMixer();
    m.mixDelivery(Source::System, constantFrames(576, 0));
    m.mixDelivery(Source::Microphone, constantFrames(576, 983));
    EXPECT_NEAR(m.adaptiveMicBoost(), 1.0 + (0.04 / (983.0 / 32768) - 1.0) * 0.04, 1e-5);

    // Single-source steps keep it as it is.
    const float boost = m.adaptiveMicBoost();
    m.setSystemAudioEnabled(false);
    EXPECT_EQ(m.mixDelivery(Source::Microphone, constantFrames(1152, 200)).steps.size(), 2u);
    EXPECT_EQ(m.adaptiveMicBoost(), boost);
}

namespace {

// A piece of a stream whose timing the server reported: `seconds` of frames
// captured from `from` on, arriving `latency` later.
CaptureTiming timedPiece(uint64_t stream, int64_t firstFrame, double from, double seconds)
{
    CaptureTiming timing;
    timing.streamId = stream;
    timing.firstFrame = firstFrame;
    const double end = from + seconds;
    // Enough reports to place a stream, made over as long as that takes (the
    // server reports on the stream all along); the last one ends the piece.
    const int reports = int(StreamClock::reportsToPlace);
    const double apart = StreamClock::placingSeconds / (reports - 1) + 0.001;
    for (int i = reports - 1; i >= 0; --i)
        timing.reports.push_back({double(firstFrame) + (seconds - apart * i) * 44100, end - apart * i});
    timing.arrivalSeconds = end;
    return timing;
}

} // namespace

TEST_F(AudioMixerTest, ASourceThatStoppedIsSilentOnlyOnceItHasLongBeenQuiet)
{
    // Both sources delivered once; then only the leader delivers, in pieces of
    // 10 ms. The other becomes silent only when it has delivered nothing for
    // a second by the clock and trailed the leader as long; until then its
    // pieces are only late. When the whole process was held up, the leader's
    // burst comes at once and the other's right after: nothing is silent.
    struct Case {
        const char* name;
        double leadSeconds;
        double secondsPerPiece;
        bool silenced;
    };
    for (const Case& c : {Case{"late by 0.8 s", 0.8, 0.01, false}, Case{"quiet for 2 s", 2.0, 0.01, true},
                          Case{"both held up together", 2.0, 0.0, false}}) {
        SCOPED_TRACE(c.name);
        for (Source leader : {Source::Microphone, Source::System}) {
            const Source other = leader == Source::Microphone ? Source::System : Source::Microphone;
            AudioMixer& m = makePlainMixer();
            m.reset(now);
            const double start = now;
            std::vector<int16_t> mixed;
            const auto deliver = [&](Source source, uint64_t stream, int64_t firstFrame, double seconds) {
                const size_t frames = size_t(std::llround(seconds * 44100));
                const double from = start + double(firstFrame) / 44100;
                appendSteps(mixed, m.mixDelivery(source, constantFrames(frames, 2000),
                                                 timedPiece(stream, firstFrame, from, seconds))
                                       .steps);
            };
            now = start + 0.1;
            deliver(leader, 1, 0, 0.1);
            deliver(other, 2, 0, 0.1);
            int64_t led = 4410;
            for (double lead = 0; lead < c.leadSeconds - 1e-9; lead += 0.01) {
                now += c.secondsPerPiece;
                deliver(leader, 1, led, 0.01);
                led += 441;
            }
            const size_t before = mixed.size();
            // Each mixed frame is the sum of both, or the leader alone where
            // the other was silenced.
            EXPECT_EQ(std::count(mixed.begin(), mixed.end(), 2000) > 0, c.silenced);
            if (c.silenced) {
                // Silent up to a second ago, no further.
                EXPECT_NEAR(double(before / 2) / 44100, c.leadSeconds + 0.1 - AudioMixer::stallSeconds, 0.02);
            }
            // The late source catches up: whatever it delivers after its
            // silence goes where it belongs.
            deliver(other, 2, 4410, c.leadSeconds);
            EXPECT_GT(std::count(mixed.begin(), mixed.end(), 4000), 0);
            EXPECT_EQ(m.droppedFrames(other) > 0, c.silenced) << "what came after it was silenced was too late";
        }
    }
}

TEST_F(AudioMixerTest, ASourceWaitingTooLongForTheOtherIsMixedWithoutIt)
{
    // The system audio delivers now and then, but its frames stay far behind
    // (its clock reports them long ago): the microphone does not wait for it
    // beyond the limit.
    AudioMixer& m = makePlainMixer();
    m.reset(now);
    const double start = now;
    size_t mixed = 0;
    for (int half = 0; half < 80; ++half) {
        now = start + 0.5 * (half + 1);
        for (const MixStep& step : m.mixDelivery(Source::Microphone, constantFrames(22050, 2000),
                                                 timedPiece(1, half * 22050, now - 0.5, 0.5))
                                       .steps)
            mixed += step.samples.size() / 2;
        m.mixDelivery(Source::System, constantFrames(441, 100), timedPiece(2, half * 441, start + 0.01 * half, 0.01));
    }
    EXPECT_NEAR(double(mixed) / 44100, 40 - AudioMixer::queueLimitSeconds, 1.01);
}

struct ChunkCase {
    const char* name;
    bool mic;
    bool system;
    std::vector<std::pair<Source, size_t>> deliveries; // source, frames
    std::vector<size_t> lastStepSizes;                  // samples of each step of the last delivery
    size_t flushedSamples;
};

class AudioMixerChunking : public AudioMixerTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(AudioMixerChunking, MixesWholeChunksAndFlushesTheRest)
{
    const ChunkCase& c = GetParam();
    AudioMixer& m = makePlainMixer();
    m.setMicEnabled(c.mic);
    m.setSystemAudioEnabled(c.system);
    AudioMixer::DeliveryResult last;
    for (const auto& [source, frames] : c.deliveries)
        last = m.mixDelivery(source, constantFrames(frames, 100));
    EXPECT_THAT(stepSizes(last), ElementsAreArray(c.lastStepSizes));
    EXPECT_EQ(last.noSourceEnabled, !c.mic && !c.system);
    EXPECT_EQ(m.flush().size(), c.flushedSamples);
    EXPECT_TRUE(m.flush().empty());
}

INSTANTIATE_TEST_SUITE_P(AudioMixer, AudioMixerChunking, ::testing::Values(
    // Two sources: everything common to both queues at once, from 576 frames up.
    ChunkCase{"BothMixEverythingCommon", true, true, {{Source::Microphone, 1000}, {Source::System, 700}}, {1400}, 600},
    ChunkCase{"BothWaitBelowAChunk", true, true, {{Source::Microphone, 1000}, {Source::System, 575}}, {}, 2000},
    // One source: every whole chunk of 576 frames queued, the rest waits.
    ChunkCase{"MicEveryWholeChunk", true, false, {{Source::Microphone, 1500}}, {1152, 1152}, 696},
    ChunkCase{"MicWaitsForAChunk", true, false, {{Source::Microphone, 500}}, {}, 1000},
    ChunkCase{"MicCompletesAChunk", true, false, {{Source::Microphone, 500}, {Source::Microphone, 100}}, {1152}, 48},
    ChunkCase{"SystemEveryWholeChunk", false, true, {{Source::System, 3 * 576 + 1}}, {1152, 1152, 1152}, 2},
    ChunkCase{"NoSourceMixesNothing", false, false, {{Source::Microphone, 2000}}, {}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AudioMixerTest, SingleSourceQueueNeverGrowsWithLargeDeliveries)
{
    for (Source source : {Source::Microphone, Source::System}) {
        AudioMixer& m = makePlainMixer();
        m.setMicEnabled(source == Source::Microphone);
        m.setSystemAudioEnabled(source == Source::System);
        size_t steps = 0;
        for (int i = 0; i < 500; ++i) {
            steps += m.mixDelivery(source, constantFrames(1024, 50)).steps.size();
            EXPECT_LT(1024 * (i + 1) - m.mixedFrames(), int64_t(AudioMixer::chunkFrames));
        }
        EXPECT_EQ(steps, 500u * 1024 / 576);
    }
}

TEST_F(AudioMixerTest, EchoGuardLowersAQuietMicrophoneWhileSpeakersPlay)
{
    AudioMixer& m = makeMixer();
    // Microphone level 0.005 (164 / 32,768), system level 0.1 (3,277 / 32,768).
    m.mixDelivery(Source::Microphone, constantFrames(576, 164));
    ASSERT_EQ(m.mixDelivery(Source::System, constantFrames(576, 3277)).steps.size(), 1u);
    const double lowered = 0.65 + 0.35 * std::pow(0.998, 576);
    EXPECT_NEAR(m.echoGuardCurrentAttenuation(), lowered, 1e-4);

    // The system falls silent: back up by 4 % of the gap per frame.
    m.mixDelivery(Source::Microphone, constantFrames(576, 164));
    m.mixDelivery(Source::System, constantFrames(576, 0));
    EXPECT_NEAR(m.echoGuardCurrentAttenuation(), 1.0 - (1.0 - lowered) * std::pow(0.96, 576), 1e-4);
}

TEST_F(AudioMixerTest, EchoGuardStaysOffOnHeadphonesAndWhenSwitchedOff)
{
    probe->outputName = QStringLiteral("Jane's AIRPODS");
    AudioMixer& m = makeMixer();
    m.mixDelivery(Source::Microphone, constantFrames(576, 164));
    m.mixDelivery(Source::System, constantFrames(576, 3277));
    EXPECT_EQ(m.echoGuardCurrentAttenuation(), 1.0f);
    EXPECT_EQ(probe->outputQueries, 1);

    // Without the guard the output device is not asked and nothing is lowered.
    // (The gains hold for what was captured from now on: these pieces, which
    // tell nothing of their timing, are counted from the recording's start.)
    m.setMicGain(1.0f);
    m.setSysGain(0.0f);
    probe->outputName = QStringLiteral("Speakers");
    now += 10;
    m.setEchoGuardEnabled(false);
    m.mixDelivery(Source::Microphone, constantFrames(576, 164));
    const auto result = m.mixDelivery(Source::System, constantFrames(576, 3277));
    EXPECT_EQ(m.echoGuardCurrentAttenuation(), 1.0f);
    EXPECT_EQ(probe->outputQueries, 1);
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].samples.back(), int16_t(164 * m.adaptiveMicBoost()));
}

TEST_F(AudioMixerTest, CachesTheHardwareAnswers)
{
    AudioMixer& m = makeMixer();
    EXPECT_EQ(probe->volumeQueries, 1); // the constructor sets the compensation
    probe->volume = 0.5f;
    now += 0.2;
    EXPECT_EQ(m.fetchInputHardwareVolume(), 1.0f);
    now += 0.05;
    EXPECT_EQ(m.fetchInputHardwareVolume(), 0.5f);
    EXPECT_EQ(probe->volumeQueries, 2);

    EXPECT_FALSE(m.isHeadphonesOutput());
    probe->outputName = QStringLiteral("Headphones");
    now += 1.9;
    EXPECT_FALSE(m.isHeadphonesOutput());
    now += 0.1;
    EXPECT_TRUE(m.isHeadphonesOutput());
    EXPECT_EQ(probe->outputQueries, 2);
}

TEST_F(AudioMixerTest, ClampsTheInputVolume)
{
    const std::pair<std::optional<float>, float> cases[] = {
        {0.1f, 0.15f}, {0.0f, 0.15f}, {0.6f, 0.6f}, {1.0f, 1.0f}, {1.7f, 1.0f},
        {std::nullopt, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const auto& [answer, expected] : cases) {
        probe->volume = answer;
        AudioMixer& m = makeMixer();
        EXPECT_EQ(m.fetchInputHardwareVolume(), expected);
        EXPECT_FLOAT_EQ(m.smoothedHwCompensation(), 1.0f / expected);
    }
}

TEST_F(AudioMixerTest, GlidesTheCompensationTowardALoweredInputVolume)
{
    struct Case {
        bool system;
        double expected;
    };
    // Per frame with two sources, per sample with the microphone alone.
    for (const Case& c : {Case{true, 2.0 - std::pow(0.998, 576)}, Case{false, 2.0 - std::pow(0.999, 1152)}}) {
        AudioMixer& m = makeMixer();
        m.setSystemAudioEnabled(c.system);
        probe->volume = 0.5f;
        now += 1;
        m.mixDelivery(Source::System, constantFrames(576, 0));
        ASSERT_EQ(m.mixDelivery(Source::Microphone, constantFrames(576, 0)).steps.size(), 1u);
        EXPECT_NEAR(m.smoothedHwCompensation(), c.expected, 1e-4);
        // Outside a recording the level report snaps it.
        m.snapCompensationToInputVolume();
        EXPECT_EQ(m.smoothedHwCompensation(), 2.0f);
        probe->volume = 1.0f;
    }
}

TEST_F(AudioMixerTest, SingleSourceStepsClampAndScaleTheirAmplitude)
{
    AudioMixer& m = makePlainMixer();
    m.setMicEnabled(false);
    auto result = m.mixDelivery(Source::System, constantFrames(576, -32768, 32767));
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_THAT(result.steps[0].samples, ElementsAreArray(constantFrames(576, -32767, 32767)));
    EXPECT_FLOAT_EQ(result.steps[0].amplitude, 1.5f); // the peak before the clamp

    // Microphone alone: soft clip, amplitude from the level before clipping.
    m.reset();
    m.setMicEnabled(true);
    m.setSystemAudioEnabled(false);
    result = m.mixDelivery(Source::Microphone, constantFrames(576, 30000, 1000));
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_THAT(result.steps[0].samples, ElementsAreArray(constantFrames(576, 29890, 1000)));
    EXPECT_FLOAT_EQ(result.steps[0].amplitude, 30000.0f / 32768 * 1.5f);
}

TEST_F(AudioMixerTest, FlushClampsWithoutSoftClipAndPadsTheShorterQueue)
{
    AudioMixer& m = makeMixer();
    m.setMicGain(1.2f);
    m.setSysGain(0.5f);
    m.mixDelivery(Source::Microphone, {30000, -30000, 1000, 10});
    m.mixDelivery(Source::System, {-1000, 1000});
    EXPECT_THAT(m.flush(), ElementsAre(32767, -32768, 1200, 12));

    m.reset();
    m.setSystemAudioEnabled(false);
    m.mixDelivery(Source::Microphone, {30000, -30000, 1000, 0});
    EXPECT_THAT(m.flush(), ElementsAre(32767, -32767, 1200, 0));

    m.reset();
    m.setSysGain(1.0f);
    m.setMicEnabled(false);
    m.setSystemAudioEnabled(true);
    m.mixDelivery(Source::System, {-32768, 32767, 5, 6});
    EXPECT_THAT(m.flush(), ElementsAre(-32767, 32767, 5, 6));
    EXPECT_TRUE(m.flush().empty());
}

TEST_F(AudioMixerTest, ResetStartsARecordingAfresh)
{
    AudioMixer& m = makeMixer();
    m.mixDelivery(Source::Microphone, constantFrames(576, 164));
    m.mixDelivery(Source::System, constantFrames(576, 3277));
    m.mixDelivery(Source::Microphone, constantFrames(100, 164));
    probe->volume = 0.25f;
    now += 1;
    m.reset();
    EXPECT_EQ(m.mixedFrames(), 0);
    EXPECT_TRUE(m.flush().empty());
    EXPECT_EQ(m.echoGuardCurrentAttenuation(), 1.0f);
    EXPECT_EQ(m.adaptiveMicBoost(), 1.0f);
    EXPECT_EQ(m.smoothedHwCompensation(), 4.0f);
}

TEST_F(AudioMixerTest, AGainHoldsForWhatWasCapturedFromTheMomentItWasSet)
{
    // A new stream's pieces wait for its clock before they are mixed; a gain
    // set meanwhile must not reach back over what was captured before it.
    struct Case {
        const char* name;
        bool system;
        size_t slack; // frames a step may run on with the old gain
    };
    for (const Case& c : {Case{"microphone alone", false, AudioMixer::chunkFrames}, Case{"both sources", true, 0}}) {
        SCOPED_TRACE(c.name);
        AudioMixer& m = makePlainMixer();
        m.setSystemAudioEnabled(c.system);
        m.reset(now);
        const double start = now;
        std::vector<int16_t> mixed;
        const auto keep = [&](const std::vector<MixStep>& steps) { appendSteps(mixed, steps); };
        const auto deliverUntil = [&](int firstPiece, int endPiece) {
            for (int piece = firstPiece; piece < endPiece; ++piece) {
                now = start + 0.1 * (piece + 1);
                CaptureTiming timing{1, piece * 4410, now, {}};
                keep(m.mixDelivery(Source::Microphone, constantFrames(4410, 3000), timing).steps);
                timing.streamId = 2;
                keep(m.mixDelivery(Source::System, constantFrames(4410, 0), timing).steps);
            }
        };
        deliverUntil(0, 10);
        ASSERT_TRUE(mixed.empty()) << "mixed before the stream was placed: the case shows nothing";
        m.setMicGain(2.0f);
        deliverUntil(10, 20);
        m.stopAt(now);
        keep({MixStep{m.flush(), 0}});

        ASSERT_EQ(mixed.size(), 2u * 88200);
        const auto firstNew = size_t(std::find(mixed.begin(), mixed.end(), 6000) - mixed.begin()) / 2;
        EXPECT_GE(firstNew, 44100u);
        EXPECT_LE(firstNew, 44100u + c.slack);
        EXPECT_TRUE(std::all_of(mixed.begin(), mixed.begin() + 2 * firstNew, [](int16_t v) { return v == 3000; }));
        EXPECT_TRUE(std::all_of(mixed.begin() + 2 * firstNew, mixed.end(), [](int16_t v) { return v == 6000; }));
    }
}

TEST_F(AudioMixerTest, ASwitchHoldsForWhatWasCapturedFromTheMomentItWasFlipped)
{
    // The microphone (3,000) and the system audio (1,000) deliver two seconds
    // while the streams wait for their clocks; a source is switched at 1 s
    // (and maybe back at 1.5 s). What was captured before a switch is mixed
    // as it was then; nothing captured while a source was off is heard.
    struct Switch {
        double at;
        Source source;
        bool on;
    };
    struct Stretch {
        size_t until; // frame
        int16_t value;
    };
    struct Case {
        const char* name;
        bool systemAtStart;
        std::vector<Switch> switches;
        std::vector<Stretch> expected;
    };
    const std::vector<Case> cases = {
        {"microphone off", true, {{1.0, Source::Microphone, false}}, {{44100, 4000}, {88200, 1000}}},
        {"system audio off", true, {{1.0, Source::System, false}}, {{44100, 4000}, {88200, 3000}}},
        {"the only source off", false, {{1.0, Source::Microphone, false}}, {{44100, 3000}}},
        {"microphone off and on again", true,
         {{1.0, Source::Microphone, false}, {1.5, Source::Microphone, true}},
         {{44100, 4000}, {66150, 1000}, {88200, 4000}}},
        {"both off and one on again", false,
         {{1.0, Source::Microphone, false}, {1.5, Source::System, true}},
         {{44100, 3000}, {66150, 0}, {88200, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixer& m = makePlainMixer();
        m.setSystemAudioEnabled(c.systemAtStart);
        m.reset(now);
        const double start = now;
        std::vector<int16_t> mixed;
        const auto keep = [&](const std::vector<MixStep>& steps) { appendSteps(mixed, steps); };
        for (int piece = 0; piece < 20; ++piece) {
            now = start + 0.1 * (piece + 1);
            for (const Switch& s : c.switches) {
                if (std::abs(s.at - (now - start - 0.1)) < 1e-9) {
                    now -= 0.1; // flipped when the piece before had come
                    (s.source == Source::Microphone ? m.setMicEnabled(s.on) : m.setSystemAudioEnabled(s.on));
                    now += 0.1;
                }
            }
            CaptureTiming timing{1, piece * 4410, now, {}};
            if (m.takesPart(Source::Microphone))
                keep(m.mixDelivery(Source::Microphone, constantFrames(4410, 3000), timing).steps);
            timing.streamId = 2;
            if (m.takesPart(Source::System))
                keep(m.mixDelivery(Source::System, constantFrames(4410, 1000), timing).steps);
        }
        m.stopAt(now);
        keep({MixStep{m.flush(), 0}});

        ASSERT_EQ(mixed.size(), 2 * c.expected.back().until);
        size_t from = 0;
        for (const Stretch& stretch : c.expected) {
            const auto wrong = std::find_if(mixed.begin() + 2 * from, mixed.begin() + 2 * stretch.until,
                                            [&](int16_t v) { return v != stretch.value; });
            EXPECT_EQ(wrong, mixed.begin() + 2 * stretch.until)
                << "frame " << (wrong - mixed.begin()) / 2 << " is " << *wrong << " where " << stretch.value
                << " was due";
            from = stretch.until;
        }
    }
}
