// The length each path that writes a recording hands back, which the library
// stores (a new recording, a merge, a cut, an enhanced copy), is the length
// players read from the file it wrote: its samples, not a timer's or a range's
// figure.

#include "Mp3Fixture.h"

#include "audio/AudioMerger.h"
#include "audio/AudioMixerRecorder.h"
#include "audio/AudioTrimmer.h"
#include "audio/MP3Encoder.h"
#include "engines/enhancer/VoiceEnhancerEngine.h"
#include "platform/media/Mp3Decoder.h"
#include "support/OutsideMp3Readers.h"
#include "support/PulseTestTools.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

const AudioDevice testMic{QStringLiteral("test_mic"), QStringLiteral("Test_Microphone"), true};

template <typename T>
T await(QFuture<T> future)
{
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return future.isFinished(); }, 20000));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// `seconds` of a 440 Hz tone at `rate`, stereo.
void writeTone(const QString& path, double seconds, int rate)
{
    const auto frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / rate));
    MP3Encoder encoder(path, rate, 192, 2);
    encoder.encode(samples);
    encoder.finish();
}

} // namespace

TEST(StoredLength, IsTheSamplesInTheFileForEveryPathThatWritesOne)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    writeTone(tone, 3.0 + 123.0 / 44100, 44100);
    const QString other = dir.filePath(QStringLiteral("other.mp3"));
    writeTone(other, 1.7, 44100);
    const QString at48k = dir.filePath(QStringLiteral("tone48k.mp3"));
    writeTone(at48k, 2.5, 48000);

    // Each writes `output` and returns the length it hands back, in seconds.
    const struct {
        const char* name;
        std::function<double(const QString& output)> write;
    } paths[] = {
        {"new recording",
         [](const QString& output) {
             // Through the sound server: the timer runs from the start,
             // the audio from the first samples, which come later.
             AudioMixerRecorder recorder;
             recorder.setMicEnabled(false);
             PulseTestTools::TonePlayer system(QStringLiteral("test_sink"), PulseTestTools::sineTone(440, 4.0));
             await(recorder.startRecording(output, testMic));
             TestEnvironment::waitUntil([] { return false; }, 3000);
             return await(recorder.stopRecording()).duration;
         }},
        {"merge",
         [&](const QString& output) { return await(AudioMerger::shared().mergeAudioFiles({tone, other}, output)); }},
        {"cut", [&](const QString& output) { return await(AudioTrimmer::shared().trimAudioFile(tone, output, 0.3123, 2.1111)); }},
        {"cut of a 48 kHz file",
         [&](const QString& output) { return await(AudioTrimmer::shared().trimAudioFile(at48k, output, 0.5, 1.9)); }},
        {"enhanced copy", [&](const QString& output) { return VoiceEnhancerEngine::processOffline(tone, output); }},
        {"enhanced copy of a 48 kHz file",
         [&](const QString& output) { return VoiceEnhancerEngine::processOffline(at48k, output); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        const QString output = dir.filePath(QStringLiteral("output.mp3"));
        const double seconds = path.write(output);
        const int64_t frames = std::llround(seconds * 44100);
        EXPECT_GT(frames, 44100 / 2);
        EXPECT_DOUBLE_EQ(seconds, double(frames) / 44100) << "whole samples";
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(output));
        EXPECT_EQ(decoder.lengthFrames(), frames);
        EXPECT_EQ(Mp3Fixture::framesRead(output), frames);
        EXPECT_EQ(OutsideMp3Readers::ffmpegLength(output), frames);
    }
}
