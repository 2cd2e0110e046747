// Every path that writes an MP3 (a recording, a merge, a cut, an enhanced
// copy), decoded as players decode it: by ffmpeg and by our own reader. What
// comes out keeps the level of what went in, never passes full scale, lines
// up with it and has its length.

#include "audio/AudioHardwareProbe.h"
#include "audio/AudioMerger.h"
#include "audio/AudioMixer.h"
#include "audio/AudioTrimmer.h"
#include "audio/MP3Encoder.h"
#include "engines/enhancer/VoiceEnhancerEngine.h"
#include "platform/media/Mp3Decoder.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int64_t kMillisecond = kRate / 1000; // 44 frames
constexpr int64_t kFrame = 1152;

// Interleaved stereo floats, full scale 1.
using Audio = std::vector<float>;

int64_t framesOf(const Audio& audio)
{
    return static_cast<int64_t>(audio.size() / 2);
}

class NoProbe : public AudioHardwareProbe {
public:
    std::optional<float> defaultInputVolume() override { return std::nullopt; }
    std::optional<QString> defaultOutputDeviceName() override { return std::nullopt; }
};

std::vector<int16_t> toSamples(const Audio& audio)
{
    std::vector<int16_t> samples(audio.size());
    std::transform(audio.begin(), audio.end(), samples.begin(), [](float x) {
        return static_cast<int16_t>(std::lrint(std::clamp(x * 32768.0f, -32768.0f, 32767.0f)));
    });
    return samples;
}

Audio toAudio(const std::vector<int16_t>& samples)
{
    Audio audio(samples.size());
    std::transform(samples.begin(), samples.end(), audio.begin(), [](int16_t x) { return x / 32768.0f; });
    return audio;
}

void encode(const QString& path, const Audio& audio)
{
    MP3Encoder encoder(path);
    encoder.encode(toSamples(audio));
    encoder.finish();
}

Audio decodeWithReader(const QString& path)
{
    Mp3Decoder decoder;
    if (!decoder.open(path, Mp3Decoder::SampleFormat::Float32, Mp3Decoder::Channels::Stereo))
        return {};
    Audio audio;
    std::vector<float> block(2 * 8192);
    for (int64_t read; (read = decoder.read(block.data(), 8192)) > 0;)
        audio.insert(audio.end(), block.begin(), block.begin() + read * 2);
    return audio;
}

Audio decodeWithFfmpeg(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ac"),
                                            QStringLiteral("2"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    Audio audio(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(audio.data(), bytes.constData(), audio.size() * sizeof(float));
    return audio;
}

Audio slice(const Audio& audio, int64_t from, int64_t to)
{
    return Audio(audio.begin() + from * 2, audio.begin() + to * 2);
}

// What one path wrote, and what it was given, read as the path reads it.
struct Written {
    QString file;
    Audio input;
};

enum class Path { recording, merge, cut, enhancedCopy };

// Runs `audio` through `path` in `dir`.
Written write(Path path, const Audio& audio, const QTemporaryDir& dir)
{
    const QString output = dir.filePath(QStringLiteral("output.mp3"));
    switch (path) {
    case Path::recording: {
        // The system audio alone at unity gain, in the pieces a capture
        // delivers; the mix is what the recording holds.
        AudioMixer mixer(std::make_shared<NoProbe>(), [] { return 0.0; });
        mixer.setMicEnabled(false);
        mixer.setSysGain(1.0f);
        mixer.reset();
        MP3Encoder encoder(output);
        std::vector<int16_t> mixed;
        const std::vector<int16_t> samples = toSamples(audio);
        for (size_t at = 0; at < samples.size(); at += 2 * 441) {
            const size_t count = std::min<size_t>(2 * 441, samples.size() - at);
            for (const MixStep& step : mixer.mixDelivery(AudioMixer::Source::System, samples.data() + at, count).steps) {
                encoder.encode(step.samples);
                mixed.insert(mixed.end(), step.samples.begin(), step.samples.end());
            }
        }
        const std::vector<int16_t> rest = mixer.flush();
        encoder.encode(rest);
        mixed.insert(mixed.end(), rest.begin(), rest.end());
        encoder.finish();
        return {output, toAudio(mixed)};
    }
    case Path::merge: {
        const int64_t half = framesOf(audio) / 2 + 777;
        const QString first = dir.filePath(QStringLiteral("first.mp3"));
        const QString second = dir.filePath(QStringLiteral("second.mp3"));
        encode(first, slice(audio, 0, half));
        encode(second, slice(audio, half, framesOf(audio)));
        AudioMerger::shared().mergeAudioFiles({first, second}, output).waitForFinished();
        Audio input = decodeWithReader(first);
        const Audio rest = decodeWithReader(second);
        input.insert(input.end(), rest.begin(), rest.end());
        return {output, input};
    }
    case Path::cut: {
        const QString source = dir.filePath(QStringLiteral("source.mp3"));
        encode(source, audio);
        const double start = 0.3;
        const double end = double(framesOf(audio)) / kRate - 0.2;
        AudioTrimmer::shared().trimAudioFile(source, output, start, end).waitForFinished();
        return {output, slice(decodeWithReader(source), std::llround(start * kRate), std::llround(end * kRate))};
    }
    case Path::enhancedCopy: {
        const QString source = dir.filePath(QStringLiteral("source.mp3"));
        encode(source, audio);
        VoiceEnhancerEngine::processOffline(source, output);
        return {output, decodeWithReader(source)};
    }
    }
    return {};
}

const char* nameOf(Path path)
{
    switch (path) {
    case Path::recording:
        return "recording";
    case Path::merge:
        return "merge";
    case Path::cut:
        return "cut";
    case Path::enhancedCopy:
        return "enhanced copy";
    }
    return "";
}

double rmsDb(const Audio& audio, int64_t from, int64_t to)
{
    double sum = 0;
    for (int64_t i = from * 2; i < to * 2; ++i)
        sum += double(audio[i]) * audio[i];
    return 10 * std::log10(sum / double(2 * (to - from)));
}

float peakOf(const Audio& audio)
{
    float peak = 0;
    for (float x : audio)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

Audio sine(double seconds, double hz, double dbfs)
{
    const auto frames = static_cast<int64_t>(seconds * kRate);
    const double amplitude = std::pow(10.0, dbfs / 20);
    Audio audio(static_cast<size_t>(2 * frames));
    for (int64_t i = 0; i < frames; ++i)
        audio[2 * i] = audio[2 * i + 1] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate));
    return audio;
}

// Pink noise (Paul Kellet's filter over white noise) at `rmsDbfs`.
Audio pinkNoise(double seconds, double rmsDbfs)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> white(-1, 1);
    const auto frames = static_cast<int64_t>(seconds * kRate);
    Audio audio(static_cast<size_t>(2 * frames));
    for (int channel = 0; channel < 2; ++channel) {
        double b[7] = {};
        for (int64_t i = 0; i < frames; ++i) {
            const double w = white(random);
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            audio[2 * i + channel] = static_cast<float>(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362);
            b[6] = w * 0.115926;
        }
    }
    double sum = 0;
    for (float x : audio)
        sum += double(x) * x;
    const double scale = std::pow(10.0, rmsDbfs / 20) / std::sqrt(sum / double(audio.size()));
    for (float& x : audio)
        x = static_cast<float>(x * scale);
    return audio;
}

// Short noise bursts that start at full strength and die away, like a hand
// clap or a door, over a quiet background; the loudest sample is `peak`.
Audio bursts(double seconds, float peak)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    const auto frames = static_cast<int64_t>(seconds * kRate);
    Audio audio(static_cast<size_t>(2 * frames));
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t t = i % (kRate / 3);
        const float envelope = t < 2000 ? std::exp(-float(t) / 300) : 0;
        audio[2 * i] = noise(random) * (envelope + 0.002f);
        audio[2 * i + 1] = noise(random) * (envelope + 0.002f);
    }
    const float scale = peak / peakOf(audio);
    for (float& x : audio)
        x *= scale;
    return audio;
}

// Clicks a few samples long at irregular times over a quiet background, a
// keyboard under a quiet room; their loudest sample is `peak`.
Audio clicks(double seconds, float peak, std::vector<int64_t>* at = nullptr)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
    const auto frames = static_cast<int64_t>(seconds * kRate);
    Audio audio(static_cast<size_t>(2 * frames));
    for (float& x : audio)
        x = noise(random);
    for (int64_t t = kRate / 5; t + 10 < frames; t += kRate / 4 + (t / 7) % 997) {
        const float shape[] = {peak, -0.7f * peak, 0.4f * peak, -0.2f * peak};
        for (int k = 0; k < 4; ++k)
            audio[2 * (t + k)] = audio[2 * (t + k) + 1] = shape[k];
        if (at)
            at->push_back(t);
    }
    return audio;
}

// Positions of the clicks: the loudest sample of each stretch above half the
// loudest of all, stretches at least 50 ms apart.
std::vector<int64_t> clickPositions(const Audio& audio)
{
    const float threshold = peakOf(audio) / 2;
    std::vector<int64_t> positions;
    for (int64_t i = 0; i < framesOf(audio); ++i) {
        if (std::fabs(audio[2 * i]) < threshold)
            continue;
        int64_t best = i;
        const int64_t end = std::min(framesOf(audio), i + 50 * kMillisecond);
        for (int64_t j = i; j < end; ++j) {
            if (std::fabs(audio[2 * j]) > std::fabs(audio[2 * best]))
                best = j;
        }
        positions.push_back(best);
        i = end;
    }
    return positions;
}

class EncodePaths : public ::testing::TestWithParam<Path> { };

// Sines at -6 dBFS decode within 0.2 dB of what the path was given, pink
// noise within 0.5 dB (the coder's own noise adds to it). The enhanced copy is
// left out: its equaliser and its noise suppression change the level of a
// steady tone on purpose.
TEST_P(EncodePaths, KeepTheLevel)
{
    if (GetParam() == Path::enhancedCopy)
        GTEST_SKIP() << "the enhancer sets its own level";
    const struct {
        const char* name;
        Audio audio;
        double toleranceDb;
    } signals[] = {
        {"100 Hz", sine(2.0, 100, -6), 0.2},
        {"1 kHz", sine(2.0, 1000, -6), 0.2},
        {"8 kHz", sine(2.0, 8000, -6), 0.2},
        {"pink noise", pinkNoise(2.0, -18), 0.5},
    };
    for (const auto& signal : signals) {
        SCOPED_TRACE(signal.name);
        QTemporaryDir dir;
        const Written written = write(GetParam(), signal.audio, dir);
        const Audio output = decodeWithFfmpeg(written.file);
        ASSERT_GT(framesOf(output), kRate);
        // Away from the ends, where a cut or a join starts a tone mid-cycle.
        const int64_t from = kRate / 4;
        const int64_t to = std::min(framesOf(output), framesOf(written.input)) - kRate / 4;
        EXPECT_NEAR(rmsDb(output, from, to), rmsDb(written.input, from, to), signal.toleranceDb);
    }
}

// Loud transients and a sine at -0.1 dBFS never decode past full scale.
TEST_P(EncodePaths, NeverDecodePastFullScale)
{
    const struct {
        const char* name;
        Audio audio;
    } signals[] = {
        {"bursts", bursts(3.0, 0.99f)},
        {"clicks", clicks(3.0, 0.99f)},
        {"sine at -0.1 dBFS", sine(3.0, 1000, -0.1)},
        {"low sine at -0.1 dBFS", sine(3.0, 100, -0.1)},
    };
    for (const auto& signal : signals) {
        SCOPED_TRACE(signal.name);
        QTemporaryDir dir;
        const Written written = write(GetParam(), signal.audio, dir);
        for (const Audio& output : {decodeWithFfmpeg(written.file), decodeWithReader(written.file)}) {
            ASSERT_FALSE(output.empty());
            EXPECT_LE(peakOf(output), 1.0f);
        }
    }
}

// Each click comes out within 1 ms of where it went in, from the first to the
// last; the whole is the input's length within a frame.
TEST_P(EncodePaths, LineUpWithTheirInputAndKeepItsLength)
{
    QTemporaryDir dir;
    const Written written = write(GetParam(), clicks(4.0, 0.5f), dir);
    const std::vector<int64_t> expected = clickPositions(written.input);
    ASSERT_GT(expected.size(), 10u);
    const struct {
        const char* decoder;
        Audio output;
    } decoded[] = {{"ffmpeg", decodeWithFfmpeg(written.file)}, {"reader", decodeWithReader(written.file)}};
    for (const auto& [decoder, output] : decoded) {
        SCOPED_TRACE(decoder);
        EXPECT_NEAR(framesOf(output), framesOf(written.input), kFrame);
        const std::vector<int64_t> found = clickPositions(output);
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], expected[i], kMillisecond) << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EncodePaths, EncodePaths,
                         ::testing::Values(Path::recording, Path::merge, Path::cut, Path::enhancedCopy),
                         [](const auto& row) {
                             std::string name = nameOf(row.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
