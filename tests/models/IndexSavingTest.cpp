// Saves run on the storage's writer thread: the latest state always lands,
// a save still waiting is written before the storage goes or lets the library
// go (and none after that), and a failed write leaves the previous index and
// says why.
#include "models/RecordingsStorage.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/WithoutFilePrivileges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using TestFiles::readFile;

namespace {

// A library of `count` recordings with transcripts, large enough that a
// write takes a while; `title` tells one state from another.
QList<RecordingItem> library(int count, const QString& title)
{
    // Each record carries 50 two-second transcript segments and a 120-point waveform, so 200 or
    // 300 records make an index slow enough to write that saves pile up behind it.
    QList<RecordingItem> items;
    for (int i = 0; i < count; ++i) {
        RecordingItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("%1 %2").arg(title).arg(i);
        item.fileName = QStringLiteral("Call %1_1700000000.mp3").arg(i);
        item.createdAt = Date::fromUnixSeconds(1700000000 - i);
        item.duration = 60;
        item.fileSizeBytes = 1000;
        item.waveformSamples = QList<float>(120, 0.5f);
        QList<TranscriptSegment> segments;
        for (int s = 0; s < 50; ++s)
            segments.append({QUuid::createUuid(), s * 2.0, s * 2.0 + 2, QStringLiteral("words of segment %1").arg(s)});
        item.transcriptSegments = segments;
        items.append(item);
    }
    return items;
}

// The connection below runs the slot on whichever thread emits saveFinished, so the test thread
// takes this mutex before it reads what the writer appended.
struct WriteLog {
    std::mutex mutex;
    QStringList failures; // one per write, empty when it succeeded
};

void record(RecordingsStorage& storage, WriteLog& log)
{
    // With DirectConnection, the reports arrive without an event loop running on the test thread.
    QObject::connect(
        &storage, &RecordingsStorage::saveFinished, &storage,
        [&log](const QString& failure) {
            std::lock_guard lock(log.mutex);
            log.failures.append(failure);
        },
        Qt::DirectConnection);
}

} // namespace

TEST(IndexSaving, QuickChangesEndWithTheLastStateAndNoneIsWrittenTwice)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    RecordingsStorage storage(support.path(), downloads.path());
    WriteLog log;
    record(storage, log);

    QList<RecordingItem> items = library(200, QStringLiteral("Call"));
    for (int change = 0; change < 100; ++change) {
        // Cycles through the first 100 records, so each snapshot differs from the one before it by
        // a single title.
        items[change % items.size()].title = QStringLiteral("Renamed %1").arg(change);
        storage.save(items);
    }
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(storage.metadataFile())), items);
    std::lock_guard lock(log.mutex);
    // A newer snapshot replaces one still waiting: far fewer writes than changes.
    EXPECT_GE(log.failures.size(), 1);
    // Fewer than 100 reports means at least one waiting snapshot was dropped for a newer one
    // rather than written.
    EXPECT_LT(log.failures.size(), 100);
    // Counting the empty strings against the total checks that every report was a success.
    EXPECT_EQ(log.failures.count(QString()), log.failures.size());
}

TEST(IndexSaving, ASaveStillWaitingIsWrittenBeforeTheStorageGoes)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    auto storage = std::make_unique<RecordingsStorage>(support.path(), downloads.path());
    const QString index = storage->metadataFile();
    const QList<RecordingItem> first = library(300, QStringLiteral("First"));
    const QList<RecordingItem> last = library(300, QStringLiteral("Last"));
    // Two large saves back to back, then the storage is destroyed at once: the file must hold the
    // second snapshot.
    storage->save(first);
    storage->save(last);
    storage.reset();
    EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(index)), last);
}

TEST(IndexSaving, FinishingWritesWhatWaitsAndTakesNoSaveAfter)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    RecordingsStorage storage(support.path(), downloads.path());
    const QList<RecordingItem> last = library(300, QStringLiteral("Last"));
    storage.save(library(300, QStringLiteral("First")));
    storage.save(last);
    // The file is read right after finishWriting returns, so by then the waiting save must already
    // be on disk.
    storage.finishWriting();
    EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(storage.metadataFile())), last);

    // The app is letting the library go: another may own it a moment later.
    storage.save(library(3, QStringLiteral("Too late")));
    // waitForSaves still reports true although the save was refused, and the file keeps the state
    // written before finishing.
    EXPECT_TRUE(storage.waitForSaves());
    EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(storage.metadataFile())), last);
}

TEST(IndexSaving, AFailedWriteKeepsThePreviousIndexAndSaysWhy)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    WithoutFilePrivileges user; // the writer thread starts with the storage
    RecordingsStorage storage(support.path(), downloads.path());
    WriteLog log;
    record(storage, log);
    const QList<RecordingItem> saved = library(3, QStringLiteral("Saved"));
    storage.save(saved);
    ASSERT_TRUE(storage.waitForSaves());
    const QByteArray before = readFile(storage.metadataFile());

    // With the folder at 0555, no entry can be created, removed or renamed in it, so the second
    // save cannot land; the first was written while the folder was still writable.
    const QString appFolder = QFileInfo(storage.metadataFile()).path();
    ::chmod(QFile::encodeName(appFolder), 0555);
    storage.save(library(3, QStringLiteral("Lost")));
    ASSERT_TRUE(storage.waitForSaves());
    ::chmod(QFile::encodeName(appFolder), 0755);

    // Byte for byte the same index as after the first save.
    EXPECT_EQ(readFile(storage.metadataFile()), before);
    EXPECT_EQ(QDir(appFolder).entryList(QDir::Files), QStringList{"recordings.json"}) << "no temporary file left";
    std::lock_guard lock(log.mutex);
    // One report per save: empty for the save that worked, the system's error text for the one
    // that did not.
    ASSERT_EQ(log.failures.size(), 2);
    EXPECT_TRUE(log.failures[0].isEmpty());
    EXPECT_TRUE(log.failures[1].contains(QStringLiteral("Permission denied"))) << log.failures[1].toStdString();
}

TEST(IndexSaving, ALinkInTheIndexPlaceIsReplacedAndItsTargetNeverWritten)
{
    struct Case {
        const char* name;
        const char* target; // relative to the app folder; "<outside>/..." for a folder beside the library
        bool targetExists;
        bool refused;
    } cases[] = {
        {"a file beside the index", "kept.json", true, false},
        {"a file in the recordings folder", "Recordings/notes.json", true, false},
        {"nothing, inside the folder", "gone.json", false, false},
        {"a file outside the library folder", "<outside>/mine.json", true, true},
        {"a relative path that climbs out", "../mine-too.json", true, true},
        {"a link inside that leads outside", "hop.json", true, true},
        {"nothing, outside the folder", "<outside>/gone.json", false, true},
    };
    // Each case gets fresh folders, so a link or a file from one case never meets the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support;
        QTemporaryDir outside;
        QTemporaryDir downloads;
        RecordingsStorage storage(support.path(), downloads.path());
        WriteLog log;
        record(storage, log);
        const QDir appFolder = QFileInfo(storage.metadataFile()).dir();
        QString target = QString::fromUtf8(c.target);
        // "<outside>/" is ten characters long; the rest of the name is placed in a temporary
        // folder that is not under the library.
        if (target.startsWith(QLatin1String("<outside>/")))
            target = outside.filePath(target.mid(10));
        // Relative targets resolve against the app folder, where the link itself lives, so
        // "../mine-too.json" lands one level above it.
        const QString targetPath = QDir::cleanPath(appFolder.absoluteFilePath(target));
        const QByteArray userBytes = "the user's own file\n";
        // For hop.json the chain has two steps: the index links to hop.json inside the folder, and
        // hop.json links to far.json outside it.
        if (c.targetExists && target == QLatin1String("hop.json")) {
            TestFiles::writeFile(outside.filePath(QStringLiteral("far.json")), userBytes);
            ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("far.json")), targetPath));
        } else if (c.targetExists) {
            TestFiles::writeFile(targetPath, userBytes);
        }
        // The link stores the target text unchanged, so relative targets are read against the
        // link's own folder.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(storage.metadataFile()).constData()),
                  0);

        const QList<RecordingItem> items = library(2, QStringLiteral("Saved"));
        storage.save(items);
        ASSERT_TRUE(storage.waitForSaves());

        const QFileInfo index(storage.metadataFile());
        std::lock_guard lock(log.mutex);
        // One save gives one report, whether it was refused or written.
        ASSERT_EQ(log.failures.size(), 1);
        // A refused save leaves the link in place and gives the reason; an accepted one replaces
        // the link with a plain file holding the new index.
        if (c.refused) {
            EXPECT_TRUE(index.isSymLink());
            EXPECT_TRUE(log.failures[0].contains(QStringLiteral("outside the library folder")))
                << log.failures[0].toStdString();
        } else {
            EXPECT_FALSE(index.isSymLink());
            EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(storage.metadataFile())), items);
            EXPECT_EQ(log.failures[0], QString());
        }
        // The user's own file: for hop.json that is the end of the chain, not the link in the
        // middle.
        const QString written = target == QLatin1String("hop.json") ? outside.filePath(QStringLiteral("far.json"))
                                                                     : targetPath;
        // In every case the user's bytes stay as they were, and a missing target is never created.
        if (c.targetExists) {
            EXPECT_EQ(readFile(written), userBytes);
        } else {
            EXPECT_FALSE(QFileInfo::exists(written));
        }
        // Scratch files are matched by the "_temp_" part of their name, hidden ones included.
        EXPECT_EQ(appFolder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("_temp_")), QStringList{})
            << "no scratch file left";
        // The climbing target sits above the app folder, so the case removes it itself.
        if (target.startsWith(QLatin1String("../")))
            QFile::remove(targetPath);
    }
}
