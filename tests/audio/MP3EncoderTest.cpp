#include "Mp3Fixture.h"

#include "audio/MP3Encoder.h"
#include "platform/media/Mp3Decoder.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr size_t pass = 2304; // 1,152 frames of two channels

std::vector<int16_t> tone(size_t frames, double frequency, double amplitude = 8000)
{
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int16_t(amplitude * std::sin(2 * M_PI * frequency * double(i) / 44100));
    return samples;
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

struct FrameHeader {
    int version;  // 3: MPEG-1
    int layer;    // 1: layer III
    int bitrateKbps;
    int sampleRate;
    int mode;     // 0: plain stereo
    int copyright;
    int original;
    int emphasis;
};

// Walks the file frame by frame; stops at the first byte that is not a frame start.
std::vector<FrameHeader> framesOf(const QByteArray& data, qsizetype* walked = nullptr)
{
    static const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::vector<FrameHeader> frames;
    qsizetype offset = 0;
    while (offset + 4 <= data.size()) {
        const auto* b = reinterpret_cast<const unsigned char*>(data.constData() + offset);
        if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
            break;
        FrameHeader h{(b[1] >> 3) & 3, (b[1] >> 1) & 3, bitrates[b[2] >> 4], rates[(b[2] >> 2) & 3],
                      b[3] >> 6, (b[3] >> 3) & 1, (b[3] >> 2) & 1, b[3] & 3};
        if (h.version != 3 || h.layer != 1 || h.bitrateKbps == 0 || h.sampleRate == 0)
            break;
        frames.push_back(h);
        offset += 144 * h.bitrateKbps * 1000 / h.sampleRate + ((b[2] >> 1) & 1);
    }
    if (walked)
        *walked = offset;
    return frames;
}

// The descriptor this process holds open on `path`.
int descriptorOf(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    DIR* dir = opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::fromLocal8Bit(entry->d_name));
        if (link == wanted)
            found = atoi(entry->d_name);
    }
    closedir(dir);
    return found;
}

// Frequency of the strongest bin of a plain DFT over `n` samples of one channel.
double dominantFrequency(const std::vector<int16_t>& interleaved, size_t start, size_t n)
{
    double bestPower = -1;
    size_t bestBin = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        // Goertzel recurrence for bin k.
        const double coefficient = 2 * std::cos(2 * M_PI * double(k) / double(n));
        double s1 = 0;
        double s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = interleaved[2 * (start + i)] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            bestBin = k;
        }
    }
    return double(bestBin) * 44100 / double(n);
}

} // namespace

TEST(MP3Encoder, ToneRoundTripKeepsFormatLengthAndPitch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/folder/tone.mp3")); // folders are created
    const std::vector<int16_t> samples = tone(3 * 44100, 1000);
    {
        MP3Encoder encoder(path);
        EXPECT_EQ(encoder.samplesPerPass(), 1152);
        for (size_t offset = 0; offset < samples.size(); offset += 1000)
            encoder.encode(samples.data() + offset, std::min<size_t>(1000, samples.size() - offset));
        encoder.finish();
    }

    qsizetype walked = 0;
    const QByteArray data = TestFiles::readFile(path);
    const std::vector<FrameHeader> frames = framesOf(data, &walked);
    EXPECT_EQ(walked, data.size()); // nothing but whole frames, the last one too
    // The Info frame, then 132,300 frames and the delays (1,100) in passes of 1,152.
    EXPECT_EQ(frames.size(), 1u + 116u);
    EXPECT_EQ(data.mid(36, 4), QByteArray("Info"));
    for (const FrameHeader& frame : frames) {
        EXPECT_EQ(frame.bitrateKbps, 192);
        EXPECT_EQ(frame.sampleRate, 44100);
        EXPECT_EQ(frame.mode, 0);
        EXPECT_EQ(frame.copyright, 0);
        EXPECT_EQ(frame.original, 1);
        EXPECT_EQ(frame.emphasis, 0);
    }

    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_EQ(decoder.sampleRate(), 44100);
    EXPECT_EQ(decoder.channelCount(), 2);
    EXPECT_EQ(decoder.durationSeconds(), 3.0);
    EXPECT_EQ(decoder.lengthFrames(), 3 * 44100);
    std::vector<int16_t> decoded(2 * 4 * 44100);
    const int64_t read = decoder.read(decoded.data(), 4 * 44100);
    ASSERT_GT(read, 44100 + 16384);
    EXPECT_NEAR(dominantFrequency(decoded, 44100, 16384), 1000.0, 2 * 44100.0 / 16384);
}

struct PassCase {
    const char* name;
    size_t samples;
    bool writtenByEncode;
    size_t frames; // after finish
};

class MP3EncoderPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(MP3EncoderPasses, WritesWholePassesAtOnceAndPadsTheEnd)
{
    const PassCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    MP3Encoder encoder(path);
    const std::vector<int16_t> samples = tone(c.samples / 2, 440);
    encoder.encode(samples);
    EXPECT_EQ(sizeOf(path) > 0, c.writtenByEncode);
    encoder.finish();
    qsizetype walked = 0;
    const QByteArray data = TestFiles::readFile(path);
    EXPECT_EQ(framesOf(data, &walked).size(), c.frames);
    EXPECT_EQ(walked, data.size());
}

// The frames after finish: the Info frame, then enough passes that the
// decoded stream holds the audio after the delays (1,100 samples).
INSTANTIATE_TEST_SUITE_P(MP3Encoder, MP3EncoderPasses, ::testing::Values(
    PassCase{"LessThanAPassWaitsForFinish", 1000, false, 1 + 2},
    PassCase{"ExactPassIsWrittenAtOnce", pass, true, 1 + 2},
    PassCase{"OneSampleOverIsPadded", pass + 2, true, 1 + 2},
    PassCase{"SeveralPassesInOneCall", 5 * pass, true, 1 + 6},
    PassCase{"DelaysFillTheLastPass", 2 * pass - 2 * 1100, true, 1 + 2},
    PassCase{"DelaysNeedAnotherPass", 2 * pass - 2 * 1099, true, 1 + 3},
    PassCase{"NothingGivesNoFrame", 0, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MP3Encoder, PiecesOfAnyLengthGiveTheSameFileAsOneCall)
{
    QTemporaryDir dir;
    const std::vector<int16_t> samples = tone(20 * 1152 + 300, 440);
    const auto encodeInPieces = [&](const QString& name, size_t piece) {
        const QString path = dir.filePath(name);
        MP3Encoder encoder(path);
        for (size_t offset = 0; offset < samples.size(); offset += piece)
            encoder.encode(samples.data() + offset, std::min(piece, samples.size() - offset));
        encoder.finish();
        return TestFiles::readFile(path);
    };
    const QByteArray whole = encodeInPieces(QStringLiteral("whole.mp3"), samples.size());
    ASSERT_FALSE(whole.isEmpty());
    // Pieces that start, fill and overrun a pass begun by an earlier call.
    for (const size_t piece : {size_t(2), size_t(1000), pass - 2, pass + 2, 3 * pass + 6}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(encodeInPieces(QStringLiteral("pieces%1.mp3").arg(piece), piece), whole);
    }
}

TEST(MP3Encoder, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    MP3Encoder encoder(path);
    EXPECT_EQ(sizeOf(path), 0);
    encoder.encode(tone(1152, 440));
    encoder.finish();
    qsizetype walked = 0;
    const QByteArray data = TestFiles::readFile(path);
    EXPECT_EQ(framesOf(data, &walked).size(), 3u);
    EXPECT_EQ(walked, data.size());
}

TEST(MP3Encoder, DoesNothingAfterFinish)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    MP3Encoder encoder(path);
    encoder.encode(tone(3000, 440));
    encoder.finish();
    const qint64 size = sizeOf(path);
    EXPECT_GT(size, 0);
    encoder.finish();
    encoder.encode(tone(10000, 440));
    encoder.finish();
    EXPECT_EQ(sizeOf(path), size);
}

TEST(MP3Encoder, FinishesWhenDiscarded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    {
        MP3Encoder encoder(path);
        encoder.encode(tone(1000, 440));
        EXPECT_EQ(sizeOf(path), 0);
    }
    EXPECT_EQ(framesOf(TestFiles::readFile(path)).size(), 3u);
}

TEST(MP3Encoder, RefusedSettingsLeaveAnEmptyFile)
{
    const std::pair<int, int> cases[] = {{44100, 193}, {12345, 192}, {8000, 192}}; // rate, kbit/s
    for (const auto& [rate, bitrate] : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.mp3"));
        try {
            MP3Encoder encoder(path, rate, bitrate, 2);
            ADD_FAILURE() << rate << " Hz at " << bitrate << " kbit/s was accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), QStringLiteral("MP3Encoder"));
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(error.message(), QStringLiteral("Failed to initialize shine MP3 encoder."));
        }
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(sizeOf(path), 0);
    }
}

TEST(MP3Encoder, ReportsAFailedWriteOnEveryLaterCall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    MP3Encoder encoder(path);
    encoder.encode(tone(1000, 440)); // buffered, nothing written yet

    // The file's descriptor now leads to a full device.
    const int fd = descriptorOf(path);
    ASSERT_GE(fd, 0);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ASSERT_EQ(::dup2(full, fd), fd);
    ::close(full);

    const auto expectWriteError = [](const std::function<void()>& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " did not report the failed write";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), QStringLiteral("MP3Encoder")) << what;
            EXPECT_EQ(error.code(), 2) << what;
        }
    };
    expectWriteError([&] { encoder.finish(); }, "finish");
    expectWriteError([&] { encoder.finish(); }, "a second finish");
    expectWriteError([&] { encoder.encode(tone(3000, 440)); }, "encode after the failure");
}

TEST(MP3Encoder, ReportsAFileSizeLimitAndKeepsWholeFrames)
{
    constexpr rlim_t kLimit = 64 * 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    // The limit applies to the whole process, so it is set in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // write() fails with EFBIG instead of killing us
        // Enough frames that outside readers take it for audio.
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1; // encode never failed
        try {
            MP3Encoder encoder(path);
            const std::vector<int16_t> second = tone(44100, 440);
            for (int i = 0; i < 5; ++i)
                encoder.encode(second);
            encoder.finish();
        } catch (const Error& error) {
            status = error.code() == 2 && error.message().contains(QString::fromLocal8Bit(strerror(EFBIG))) ? 0 : 2;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error reported, 2: the wrong error";
    EXPECT_LE(sizeOf(path), qint64(kLimit));
    // The frame the limit cut short is gone: the file is whole frames that
    // all decode.
    const QByteArray data = TestFiles::readFile(path);
    qsizetype walked = 0;
    EXPECT_GE(framesOf(data, &walked).size(), 100u);
    EXPECT_EQ(walked, data.size());
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path));
    std::vector<int16_t> block(4096 * 2);
    int64_t frames = 0;
    for (int64_t read; (read = decoder.read(block.data(), 4096)) > 0;)
        frames += read;
    EXPECT_EQ(decoder.read(block.data(), 4096), 0) << "ends cleanly, no decoding error";
    EXPECT_GT(frames, 99 * 1152);
    // Its Info frame tells the length of what it holds, the encoder's delay
    // (1,100 samples) left out, and other readers agree.
    EXPECT_EQ((frames + 1100) % 1152, 0);
    Mp3Fixture::expectReadersAgree(path, frames);
}

namespace {

uint32_t bigEndian(const QByteArray& data, qsizetype at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
}

// CRC-16 with the polynomial 0x8005, bit-reversed, as LAME's tag uses it.
uint16_t lameCrc(const QByteArray& data, qsizetype from, qsizetype to)
{
    uint16_t crc = 0;
    for (qsizetype i = from; i < to; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

} // namespace

// Players find the delay and padding where LAME puts them: after "Info", its
// flags, frames, bytes, table of contents and quality, the tag's version
// string and 12 bytes of fields.
TEST(MP3Encoder, InfoFrameHoldsTheDelayPaddingAndLength)
{
    QTemporaryDir dir;
    struct Case {
        size_t frames;
    } cases[] = {{1}, {1152}, {44100}, {44100 + 577}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const QString path = dir.filePath(QStringLiteral("out.mp3"));
        {
            MP3Encoder encoder(path);
            encoder.encode(tone(c.frames, 440));
            encoder.finish();
        }
        const QByteArray data = TestFiles::readFile(path);
        const qsizetype frameBytes = 626;
        ASSERT_EQ(data.mid(36, 4), QByteArray("Info"));
        EXPECT_EQ(bigEndian(data, 40, 4), 0xFu); // frames, bytes, contents and quality follow
        const uint32_t frames = bigEndian(data, 44, 4);
        EXPECT_EQ(frames, framesOf(data).size() - 1);
        EXPECT_EQ(bigEndian(data, 48, 4), uint32_t(data.size()));
        EXPECT_EQ(data.mid(156, 4), QByteArray("LAME"));
        const uint32_t delays = bigEndian(data, 177, 3);
        const uint32_t delay = delays >> 12;
        const uint32_t padding = delays & 0xFFF;
        EXPECT_EQ(delay, 1057u - 529u + 43u); // shine's own and the limiter's, not the decoder's
        EXPECT_EQ(frames * 1152 - delay - padding, c.frames);
        EXPECT_GE(padding, 529u) << "the decoder's delay holds the end of the audio";
        EXPECT_EQ(bigEndian(data, 188, 2), lameCrc(data, frameBytes, data.size()));
        EXPECT_EQ(bigEndian(data, 190, 2), lameCrc(data, 0, 190));
    }
}

// LAME's "misc" byte says how the stream was written: its stereo mode (bits
// 2-4: 0 mono, 1 plain stereo, 3 joint) and the source's sample rate (bits
// 6-7: 0 up to 32 kHz, 1 44.1 kHz, 2 48 kHz), as taggers show them.
TEST(MP3Encoder, InfoTagDescribesTheStream)
{
    QTemporaryDir dir;
    const struct {
        int sampleRate;
        int bitrate;
        int channels;
        int sideInfo; // bytes between the frame header and "Info"
        int stereoMode;
        int sourceRate;
    } cases[] = {
        {44100, 192, 2, 32, 1, 1},
        {44100, 192, 1, 17, 0, 1},
        {48000, 192, 2, 32, 1, 2},
        {32000, 192, 2, 32, 1, 0},
        {22050, 128, 2, 17, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        SCOPED_TRACE(c.channels);
        const QString path = dir.filePath(QStringLiteral("out.mp3"));
        {
            MP3Encoder encoder(path, c.sampleRate, c.bitrate, c.channels);
            encoder.encode(std::vector<int16_t>(size_t(c.sampleRate * c.channels), 1000));
            encoder.finish();
        }
        const QByteArray data = TestFiles::readFile(path);
        const qsizetype info = 4 + c.sideInfo;
        ASSERT_EQ(data.mid(info, 4), QByteArray("Info"));
        const qsizetype tag = info + 120;
        ASSERT_EQ(data.mid(tag, 4), QByteArray("LAME"));
        const auto misc = static_cast<unsigned char>(data[tag + 24]);
        EXPECT_EQ(misc & 3, 0) << "no noise shaping";
        EXPECT_EQ((misc >> 2) & 7, c.stereoMode);
        EXPECT_EQ((misc >> 5) & 1, 0) << "no unwise settings";
        EXPECT_EQ(misc >> 6, c.sourceRate);
        // As the audio frames are written (their mode: 0 plain stereo, 3 mono).
        const int infoBytes = (c.sampleRate >= 32000 ? 144 : 72) * c.bitrate * 1000 / c.sampleRate;
        EXPECT_EQ(static_cast<unsigned char>(data[infoBytes + 3]) >> 6, c.channels == 1 ? 3 : 0);
        EXPECT_EQ(bigEndian(data, tag + 34, 2), lameCrc(data, 0, tag + 34)) << "the tag's own CRC";
    }

    // A tagger nobody here wrote reads the same: plain stereo.
    if (QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty())
        return;
    const QString path = dir.filePath(QStringLiteral("stereo.mp3"));
    {
        MP3Encoder encoder(path);
        encoder.encode(tone(44100, 440));
        encoder.finish();
    }
    QProcess mediainfo;
    mediainfo.start(QStringLiteral("mediainfo"), {QStringLiteral("--Inform=Audio;%Encoded_Library_Settings%"), path});
    ASSERT_TRUE(mediainfo.waitForFinished(30000));
    EXPECT_TRUE(mediainfo.readAllStandardOutput().startsWith("-m s ")) << "plain stereo";
}

// A process that ends without finishing leaves the passes written so far; the
// Info frame then states nothing, and the file reads as one without it.
TEST(MP3Encoder, UnfinishedFileReadsEveryFrameWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MP3Encoder encoder(path);
        encoder.encode(tone(10 * 1152 + 500, 440));
        _exit(0); // no finish, no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QByteArray data = TestFiles::readFile(path);
    ASSERT_EQ(data.mid(36, 4), QByteArray("Info"));
    EXPECT_EQ(bigEndian(data, 40, 4), 0u);
    EXPECT_EQ(framesOf(data).size(), 1u + 10u);
    // The last frame may still lack the bits shine keeps for the next one.
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_EQ(decoder.lengthFrames() % 1152, 0);
    EXPECT_GE(decoder.lengthFrames(), 9 * 1152);
    EXPECT_LE(decoder.lengthFrames(), 10 * 1152);
}

// At the lowest bit rates a frame cannot hold LAME's tag: the file goes
// without an Info frame and reads as such files always did.
TEST(MP3Encoder, FramesTooShortForAnInfoFrameGoWithout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mp3"));
    {
        MP3Encoder encoder(path, 8000, 8, 1);
        encoder.encode(std::vector<int16_t>(8000, 1000));
        encoder.finish();
    }
    const QByteArray data = TestFiles::readFile(path);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_FALSE(data.left(200).contains("Info"));
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_EQ(decoder.sampleRate(), 8000);
    EXPECT_GE(decoder.lengthFrames(), 8000);
}
