// Every recording is read through Mp3Decoder; its length decides the library's
// durations, so it is checked against files of known length from our encoder.
#include "Mp3Fixture.h"

#include "audio/MP3Encoder.h"
#include "common/FileUtils.h"
#include "platform/media/Mp3Decoder.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <mpg123.h>

namespace {

constexpr qint64 kFrame = Mp3Fixture::kFrameSamples;

// Reads the whole file in pieces; returns the frames read and the RMS of the first channel.
std::pair<int64_t, double> readAll(Mp3Decoder& decoder)
{
    std::vector<float> buffer(4096 * 2);
    int64_t total = 0;
    double squares = 0;
    for (;;) {
        const int64_t got = decoder.read(buffer.data(), 4096);
        EXPECT_GE(got, 0);
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i)
            squares += double(buffer[i * decoder.channelCount()]) * buffer[i * decoder.channelCount()];
        total += got;
    }
    return {total, total > 0 ? std::sqrt(squares / double(total)) : 0.0};
}

} // namespace

TEST(Mp3Decoder, LengthIsExactlyTheSamplesEncoded)
{
    QTemporaryDir dir;
    for (double seconds : {0.5, 1.2, 3.0, 10.0}) {
        SCOPED_TRACE(seconds);
        const QString path = dir.filePath(QStringLiteral("tone.mp3"));
        Mp3Fixture::writeTone(path, seconds);
        const qint64 encoded = std::llround(seconds * 44100);
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.errorString().toStdString();
        EXPECT_EQ(decoder.sampleRate(), 44100);
        EXPECT_EQ(decoder.channelCount(), 2);
        EXPECT_EQ(decoder.lengthFrames(), encoded);
        EXPECT_DOUBLE_EQ(decoder.durationSeconds(), double(encoded) / 44100);
        EXPECT_DOUBLE_EQ(Mp3Decoder::durationOf(path), decoder.durationSeconds());
    }
}

// Files written before the encoder put an Info frame first, and those of
// encoders that write none, read as they always did: every decoded sample of
// every frame, the encoder's delay included.
TEST(Mp3Decoder, FilesWithoutAnInfoFrameReadEveryFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.mp3"));
    Mp3Fixture::writeTone(path, 3.0);
    const QString bare = dir.filePath(QStringLiteral("bare.mp3"));
    const QByteArray data = TestFiles::readFile(path);
    const int frameBytes = 144 * 192000 / 44100;
    ASSERT_EQ(data.mid(36, 4), QByteArray("Info"));
    TestFiles::writeFile(bare, data.mid(frameBytes));
    const qint64 frames = (data.size() - frameBytes) / frameBytes;

    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(bare, Mp3Decoder::SampleFormat::Float32));
    EXPECT_EQ(decoder.lengthFrames(), frames * kFrame);
    std::vector<float> samples(2 * 3000);
    ASSERT_EQ(decoder.read(samples.data(), 3000), 3000);
    // The tone begins after shine's delay (1,057 samples) and the encoder's
    // limiter's (43), as it did in these files.
    const auto first = std::find_if(samples.begin(), samples.end(), [](float x) { return std::fabs(x) > 0.01f; });
    EXPECT_NEAR(double(first - samples.begin()) / 2, 1100, 8);

    Mp3Decoder gapless;
    ASSERT_TRUE(gapless.open(path, Mp3Decoder::SampleFormat::Float32));
    EXPECT_EQ(gapless.lengthFrames(), 3 * 44100);
    ASSERT_EQ(gapless.read(samples.data(), 3000), 3000);
    const auto start = std::find_if(samples.begin(), samples.end(), [](float x) { return std::fabs(x) > 0.01f; });
    EXPECT_LT(double(start - samples.begin()) / 2, 4) << "the tone starts at once";
}

TEST(Mp3Decoder, ReadsAsManyFramesAsItsLengthInEveryLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.mp3"));
    Mp3Fixture::writeTone(path, 2.0);
    struct Layout {
        Mp3Decoder::Channels channels;
        int expected;
    } layouts[] = {{Mp3Decoder::Channels::Native, 2}, {Mp3Decoder::Channels::Mono, 1}, {Mp3Decoder::Channels::Stereo, 2}};
    std::vector<double> levels;
    for (const Layout& layout : layouts) {
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(path, Mp3Decoder::SampleFormat::Float32, layout.channels));
        EXPECT_EQ(decoder.channelCount(), layout.expected);
        const int64_t length = decoder.lengthFrames();
        const auto [frames, rms] = readAll(decoder);
        EXPECT_EQ(frames, length);
        levels.push_back(rms);
        EXPECT_EQ(decoder.read(nullptr, 0), 0);
    }
    // The tone's RMS is 8000 / 32768 / sqrt(2) = 0.173, and the encoder keeps
    // the level. Both channels hold the same tone, so the mono mix keeps it too.
    EXPECT_NEAR(levels[0], 8000.0 / 32768 / std::sqrt(2.0), 0.173 * 0.025);
    EXPECT_NEAR(levels[1], levels[0], levels[0] * 0.01);
    EXPECT_NEAR(levels[2], levels[0], levels[0] * 0.01);
}

TEST(Mp3Decoder, SeeksToAFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.mp3"));
    Mp3Fixture::writeTone(path, 3.0);
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path, Mp3Decoder::SampleFormat::Float32));
    const int64_t length = decoder.lengthFrames();
    ASSERT_TRUE(decoder.seekToFrame(44100));
    EXPECT_EQ(decoder.positionFrames(), 44100);
    EXPECT_EQ(readAll(decoder).first, length - 44100);
    ASSERT_TRUE(decoder.seekToFrame(-5));
    EXPECT_EQ(decoder.positionFrames(), 0);
    EXPECT_EQ(readAll(decoder).first, length);
}

TEST(Mp3Decoder, DamagedAndForeignFiles)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp3"));
    Mp3Fixture::writeTone(whole, 3.0);
    const double wholeLength = Mp3Decoder::durationOf(whole);

    // Zero bytes after the audio (a file padded by a copy tool) add nothing.
    const QString padded = dir.filePath(QStringLiteral("padded.mp3"));
    QFile::copy(whole, padded);
    Mp3Fixture::padTo(padded, FileUtils::fileSize(whole) + 100000);
    EXPECT_DOUBLE_EQ(Mp3Decoder::durationOf(padded), wholeLength);

    // A file cut in the middle of a frame counts the frames before the cut,
    // whatever its Info frame says of the whole.
    const QString cut = dir.filePath(QStringLiteral("cut.mp3"));
    QFile::copy(whole, cut);
    QFile::resize(cut, FileUtils::fileSize(whole) / 2 + 100);
    const double cutLength = Mp3Decoder::durationOf(cut);
    EXPECT_NEAR(cutLength, wholeLength / 2, 2.0 * kFrame / 44100);

    // No audio at all: NaN, never 0 or a made-up length.
    const QString zeros = dir.filePath(QStringLiteral("zeros.mp3"));
    Mp3Fixture::writeZeros(zeros, 20000);
    const QString text = dir.filePath(QStringLiteral("text.mp3"));
    TestFiles::writeFile(text, QByteArray("not audio at all\n").repeated(2000));
    for (const QString& path : {zeros, text, dir.filePath(QStringLiteral("missing.mp3"))}) {
        EXPECT_TRUE(std::isnan(Mp3Decoder::durationOf(path))) << path.toStdString();
        Mp3Decoder decoder;
        EXPECT_FALSE(decoder.open(path));
        EXPECT_FALSE(decoder.errorString().isEmpty());
        EXPECT_EQ(decoder.lengthFrames(), -1);
        EXPECT_EQ(decoder.read(nullptr, 10), -1);
    }
}

namespace {

// A rising sweep: audio read from the wrong place never matches it.
void writeSweep(const QString& path, int64_t frames)
{
    MP3Encoder encoder(path);
    std::vector<int16_t> samples(static_cast<size_t>(2 * frames));
    double phase = 0;
    for (int64_t i = 0; i < frames; ++i) {
        phase += 2 * M_PI * (200 + 4000 * double(i) / double(frames)) / 44100;
        samples[2 * i] = samples[2 * i + 1] = int16_t(9000 * std::sin(phase));
    }
    encoder.encode(samples);
    encoder.finish();
}

// Audio frames a file of ours holds, as its Info frame counts them.
int64_t infoFrames(const QByteArray& data)
{
    int64_t frames = 0;
    for (int i = 44; i < 48; ++i)
        frames = frames << 8 | static_cast<unsigned char>(data[i]);
    return frames;
}

// The file with LAME's delay and padding replaced.
QByteArray withDelays(QByteArray data, int delay, int padding)
{
    const uint32_t delays = uint32_t(delay) << 12 | uint32_t(padding);
    for (int i = 0; i < 3; ++i)
        data[177 + i] = char(delays >> (8 * (2 - i)));
    return data;
}

std::vector<float> decodeAll(const QString& path)
{
    Mp3Decoder decoder;
    EXPECT_TRUE(decoder.open(path, Mp3Decoder::SampleFormat::Float32, Mp3Decoder::Channels::Stereo));
    std::vector<float> audio;
    std::vector<float> block(2 * 4096);
    for (int64_t read; (read = decoder.read(block.data(), 4096)) > 0;)
        audio.insert(audio.end(), block.begin(), block.begin() + read * 2);
    return audio;
}

} // namespace

// An Info frame speaks for the stream after it only when it describes that
// stream. Joined files, audio appended after a finished file and delays that
// do not fit are read whole, without trimming; in every case the length,
// the samples read and a seek agree.
TEST(Mp3Decoder, LengthReadingAndSeekingAgreeWhateverTheInfoFrameSays)
{
    QTemporaryDir dir;
    const int frameBytes = 626; // an Info frame (no padding byte) at 192 kbit/s
    const QString first = dir.filePath(QStringLiteral("first.mp3"));
    const QString second = dir.filePath(QStringLiteral("second.mp3"));
    writeSweep(first, 3 * 44100 + 123);
    writeSweep(second, 2 * 44100);
    const QByteArray a = TestFiles::readFile(first);
    const QByteArray b = TestFiles::readFile(second);
    const QString shortFile = dir.filePath(QStringLiteral("short.mp3"));
    writeSweep(shortFile, 2000);
    const QByteArray few = TestFiles::readFile(shortFile);
    const int64_t whole = (infoFrames(a) + infoFrames(b) + 1) * kFrame;

    const struct {
        const char* name;
        QByteArray data;
        int64_t length;
    } cases[] = {
        {"our own file", a, 3 * 44100 + 123},
        {"an ID3v1 tag after the audio", a + QByteArray("TAG").leftJustified(128, ' '), 3 * 44100 + 123},
        {"an ID3v2 tag before the file", QByteArray("ID3\x03\0\0\0\0\0\x14", 10) + QByteArray(20, '\0') + a,
         3 * 44100 + 123},
        {"two files joined", a + b, whole},
        {"audio appended after the file", a + b.mid(frameBytes), (infoFrames(a) + infoFrames(b)) * kFrame},
        {"delay and padding longer than the audio", withDelays(few, 4000, 4000), infoFrames(few) * kFrame},
        {"padding shorter than the decoder's delay", withDelays(a, 571, 100), infoFrames(a) * kFrame},
    };
    // A failed assertion ends only its own case.
    const auto check = [&dir](const QByteArray& data, int64_t length) {
        const QString path = dir.filePath(QStringLiteral("case.mp3"));
        TestFiles::writeFile(path, data);
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(path, Mp3Decoder::SampleFormat::Float32, Mp3Decoder::Channels::Stereo));
        EXPECT_EQ(decoder.lengthFrames(), length);
        EXPECT_EQ(decoder.lengthFrames(), length) << "the same on a second call";
        EXPECT_DOUBLE_EQ(Mp3Decoder::durationOf(path), double(length) / 44100);
        const double estimate = Mp3Decoder::estimatedDurationOf(path);
        EXPECT_TRUE(std::isfinite(estimate) && estimate >= 0) << estimate;

        const std::vector<float> audio = decodeAll(path);
        EXPECT_EQ(int64_t(audio.size() / 2), length);
        ASSERT_GT(int64_t(audio.size() / 2), 1000);
        for (const int64_t at : {int64_t(600), length / 2, int64_t(audio.size() / 2) - 1000}) {
            SCOPED_TRACE(at);
            ASSERT_TRUE(decoder.seekToFrame(at));
            EXPECT_EQ(decoder.positionFrames(), at);
            std::vector<float> piece(2 * 1000);
            ASSERT_EQ(decoder.read(piece.data(), 1000), 1000);
            float worst = 0;
            for (size_t i = 0; i < piece.size(); ++i)
                worst = std::max(worst, std::fabs(piece[i] - audio[size_t(2 * at) + i]));
            EXPECT_LT(worst, 1e-3f) << "a seek reads from where it says";
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.data, c.length);
    }
}

namespace {

// One of our files of the given format: a sweep, `frames` samples long.
QByteArray encodedSweep(int rate, int channels, int64_t frames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sweep.mp3"));
    {
        MP3Encoder encoder(path, rate, channels == 1 ? 96 : 192, channels);
        std::vector<int16_t> samples(static_cast<size_t>(channels * frames));
        double phase = 0;
        for (int64_t i = 0; i < frames; ++i) {
            phase += 2 * M_PI * (300 + 3000 * double(i) / double(frames)) / rate;
            for (int c = 0; c < channels; ++c)
                samples[size_t(channels * i + c)] = int16_t(9000 * std::sin(phase + c));
        }
        encoder.encode(samples);
        encoder.finish();
    }
    return TestFiles::readFile(path);
}

// What libmpg123 itself decodes of a file, every frame untrimmed, up to the
// first frame whose sample rate or channel count differs from the first.
struct PlainReading {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

PlainReading plainLibmpg123(const QString& path)
{
    PlainReading reading;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_IGNORE_STREAMLENGTH, 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        std::vector<unsigned char> block(1 << 16);
        for (int calls = 0; calls < 100000; ++calls) {
            size_t done = 0;
            const int result = mpg123_read(handle, block.data(), block.size(), &done);
            const auto* samples = reinterpret_cast<const int16_t*>(block.data());
            reading.samples.insert(reading.samples.end(), samples, samples + done / 2);
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                if (reading.channels == 0) {
                    reading.rate = rate;
                    reading.channels = channels;
                } else if (rate != reading.rate || channels != reading.channels) {
                    break;
                }
            } else if (result != MPG123_OK || done == 0) {
                break;
            }
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return reading;
}

// Our file with its Info frame's frame count, delay and padding replaced.
QByteArray withInfo(QByteArray data, uint32_t frames, int delay, int padding)
{
    for (int i = 0; i < 4; ++i)
        data[44 + i] = char(frames >> (8 * (3 - i)));
    return withDelays(data, delay, padding);
}

} // namespace

// A file reads as one stream: where frames of another sample rate or channel
// count take over (two files joined with `cat`), the stream ends, in its
// length, its reading and a seek alike, and never goes on in another layout.
// A damaged start that libmpg123 reads past is read as libmpg123 reads it.
TEST(Mp3Decoder, ReadsOneStreamAsLibmpg123Does)
{
    QTemporaryDir dir;
    const QByteArray mono44 = encodedSweep(44100, 1, 30000);
    const QByteArray stereo48 = encodedSweep(48000, 2, 40000);
    const QByteArray stereo44 = encodedSweep(44100, 2, 20000);
    const QByteArray few = encodedSweep(44100, 2, 2000);
    const QByteArray junk(73, 'x');
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"44.1 kHz mono, then 48 kHz stereo", mono44 + stereo48},
        {"48 kHz stereo, then 44.1 kHz mono", stereo48 + mono44},
        {"stereo, then mono at the same rate", stereo44 + mono44},
        {"mono, then stereo at the same rate", mono44 + stereo44},
        {"junk, then an Info frame counting too few frames", junk + withInfo(few, 1, 1057, 2000)},
        {"junk, then an Info frame whose delay passes the end", junk + withInfo(few, 1, 3000, 529)},
        {"junk, then an Info frame whose padding passes the end", junk + withInfo(few, 2, 1057, 3000)},
        // libmpg123 stops at a gap it does not find the next frame across.
        {"frames, a gap of zeros, frames", stereo44.left(3000) + QByteArray(1500, '\0') + stereo44.mid(3000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.mp3"));
        TestFiles::writeFile(path, c.data);
        const PlainReading expected = plainLibmpg123(path);
        ASSERT_GT(expected.channels, 0);
        const int channels = expected.channels;
        const int64_t length = int64_t(expected.samples.size()) / channels;

        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.errorString().toStdString();
        EXPECT_EQ(decoder.sampleRate(), expected.rate);
        ASSERT_EQ(decoder.channelCount(), channels);
        EXPECT_EQ(decoder.lengthFrames(), length);
        std::vector<int16_t> audio;
        std::vector<int16_t> block(size_t(2 * 1000));
        for (int64_t read; (read = decoder.read(block.data(), 1000)) > 0;)
            audio.insert(audio.end(), block.begin(), block.begin() + read * channels);
        EXPECT_TRUE(audio == expected.samples) << "read " << audio.size() / channels << " of " << length;
        EXPECT_EQ(decoder.read(block.data(), 1000), 0) << "the stream stays ended";

        const int64_t middle = length / 2;
        ASSERT_TRUE(decoder.seekToFrame(middle));
        EXPECT_EQ(decoder.positionFrames(), middle);
        ASSERT_EQ(decoder.read(block.data(), 500), 500);
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + 500 * channels,
                               expected.samples.begin() + middle * channels))
            << "a seek reads from where it says";

        Mp3Decoder stereo;
        ASSERT_TRUE(stereo.open(path, Mp3Decoder::SampleFormat::Float32, Mp3Decoder::Channels::Stereo));
        EXPECT_EQ(int64_t(decodeAll(path).size() / 2), length) << "the same stream in every layout";
    }
}
