/*
 * Checks RecordingsStorage against two temporary folders standing for the support and downloads
 * folders. It covers where the library and index live, how new, enhanced and exported files are
 * named, and how save writes the index. It also covers how deleteItem moves audio to the trash or
 * to a Removed folder, and how an earlier support folder is taken over. save runs in the
 * background, so tests call waitForSaves before reading the index. UserTrash finds trashed copies,
 * and its Blocked guard makes the trash unavailable for a scope.
 */
#include "common/Error.h"
#include "models/RecordingsStorage.h"
#include "support/TestFiles.h"
#include "support/UserTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

// Each call draws a new id and the current date, so two items made here differ in id even when
// title and file name match.
RecordingItem makeItem(const QString& title, const QString& fileName)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.fileName = fileName;
    item.createdAt = Date::now();
    item.duration = 12.5;
    item.fileSizeBytes = 4096;
    item.waveformSamples = {0.25f, 0.5f};
    return item;
}

// Members are built in declaration order, so both temporary folders exist before storage is
// constructed from their paths. Each test gets fresh folders.
class RecordingsStorageTest : public ::testing::Test {
protected:
    QTemporaryDir support;
    QTemporaryDir downloads;
    RecordingsStorage storage{support.path(), downloads.path()};

    // Full path of a name inside the recordings folder.
    QString library(const QString& name) const { return QDir(storage.storageDirectory()).filePath(name); }
};

} // namespace

TEST_F(RecordingsStorageTest, FolderLayout)
{
    // The library folder and the index sit side by side under one subfolder of the support folder.
    EXPECT_EQ(storage.storageDirectory(), QDir(support.path()).filePath(QStringLiteral("Nimbrel/Recordings")));
    EXPECT_EQ(storage.metadataFile(), QDir(support.path()).filePath(QStringLiteral("Nimbrel/recordings.json")));
    // Constructing the storage creates the recordings folder.
    EXPECT_TRUE(QFileInfo(storage.storageDirectory()).isDir());
    // Temporary recording paths are hidden dot files named from an uppercase uuid, with a .tmp
    // suffix.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "/\\.recording_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.tmp$"))
                    .match(storage.newTempRecordingFileURL())
                    .hasMatch());
}

TEST_F(RecordingsStorageTest, NewFileNamesSanitizeTheTitle)
{
    // Reserved and path characters become underscores, surrounding whitespace (including newlines
    // and tabs) is trimmed, and the stem is cut at 120 characters. With 119 x's, the first flag is
    // the 120th character, and the second flag is dropped whole.
    struct Case {
        QString title;
        QString stem; // what stands before "_<seconds>.mp3"
    } cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a_b_c")},
        {QStringLiteral("  Team sync  "), QStringLiteral("Team sync")},
        {QStringLiteral("\\/:*?\"<>|"), QStringLiteral("_________")},
        {QString(), QString()},
        {QStringLiteral("\n\tNotes\n"), QStringLiteral("Notes")},
        {QString(200, QLatin1Char('a')), QString(120, QLatin1Char('a'))},
        // A flag is one character of two code points and is never split.
        {QString(119, QLatin1Char('x')) + QStringLiteral("🇮🇹🇮🇹"), QString(119, QLatin1Char('x')) + QStringLiteral("🇮🇹")},
    };
    // The seconds in the name are the time of the call, so they are bracketed between two clock
    // reads rather than matched exactly.
    for (const auto& c : cases) {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QString name = storage.newRecordingFileName(c.title);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(name.endsWith(QStringLiteral(".mp3"))) << name.toStdString();
        // lastIndexOf finds the separator even when the stem itself holds underscores, as in the
        // sanitized cases.
        const int underscore = name.lastIndexOf(QLatin1Char('_'));
        EXPECT_EQ(name.left(underscore), c.stem) << c.title.toStdString();
        // chopped(4) drops ".mp3" before the seconds are parsed.
        const qint64 seconds = name.mid(underscore + 1).chopped(4).toLongLong();
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
    }
}

// Beyond the character cap, a 200-byte cap applies to the UTF-8 stem. Each of these characters
// takes 3 bytes, so 66 fit (198 bytes) and a 67th would make 201.
TEST_F(RecordingsStorageTest, LongNonLatinTitlesStayWithinTheByteCap)
{
    // 120 CJK characters are 360 bytes, more than a Linux file name may hold.
    const QString title = QString(150, QChar(0x4F1A));
    const QString stem = RecordingsStorage::sanitizeFilename(title);
    EXPECT_LE(stem.toUtf8().size(), 200);
    EXPECT_EQ(stem, QString(66, QChar(0x4F1A)));

    // The capped name must actually be creatable and readable on this file system.
    const auto location = storage.newRecordingFileURL(title);
    writeFile(location.url, "audio");
    EXPECT_EQ(readFile(location.url), "audio");
    // Adding the enhanced suffix to the capped stem must still fit within a 255-byte name.
    const QString enhanced = storage.newEnhancedRecordingFileName(makeItem(title, location.fileName));
    EXPECT_LE(enhanced.toUtf8().size(), 255);
}

// A taken name gets " (1)", then " (2)", before ".mp3". If the clock's second changes between
// calls, the name differs anyway and the numbering is not checked.
TEST_F(RecordingsStorageTest, NewFileNamesNeverReplaceAnExistingFile)
{
    const QString first = storage.newRecordingFileName(QStringLiteral("Standup"));
    writeFile(library(first), "first");
    QString second = storage.newRecordingFileName(QStringLiteral("Standup"));
    if (second == first.chopped(4) + QStringLiteral(" (1).mp3")) {
        writeFile(library(second), "second");
        EXPECT_EQ(storage.newRecordingFileName(QStringLiteral("Standup")), first.chopped(4) + QStringLiteral(" (2).mp3"));
    } else {
        // The clock moved on to the next second between the calls.
        EXPECT_NE(second, first);
    }
    // Whichever branch ran, the first file keeps its content.
    EXPECT_EQ(readFile(library(first)), "first");
}

// The trailing ".mp3" gives way to "_enhanced.mp3". A name ending in ".mp3.mp3" loses both
// extensions, giving "x_enhanced.mp3".
TEST_F(RecordingsStorageTest, EnhancedNames)
{
    RecordingItem item = makeItem(QStringLiteral("Call"), QStringLiteral("Call_1700000000.mp3"));
    EXPECT_EQ(storage.newEnhancedRecordingFileName(item), QStringLiteral("Call_1700000000_enhanced.mp3"));
    item.fileName = QStringLiteral("x.mp3.mp3");
    EXPECT_EQ(storage.newEnhancedRecordingFileName(item), QStringLiteral("x_enhanced.mp3"));
    // enhancedDestinationURL pairs that name with its full path in the library.
    const auto destination = storage.enhancedDestinationURL(item);
    EXPECT_EQ(destination.fileName, QStringLiteral("x_enhanced.mp3"));
    EXPECT_EQ(destination.url, library(QStringLiteral("x_enhanced.mp3")));

    // enhancedFileURL is empty unless a name is set and that file exists on disk.
    EXPECT_FALSE(storage.enhancedFileURL(item));
    item.enhancedFileName = QStringLiteral("x_enhanced.mp3");
    EXPECT_FALSE(storage.enhancedFileURL(item)); // named but deleted behind our back
    writeFile(destination.url, "enhanced");
    EXPECT_EQ(storage.enhancedFileURL(item), destination.url);
}

// sameId repeats a's id, and sameFile repeats a's file name. Only the first holder of each is
// saved, so the index holds a and d, while the caller's list keeps all four.
TEST_F(RecordingsStorageTest, SaveKeepsTheFirstOfRepeatedIdsAndFileNames)
{
    const RecordingItem a = makeItem(QStringLiteral("A"), QStringLiteral("A_1.mp3"));
    RecordingItem sameId = makeItem(QStringLiteral("B"), QStringLiteral("B_1.mp3"));
    sameId.id = a.id;
    const RecordingItem sameFile = makeItem(QStringLiteral("C"), QStringLiteral("A_1.mp3"));
    const RecordingItem d = makeItem(QStringLiteral("D"), QStringLiteral("D_1.mp3"));
    const QList<RecordingItem> list{a, sameId, sameFile, d};
    storage.save(list);
    // save returns before writing; waitForSaves blocks until the writes finish and reports whether
    // they succeeded.
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_EQ(list.size(), 4);

    const QByteArray text = readFile(storage.metadataFile());
    EXPECT_FALSE(text.contains('\n')); // compact
    const auto saved = RecordingsStorage::decodeIndex(text);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (QList<RecordingItem>{a, d}));
    // Nothing but the index is left in the folder (the write went through a temporary file).
    EXPECT_EQ(QDir(QFileInfo(storage.metadataFile()).path()).entryList(QDir::Files), QStringList{"recordings.json"});
}

// NaN and infinities have no JSON number form. The index still holds no null and keeps both
// records, with those values read back as 0.
TEST_F(RecordingsStorageTest, NumbersJsonCannotHoldNeverLoseTheIndex)
{
    RecordingItem broken = makeItem(QStringLiteral("Broken"), QStringLiteral("Broken_1.mp3"));
    broken.duration = std::numeric_limits<double>::quiet_NaN();
    broken.waveformSamples = {0.5f, std::numeric_limits<float>::infinity()};
    broken.transcriptSegments = QList<TranscriptSegment>{
        {QUuid::createUuid(), -std::numeric_limits<double>::infinity(), 1.0, QStringLiteral("x")}};
    const RecordingItem good = makeItem(QStringLiteral("Good"), QStringLiteral("Good_1.mp3"));
    storage.save({good, broken});
    ASSERT_TRUE(storage.waitForSaves());

    const QByteArray text = readFile(storage.metadataFile());
    EXPECT_FALSE(text.contains("null")) << text.toStdString();
    const auto saved = RecordingsStorage::decodeIndex(text);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2);
    EXPECT_EQ(saved->at(0), good);
    EXPECT_EQ(saved->at(1).title, QStringLiteral("Broken"));
    EXPECT_EQ(saved->at(1).duration, 0.0);
    EXPECT_EQ(saved->at(1).waveformSamples, (QList<float>{0.5f, 0.0f}));
}

// deleteItem moves the audio and its enhanced copy, removes every entry with a's file name
// (sameFile too), and saves the list. files holds one outcome per file moved.
TEST_F(RecordingsStorageTest, DeleteTrashesFilesAndRemovesEntriesEvenWhenAudioIsGone)
{
    RecordingItem a = makeItem(QStringLiteral("A"), QStringLiteral("A_1.mp3"));
    a.enhancedFileName = QStringLiteral("A_1_enhanced.mp3");
    const RecordingItem b = makeItem(QStringLiteral("B"), QStringLiteral("B_1.mp3"));
    RecordingItem sameFile = makeItem(QStringLiteral("A again"), QStringLiteral("A_1.mp3"));
    writeFile(library(a.fileName), "a");
    writeFile(library(*a.enhancedFileName), "enhanced");
    writeFile(library(b.fileName), "b");

    QList<RecordingItem> list{a, b, sameFile};
    const RecordingsStorage::Deletion deletion = storage.deleteItem(a, list);
    EXPECT_TRUE(deletion.removed);
    ASSERT_EQ(deletion.files.size(), 2);
    EXPECT_EQ(deletion.files.at(0).where, TrashCan::Where::trash);
    EXPECT_EQ(deletion.files.at(1).where, TrashCan::Where::trash);
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_EQ(list, QList<RecordingItem>{b});
    EXPECT_FALSE(QFile::exists(library(a.fileName)));
    EXPECT_FALSE(QFile::exists(library(*a.enhancedFileName)));
    // trashedCopyOf locates the copy in the trash, which must keep its bytes.
    EXPECT_EQ(readFile(UserTrash::trashedCopyOf(library(a.fileName))), "a");
    EXPECT_EQ(readFile(UserTrash::trashedCopyOf(library(*a.enhancedFileName))), "enhanced");
    EXPECT_TRUE(QFile::exists(library(b.fileName)));
    EXPECT_EQ(*RecordingsStorage::decodeIndex(readFile(storage.metadataFile())), list);

    // Its audio already gone: nothing to move, still removed from the list and saved.
    QFile::remove(library(b.fileName));
    const RecordingsStorage::Deletion nothingToMove = storage.deleteItem(b, list);
    EXPECT_TRUE(nothingToMove.removed);
    EXPECT_TRUE(nothingToMove.files.isEmpty());
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_TRUE(list.isEmpty());
    // An empty list saves as "[]".
    EXPECT_EQ(readFile(storage.metadataFile()), "[]");
}

// With the trash blocked, files go to a Removed folder beside the index. A name already used there
// gets " (1)", so the earlier file survives.
TEST_F(RecordingsStorageTest, WithoutATrashDeleteMovesTheFilesBesideTheIndex)
{
    RecordingItem a = makeItem(QStringLiteral("A"), QStringLiteral("A_2.mp3"));
    a.enhancedFileName = QStringLiteral("A_2_enhanced.mp3");
    writeFile(library(a.fileName), "a");
    writeFile(library(*a.enhancedFileName), "enhanced");
    // An earlier file of the same name in "Removed" is kept too.
    writeFile(QDir(storage.removedFolder()).filePath(a.fileName), "earlier");
    QList<RecordingItem> list{a};
    RecordingsStorage::Deletion deletion;
    {
        // The trash is blocked only for this scope; the save is awaited outside it.
        const UserTrash::Blocked noTrash;
        deletion = storage.deleteItem(a, list);
    }

    EXPECT_TRUE(deletion.removed);
    const QDir removed(storage.removedFolder());
    EXPECT_EQ(removed.path(), QFileInfo(storage.metadataFile()).dir().filePath(QStringLiteral("Removed")));
    ASSERT_EQ(deletion.files.size(), 2);
    EXPECT_EQ(deletion.files.at(0).where, TrashCan::Where::folder);
    // detail carries the path where the file ended up.
    EXPECT_EQ(deletion.files.at(0).detail, removed.filePath(QStringLiteral("A_2 (1).mp3")));
    EXPECT_EQ(readFile(removed.filePath(QStringLiteral("A_2 (1).mp3"))), "a");
    EXPECT_EQ(readFile(removed.filePath(a.fileName)), "earlier");
    // The enhanced copy had no clash, so it keeps its own name.
    EXPECT_EQ(readFile(removed.filePath(*a.enhancedFileName)), "enhanced");
    EXPECT_FALSE(QFile::exists(library(a.fileName)));
    EXPECT_TRUE(UserTrash::trashedCopyOf(library(a.fileName)).isEmpty());
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_EQ(readFile(storage.metadataFile()), "[]");
}

// With no trash and a plain file where Removed would be made, the audio has nowhere to go. The
// record stays listed, removed is false, and the single outcome is stayed, with a detail naming
// the Removed path. The enhanced copy stays too.
TEST_F(RecordingsStorageTest, AudioThatCanGoNowhereKeepsItsRecording)
{
    RecordingItem a = makeItem(QStringLiteral("A"), QStringLiteral("A_3.mp3"));
    a.enhancedFileName = QStringLiteral("A_3_enhanced.mp3");
    writeFile(library(a.fileName), "a");
    writeFile(library(*a.enhancedFileName), "enhanced");
    storage.save({a});
    ASSERT_TRUE(storage.waitForSaves());
    // Index bytes before the deletion, compared at the end to show the index still holds the
    // record unchanged.
    const QByteArray index = readFile(storage.metadataFile());
    // No trash, and a file where "Removed" would be made.
    writeFile(storage.removedFolder(), "in the way");
    QList<RecordingItem> list{a};
    RecordingsStorage::Deletion deletion;
    {
        const UserTrash::Blocked noTrash;
        deletion = storage.deleteItem(a, list);
    }

    EXPECT_FALSE(deletion.removed);
    ASSERT_EQ(deletion.files.size(), 1);
    EXPECT_EQ(deletion.files.first().where, TrashCan::Where::stayed);
    EXPECT_TRUE(deletion.files.first().detail.contains(storage.removedFolder())) << deletion.files.first().detail.toStdString();
    EXPECT_EQ(list, QList<RecordingItem>{a});
    EXPECT_EQ(readFile(library(a.fileName)), "a");
    EXPECT_EQ(readFile(library(*a.enhancedFileName)), "enhanced");
    ASSERT_TRUE(storage.waitForSaves());
    EXPECT_EQ(readFile(storage.metadataFile()), index);
}

// An empty file name would resolve to the recordings folder itself, so it is skipped. noFile moves
// nothing, and only the other item's audio is trashed, not its empty enhanced name.
TEST_F(RecordingsStorageTest, DeleteNeverTrashesTheRecordingsFolder)
{
    // An empty name stands for the folder itself.
    RecordingItem noFile = makeItem(QStringLiteral("No file"), QString());
    RecordingItem emptyCopyName = makeItem(QStringLiteral("C"), QStringLiteral("C_1.mp3"));
    emptyCopyName.enhancedFileName = QString();
    writeFile(library(emptyCopyName.fileName), "c");
    QList<RecordingItem> list{noFile, emptyCopyName};

    EXPECT_TRUE(storage.deleteItem(noFile, list).files.isEmpty());
    EXPECT_EQ(storage.deleteItem(emptyCopyName, list).files.size(), 1);
    // Both entries still leave the list even though noFile moved nothing.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(QFileInfo(storage.storageDirectory()).isDir());
    EXPECT_TRUE(UserTrash::trashedCopyOf(storage.storageDirectory()).isEmpty());
    EXPECT_EQ(readFile(UserTrash::trashedCopyOf(library(emptyCopyName.fileName))), "c");
    ASSERT_TRUE(storage.waitForSaves());
}

// Exports are named after the title in the downloads folder, numbered " (1)", " (2)" when taken,
// and never replace an existing file.
TEST_F(RecordingsStorageTest, ExportNamesNeverOverwrite)
{
    RecordingItem item = makeItem(QStringLiteral("Weekly sync"), QStringLiteral("Weekly sync_1.mp3"));
    writeFile(library(item.fileName), "original");
    const QDir out(downloads.path());

    EXPECT_EQ(storage.exportToDownloads(item, false), out.filePath(QStringLiteral("Weekly sync.mp3")));
    EXPECT_EQ(storage.exportToDownloads(item, false), out.filePath(QStringLiteral("Weekly sync (1).mp3")));
    // No enhanced copy: the recording itself under the plain name, not an error.
    EXPECT_EQ(storage.exportToDownloads(item, true), out.filePath(QStringLiteral("Weekly sync (2).mp3")));

    // Once an enhanced copy exists, it exports under the free " (Enhanced)" name, and the earlier
    // plain export keeps its bytes.
    item.enhancedFileName = QStringLiteral("Weekly sync_1_enhanced.mp3");
    writeFile(library(*item.enhancedFileName), "enhanced");
    const QString enhanced = storage.exportToDownloads(item, true);
    EXPECT_EQ(enhanced, out.filePath(QStringLiteral("Weekly sync (Enhanced).mp3")));
    EXPECT_EQ(readFile(enhanced), "enhanced");
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("Weekly sync.mp3"))), "original");

    // A blank title falls back to "Recording", and a slash is sanitized as it is in library names.
    item.title = QStringLiteral("   ");
    EXPECT_EQ(storage.exportToDownloads(item, true), out.filePath(QStringLiteral("Recording.mp3")));
    item.title = QStringLiteral("a/b");
    EXPECT_EQ(storage.exportToDownloads(item, false), out.filePath(QStringLiteral("a_b.mp3")));
}

// A missing source throws an Error in the RecordingsStorage domain with code 404, whose message
// names the full source path, and nothing is created in downloads.
TEST_F(RecordingsStorageTest, ExportOfAMissingFileThrows404)
{
    const RecordingItem item = makeItem(QStringLiteral("Gone"), QStringLiteral("Gone_1.mp3"));
    try {
        storage.exportToDownloads(item, false);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), QStringLiteral("RecordingsStorage"));
        EXPECT_EQ(e.code(), 404);
        EXPECT_EQ(e.message(), QStringLiteral("Source file not found at ") + library(item.fileName) + QLatin1Char('.'));
    }
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}

// Construction renames the earlier support folder, with its index, recordings and models, to the
// new name when the new folder does not exist yet; afterwards the earlier folder is gone.
TEST(RecordingsStorageTakeover, EarlierFolderIsTakenOverOnlyWhenTheNewOneIsAbsent)
{
    QTemporaryDir support;
    QTemporaryDir downloads;
    const QDir root(support.path());
    writeFile(root.filePath(QStringLiteral("CorvelleEnhanced/recordings.json")), "[]");
    writeFile(root.filePath(QStringLiteral("CorvelleEnhanced/Recordings/Old_1.mp3")), "old");
    writeFile(root.filePath(QStringLiteral("CorvelleEnhanced/Models/model.bin")), "model");
    {
        RecordingsStorage storage(support.path(), downloads.path());
        EXPECT_FALSE(root.exists(QStringLiteral("CorvelleEnhanced")));
        EXPECT_EQ(readFile(root.filePath(QStringLiteral("Nimbrel/Recordings/Old_1.mp3"))), "old");
        EXPECT_EQ(readFile(root.filePath(QStringLiteral("Nimbrel/Models/model.bin"))), "model");
        EXPECT_EQ(readFile(storage.metadataFile()), "[]");
    }
    // Both exist: the earlier one is left alone.
    writeFile(root.filePath(QStringLiteral("CorvelleEnhanced/Recordings/Other_1.mp3")), "other");
    // The new folder now exists, so this construction leaves the earlier folder and its file where
    // they are.
    RecordingsStorage again(support.path(), downloads.path());
    EXPECT_TRUE(root.exists(QStringLiteral("CorvelleEnhanced/Recordings/Other_1.mp3")));
    EXPECT_FALSE(root.exists(QStringLiteral("Nimbrel/Recordings/Other_1.mp3")));
}
