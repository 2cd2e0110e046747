// A file whose writer died is finished as the encoder finishes one: whole
// frames and an Info frame that outside readers and our own agree with.
#include "Mp3Fixture.h"

#include "audio/MP3Encoder.h"
#include "common/FileUtils.h"
#include "platform/media/Mp3Finisher.h"
#include "support/OutsideMp3Readers.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int64_t kFrame = 1152;
// Samples before the first one handed in: shine's 1,057 and the limiter's 43.
constexpr int64_t kLead = 1100;

// What a writer killed after `frames` frames of tone leaves: the encoder
// writes each pass at once, so its file before `finish` is exactly that.
QByteArray unfinishedTone(int64_t frames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.tmp"));
    MP3Encoder encoder(path);
    std::vector<int16_t> samples(static_cast<size_t>(2 * frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 44100));
    encoder.encode(samples);
    return TestFiles::readFile(path);
}

// Frame boundaries of one of our 192 kbit/s files: each frame is 626 bytes,
// or 627 with its padding bit set.
std::vector<qsizetype> frameStarts(const QByteArray& data)
{
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at + 4 <= data.size(); at += 626 + ((static_cast<unsigned char>(data[at + 2]) >> 1) & 1))
        starts.push_back(at);
    return starts;
}

} // namespace

TEST(Mp3Finisher, FinishesWhatAKilledWriterLeft)
{
    QTemporaryDir dir;
    const QByteArray left = unfinishedTone(3 * 44100);
    const std::vector<qsizetype> starts = frameStarts(left);
    ASSERT_GT(starts.size(), 100u);
    // Up to the end of the last whole frame: frames after the Info frame.
    const qsizetype wholeEnd = starts.back() + 626 + ((static_cast<unsigned char>(left[starts.back() + 2]) >> 1) & 1)
            <= left.size()
        ? left.size()
        : starts.back();
    const QByteArray whole = left.left(wholeEnd);
    const int64_t wholeFrames = int64_t(frameStarts(whole).size()) - 1;
    const QByteArray nextFrame = left.mid(starts[1], 627);

    const struct {
        const char* name;
        QByteArray data;
        int64_t frames; // audio frames once finished
    } cases[] = {
        // Also what a crash in the middle of a finish leaves: the Info frame
        // is written last.
        {"whole frames", whole, wholeFrames},
        {"a last frame short of the bits the encoder still held", whole + nextFrame.left(624), wholeFrames + 1},
        {"a last frame cut in the middle", whole + nextFrame.left(300), wholeFrames},
        {"a last frame cut inside its header", whole + nextFrame.left(2), wholeFrames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("capture.mp3"));
        TestFiles::writeFile(path, c.data);
        EXPECT_EQ(Mp3Finisher::finish(path).outcome, Mp3Finisher::Outcome::finished);

        const int64_t length = c.frames * kFrame - kLead;
        Mp3Fixture::expectReadersAgree(path, length);
        EXPECT_EQ(int64_t(frameStarts(TestFiles::readFile(path)).size()), c.frames + 1) << "whole frames only";

        const QByteArray finished = TestFiles::readFile(path);
        EXPECT_EQ(Mp3Finisher::finish(path).outcome, Mp3Finisher::Outcome::alreadyFinished);
        EXPECT_EQ(TestFiles::readFile(path), finished);
    }
}

// Files that are not an unfinished recording of ours are left exactly as they are.
TEST(Mp3Finisher, LeavesOtherFilesAlone)
{
    QTemporaryDir dir;
    const QString done = dir.filePath(QStringLiteral("done.mp3"));
    {
        MP3Encoder encoder(done);
        encoder.encode(std::vector<int16_t>(2 * 44100, 1000));
        encoder.finish();
    }
    const QByteArray left = unfinishedTone(2 * 44100);
    QByteArray damaged = left;
    damaged.replace(20000, 700, QByteArray(700, 'x'));

    const struct {
        const char* name;
        QByteArray data;
        Mp3Finisher::Outcome outcome;
    } cases[] = {
        {"a finished file", TestFiles::readFile(done), Mp3Finisher::Outcome::alreadyFinished},
        {"junk inside the stream", damaged, Mp3Finisher::Outcome::notOurs},
        {"no Info frame", left.mid(626), Mp3Finisher::Outcome::notOurs},
        {"no audio at all", QByteArray(20000, 'x'), Mp3Finisher::Outcome::notOurs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("file.mp3"));
        TestFiles::writeFile(path, c.data);
        EXPECT_EQ(Mp3Finisher::finish(path).outcome, c.outcome);
        EXPECT_EQ(TestFiles::readFile(path), c.data);
    }
    const Mp3Finisher::Result missing = Mp3Finisher::finish(dir.filePath(QStringLiteral("missing.mp3")));
    EXPECT_EQ(missing.outcome, Mp3Finisher::Outcome::failed);
    EXPECT_FALSE(missing.problem.isEmpty());
}

// Finishing never leaves a capture reading less than before. Bytes after the
// last whole frame that only begin like a frame cut short, but hold frames
// other readers find, are no frame the writer left unfinished: the file stays
// as it is rather than lose them.
TEST(Mp3Finisher, NeverCutsFramesOtherReadersFind)
{
    QTemporaryDir dir;
    const QByteArray left = unfinishedTone(3 * 44100);
    const std::vector<qsizetype> starts = frameStarts(left);
    const QByteArray whole = left.left(starts[4]); // the Info frame and three audio frames
    // A Layer III header of this stream that promises more bytes than follow,
    // then silent Layer I frames (32 bytes at 32 kbit/s).
    const QByteArray cutHeader = QByteArray::fromHex("fffb5200");
    const QByteArray layerOne = QByteArray::fromHex("ffff1000") + QByteArray(28, '\0');
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"frames after the header", whole + cutHeader + layerOne.repeated(3)},
        {"frames after the header and a few bytes", whole + cutHeader + QByteArray(9, '\x55') + layerOne.repeated(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("capture.mp3"));
        TestFiles::writeFile(path, c.data);
        const int64_t before = OutsideMp3Readers::ffmpegLength(path);
        EXPECT_EQ(Mp3Finisher::finish(path).outcome, Mp3Finisher::Outcome::notOurs);
        EXPECT_EQ(TestFiles::readFile(path), c.data);
        EXPECT_EQ(OutsideMp3Readers::ffmpegLength(path), before);
    }
}
