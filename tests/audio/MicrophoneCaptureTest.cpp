/*
 * Tests MicrophoneCapture against a live Pulse-compatible sound server. Each test starts a capture
 * on a named source, plays a tone into a feed and checks what the handler received, which source
 * is current and how many streams this process holds on each source. ourStreamsOn does the stream
 * count by matching source outputs on both this process's client index and the source's index.
 * That lets tests confirm that stopping, switching or losing a device leaves exactly the expected
 * streams. SecondMicrophone builds a temporary extra source from a null sink and a remap of its
 * monitor, so a test can switch to it or unplug it.
 */
#include "audio/MicrophoneCapture.h"

#include "CapturedAudio.h"
#include "common/Error.h"
#include "platform/pulse/PulseContext.h"
#include "support/PulseTestTools.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace PulseTestTools;

namespace {

const AudioDevice testMic{QStringLiteral("test_mic"), QStringLiteral("Test_Microphone"), true};

// Counts source outputs owned by this process's client on the named source. If the source is not
// found, the `source &&` term makes every output add zero, so a missing source yields 0 rather
// than an error.
int ourStreamsOn(const QString& sourceName)
{
    PulseContext& pulse = PulseContext::shared();
    const uint32_t own = pulse.ownClientIndex();
    const auto source = PulseContext::wait(pulse.source(sourceName));
    int count = 0;
    for (const PulseSourceOutputInfo& output : PulseContext::wait(pulse.sourceOutputs()))
        count += source && output.clientIndex == own && output.sourceIndex == source->index;
    return count;
}

// A second microphone: a null sink to play into, and its monitor remapped.
class SecondMicrophone {
public:
    // PipeWire publishes a loaded source a moment after the load returns.
    SecondMicrophone()
    {
        // Waits up to 5000 ms for the source to appear; EXPECT lets the test go on and fail later
        // rather than abort here.
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [] { return PulseContext::wait(PulseContext::shared().source(QStringLiteral("second_mic"))).has_value(); },
            5000));
    }
    AudioDevice device() const { return {QStringLiteral("second_mic"), QStringLiteral("second_mic"), false}; }

private:
    // Unloaded in reverse: the remapped source before the sink it reads.
    TemporaryModule m_sink{QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=second_feed")}};
    TemporaryModule m_source{QStringLiteral("module-remap-source"),
                             {QStringLiteral("source_name=second_mic"), QStringLiteral("master=second_feed.monitor")}};
};

} // namespace

TEST(MicrophoneCapture, DeliversTheChosenMicrophone)
{
    CapturedAudio audio;
    MicrophoneCapture capture;
    capture.onCapturedBuffer = audio.handler();
    // Waiting on the start future makes sure the stream exists before the tone is played, so the
    // tone is not missed.
    capture.start(testMic).waitForFinished();
    EXPECT_TRUE(capture.isRunning());
    TonePlayer player(QStringLiteral("mic_feed"), sineTone(660, 1.0));
    ASSERT_TRUE(player.wait());
    // A 660 Hz peak above 0.3 within 3 s shows the tone from mic_feed reached the handler.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return audio.peakAmplitude(660) > 0.3; }, 3000));
    capture.stop();
    capture.stop(); // a second stop does nothing
    EXPECT_FALSE(capture.isRunning());
    // Snapshotting the delivery count and sleeping 100 ms checks that no buffers arrive after
    // stop.
    const int deliveries = audio.deliveries();
    QThread::msleep(100);
    EXPECT_EQ(audio.deliveries(), deliveries);
    EXPECT_TRUE(audio.allWellFormed());
    // No energy at 440 Hz, a frequency never played here, so only the played tone was captured.
    EXPECT_LT(audio.peakAmplitude(440), 0.05);
    EXPECT_EQ(ourStreamsOn(QStringLiteral("test_mic")), 0);
}

TEST(MicrophoneCapture, SwitchesDeviceWhileRunning)
{
    SecondMicrophone second;
    CapturedAudio audio;
    MicrophoneCapture capture;
    capture.onCapturedBuffer = audio.handler();
    capture.start(testMic).waitForFinished();
    capture.setDevice(second.device());
    EXPECT_EQ(capture.currentSourceName(), QStringLiteral("second_mic"));
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(ourStreamsOn(QStringLiteral("test_mic")), 0);
    EXPECT_EQ(ourStreamsOn(QStringLiteral("second_mic")), 1);

    // Marks the frame count at the switch, so peakAmplitudeFrom judges only audio captured after
    // it and ignores test_mic's earlier frames.
    const size_t switchedAt = audio.frames();
    TonePlayer player(QStringLiteral("second_feed"), sineTone(880, 1.0));
    ASSERT_TRUE(player.wait());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return audio.peakAmplitudeFrom(switchedAt, 880) > 0.3; }, 3000));

    // The same device again opens its stream anew; still one stream.
    capture.setDevice(second.device());
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(ourStreamsOn(QStringLiteral("second_mic")), 1);
    capture.stop();
}

TEST(MicrophoneCapture, RefusesAnUnknownDeviceAndKeepsItsOwn)
{
    MicrophoneCapture capture;
    capture.start(testMic).waitForFinished();
    // Both an unknown device and an empty choice must leave the capture on test_mic with its
    // single stream.
    capture.setDevice(AudioDevice{QStringLiteral("no_such_mic"), QStringLiteral("Gone"), false});
    capture.setDevice(std::nullopt);
    EXPECT_EQ(capture.currentSourceName(), QStringLiteral("test_mic"));
    EXPECT_EQ(ourStreamsOn(QStringLiteral("test_mic")), 1);
}

TEST(MicrophoneCapture, StartWithoutADeviceRunsSilentAndSaysWhy)
{
    CapturedAudio audio;
    MicrophoneCapture capture;
    capture.onCapturedBuffer = audio.handler();
    // With no device, the start future throws Error, yet the capture still reports running and
    // delivers nothing during the 200 ms sleep.
    QFuture<void> started = capture.start(std::nullopt);
    EXPECT_THROW(started.waitForFinished(), Error);
    EXPECT_TRUE(capture.isRunning());
    QThread::msleep(200);
    EXPECT_EQ(audio.deliveries(), 0);
}

TEST(MicrophoneCapture, LosingItsSourceEndsTheStreamWithoutMovingIt)
{
    CapturedAudio audio;
    MicrophoneCapture capture;
    capture.onCapturedBuffer = audio.handler();
    {
        // Leaving this scope destroys SecondMicrophone, which unloads its source while the capture
        // is still reading it.
        SecondMicrophone second;
        capture.start(second.device()).waitForFinished();
        EXPECT_EQ(ourStreamsOn(QStringLiteral("second_mic")), 1);
    }
    // Not moved onto the default microphone: the next device change says where to go.
    QThread::msleep(200);
    EXPECT_EQ(ourStreamsOn(QStringLiteral("test_mic")), 0);
    // The device change is what brings the capture back, here onto test_mic with one stream.
    capture.setDevice(testMic);
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(ourStreamsOn(QStringLiteral("test_mic")), 1);
}
