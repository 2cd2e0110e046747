// A recorder killed mid-capture leaves a ".recording_<UUID>.tmp" file behind;
// the next load takes it back with the length of the audio that reached the disk.
#include "Mp3Fixture.h"

#include "common/FileUtils.h"
#include "models/RecordingsStorage.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct KilledCapture {
    qint64 handed = 0; // samples per channel the writer reported handing to the encoder
    qint64 size = 0;   // bytes of the capture file after the kill
};

// Runs the capture writer until it has reported `samples`, then kills it with SIGKILL.
KilledCapture killCaptureAfter(const QString& path, qint64 samples)
{
    QProcess writer;
    writer.start(QStringLiteral(CAPTURE_WRITER), {path});
    EXPECT_TRUE(writer.waitForStarted());
    qint64 handed = 0;
    QByteArray pending;
    auto readCounts = [&] {
        pending += writer.readAllStandardOutput();
        const int end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        handed = lines.last().toLongLong();
        pending.remove(0, end + 1);
    };
    while (handed < samples && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(5000);
        readCounts();
    }
    writer.kill(); // SIGKILL: no destructor, no finish
    writer.waitForFinished();
    readCounts();
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    return {handed, FileUtils::fileSize(path)};
}

} // namespace

// Taken back, the capture is finished as a stopped recording is: readers
// nobody here wrote decode it without a complaint, at the length the index holds.
TEST(CaptureRecovery, KilledCaptureComesBackFinishedWithTheLengthOnDisk)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    QList<KilledCapture> captures;
    {
        // The run that was killed; a storage leaves its own captures alone.
        const RecordingsStorage earlier(support.path(), downloads.path());
        for (double seconds : {2.0, 5.0, 11.0})
            captures.append(killCaptureAfter(earlier.newTempRecordingFileURL(), qint64(seconds * 44100)));
    }

    RecordingsStorage storage(support.path(), downloads.path());
    const QList<RecordingItem> loaded = storage.loadRecordings();
    ASSERT_EQ(loaded.size(), captures.size());
    for (const KilledCapture& capture : captures) {
        SCOPED_TRACE(capture.handed);
        // Finishing changes the size by less than a frame.
        const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const RecordingItem& item) {
            return std::abs(item.fileSizeBytes - capture.size) < 627;
        });
        ASSERT_NE(found, loaded.end());
        EXPECT_EQ(found->title, QStringLiteral("Recovered Recording"));
        EXPECT_TRUE(found->fileName.startsWith(QStringLiteral("Recovered_")));
        const QString path = storage.fileURL(*found);
        EXPECT_EQ(found->fileSizeBytes, FileUtils::fileSize(path));

        // The index holds what every reader decodes.
        const qint64 length = std::llround(found->duration * 44100);
        EXPECT_DOUBLE_EQ(found->duration, double(length) / 44100);
        Mp3Fixture::expectReadersAgree(path, length);

        // The encoder writes whole 1152-sample passes and keeps the rest (under
        // one pass) in memory, which the kill loses. The writer may also have
        // handed one more 576-frame chunk after its last report. The frame the
        // kill cut short is completed when only the bits the encoder carries
        // into the next frame are missing, else dropped. The decoded stream
        // leaves out the encoder's delay (1,100 samples, the decoder's own
        // included): every sample of it is the audio handed in.
        const qint64 frame = Mp3Fixture::kFrameSamples;
        const qint64 fewestPasses = capture.handed / frame;
        const qint64 mostPasses = (capture.handed + 576) / frame;
        EXPECT_EQ((length + 1100) % frame, 0);
        EXPECT_GE((length + 1100) / frame, fewestPasses - 1);
        EXPECT_LE((length + 1100) / frame, mostPasses);
    }
    // The capture files are gone: each was renamed to its recovered name.
    EXPECT_TRUE(QDir(storage.storageDirectory())
                    .entryList({QStringLiteral(".recording_*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}
