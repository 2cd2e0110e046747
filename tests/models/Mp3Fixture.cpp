/*
 * Makes MP3 fixture files for the storage tests and checks how their lengths read back. encodeTone
 * renders a 440 Hz sine at 44100 Hz on two channels through the app's encoder into a temporary
 * file and returns its bytes. writeTone caches those bytes per frame count and bitrate and writes
 * them to a given path. padTo and writeZeros shape file sizes without adding audio, while
 * framesRead and expectReadersAgree compare a file's length across the app's decoder and outside
 * readers.
 */
#include "Mp3Fixture.h"

#include "audio/MP3Encoder.h"
#include "platform/media/Mp3Decoder.h"
#include "support/OutsideMp3Readers.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

QByteArray encodeTone(qint64 frames, int bitrate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.mp3"));
    {
        MP3Encoder encoder(path, 44100, bitrate, 2);
        std::vector<int16_t> chunk;
        // Frames go in chunks of at most 4096; `done + i` carries the phase across chunk
        // boundaries, so the tone has no jumps between chunks.
        for (qint64 done = 0; done < frames;) {
            const qint64 count = std::min<qint64>(4096, frames - done);
            chunk.resize(static_cast<size_t>(count) * 2);
            for (qint64 i = 0; i < count; ++i) {
                // An amplitude of 8000 keeps the sine well inside int16 range, and the same sample
                // is written to both channels.
                const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(done + i) / 44100));
                chunk[2 * i] = chunk[2 * i + 1] = value;
            }
            encoder.encode(chunk);
            done += count;
        }
        // The encoder is finished and leaves scope before the file is opened for reading.
        encoder.finish();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

namespace Mp3Fixture {

qint64 writeTone(const QString& path, double seconds, int bitrate)
{
    // Fixtures reuse the same lengths often; encode each once per process.
    static std::mutex cacheMutex;
    static QHash<QString, QByteArray> cache;
    // Example: 1.3 seconds is 57330 frames, so with the default bitrate the key is "57330/192".
    const qint64 frames = std::llround(seconds * 44100);
    const QString key = QStringLiteral("%1/%2").arg(frames).arg(bitrate);
    QByteArray data;
    {
        std::lock_guard lock(cacheMutex);
        auto found = cache.constFind(key);
        // The lookup and the insertion happen under one lock, so concurrent callers encode each
        // key only once; the bytes are copied out before the file is written.
        data = found != cache.constEnd() ? *found : cache.insert(key, encodeTone(frames, bitrate)).value();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Returns -1 when the file cannot be opened or is written short, otherwise the number of bytes
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return -1;
    return data.size();
}

bool padTo(const QString& path, qint64 bytes)
{
    QFile file(path);
    // Appends zeros up to the exact size: for example, an 8000-byte tone padded to 20000 gets
    // 12000 zero bytes. A file already larger than the target is left alone and reported as false.
    if (!file.open(QIODevice::Append) || file.size() > bytes)
        return false;
    return file.write(QByteArray(bytes - file.size(), '\0')) >= 0;
}

// Decodes until read returns zero or less, adding up the frames read; the block holds 4096 frames
// of two samples each. Returns -1 when the decoder cannot open the file.
int64_t framesRead(const QString& path)
{
    Mp3Decoder decoder;
    if (!decoder.open(path))
        return -1;
    std::vector<int16_t> block(2 * 4096);
    int64_t total = 0;
    for (int64_t read; (read = decoder.read(block.data(), 4096)) > 0;)
        total += read;
    return total;
}

// The header length, the count of frames actually decoded and the outside reader must all agree,
// and the outside tools must report no warnings or problems.
void expectReadersAgree(const QString& path, int64_t length)
{
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_EQ(decoder.lengthFrames(), length);
    EXPECT_EQ(framesRead(path), length);
    EXPECT_EQ(OutsideMp3Readers::ffmpegLength(path), length);
    EXPECT_EQ(OutsideMp3Readers::ffmpegWarnings(path).toStdString(), "");
    EXPECT_EQ(OutsideMp3Readers::mp3valProblems(path), QStringList());
}

// Any open or write failure goes unreported; callers check the result on disk instead.
void writeZeros(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(bytes, '\0'));
}

} // namespace Mp3Fixture
