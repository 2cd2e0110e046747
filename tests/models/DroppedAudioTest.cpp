// Audio the load's repair drops is never deleted for good: each file goes to
// the user's trash or, where there is none, into "Removed" beside the index,
// byte for byte, and the status says how many went where; the text of a
// dropped record stays in the side copy.
#include "Mp3Fixture.h"

#include "models/RecordingsStorage.h"
#include "support/TestFiles.h"
#include "support/UserTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

// Builds an index record with a fresh id on each call, so two records can share a title without
// sharing an id; the date, the size of 1 and the one-point waveform are the same for every record.
RecordingItem entry(const QString& title, const QString& fileName, double duration)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.fileName = fileName;
    item.createdAt = Date::fromUnixSeconds(1700000000);
    item.duration = duration;
    item.fileSizeBytes = 1;
    item.waveformSamples = {0.5f};
    return item;
}

// The seed is the same on each call, so the bytes repeat from run to run, and a shorter call
// yields the first bytes of a longer one: the 10000-byte capture file matches the first half of
// the 20000-byte noise file.
QByteArray randomBytes(qsizetype count)
{
    QRandomGenerator random(20240501);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// An ID3v2.3 tag of `size` bytes (header included) and nothing after it.
QByteArray tagOnly(int size)
{
    // The four size bytes carry seven bits each with the high bit clear, and count only what
    // follows the 10-byte header. For 12000 the body is 11990 = 93 × 128 + 86, which is written as
    // 0, 0, 93, 86.
    const int body = size - 10;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag.append(char((body >> shift) & 0x7f));
    tag.append(QByteArray(body, '\0'));
    return tag;
}

const QString kShortDuplicate = QStringLiteral("Standup_1700000001.mp3");
const QString kKept = QStringLiteral("Standup_1700000002.mp3");
const QString kCapture = QStringLiteral(".recording_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.tmp");
const QString kSaid = QStringLiteral("What the short take said");

} // namespace

TEST(DroppedAudio, GoesToTheTrashOrBesideTheIndexNeverAway)
{
    // Each pass builds a fresh library, so files moved in the first pass cannot show up in the
    // second.
    for (const bool trashUsable : {true, false}) {
        SCOPED_TRACE(trashUsable ? "with a trash" : "without a trash");
        QTemporaryDir support;
        QTemporaryDir downloads;
        RecordingsStorage storage(support.path(), downloads.path());
        const QDir library(storage.storageDirectory());
        const QDir appFolder = QFileInfo(storage.metadataFile()).dir();

        // Two takes under one title: the index holds both, and the load must keep only the
        // 30-second one, dropping the 1.2-second take together with its record.
        Mp3Fixture::writeTone(library.filePath(kKept), 30, 32);
        Mp3Fixture::writeTone(library.filePath(kShortDuplicate), 1.2);
        Mp3Fixture::writeTone(library.filePath(QStringLiteral("Clip_1700000000.mp3")), 0.9);
        // Files with no audio to decode, in several forms: a tag with nothing after it, random
        // bytes, zero bytes, and a capture-named file full of noise.
        writeFile(library.filePath(QStringLiteral("Tagged_1700000000.mp3")), tagOnly(12000));
        writeFile(library.filePath(QStringLiteral("Noise_1700000000.mp3")), randomBytes(20000));
        writeFile(library.filePath(QStringLiteral("Empty_1700000000.mp3")), {});
        writeFile(library.filePath(kCapture), randomBytes(10000));
        RecordingItem shortTake = entry(QStringLiteral("Standup"), kShortDuplicate, 1.2);
        shortTake.transcript = kSaid;
        storage.save({entry(QStringLiteral("Standup"), kKept, 30), shortTake});
        ASSERT_TRUE(storage.waitForSaves());

        QHash<QString, QByteArray> dropped; // name -> bytes before the load
        for (const QString& name : library.entryList(QDir::Files | QDir::Hidden))
            if (name != kKept)
                dropped.insert(name, readFile(library.filePath(name)));
        // Six names: every file written above except the kept take.
        ASSERT_EQ(dropped.size(), 6);

        // The trash is blocked only while the load and the saves it starts are running, and
        // released before the checks read the copies back.
        std::unique_ptr<UserTrash::Blocked> noTrash;
        if (!trashUsable)
            noTrash = std::make_unique<UserTrash::Blocked>();
        const RecordingsStorage::Loaded loaded = storage.loadLibrary();
        ASSERT_TRUE(storage.waitForSaves());
        noTrash.reset();

        ASSERT_EQ(loaded.recordings.size(), 1);
        EXPECT_EQ(loaded.recordings.first().fileName, kKept);
        EXPECT_EQ(library.entryList(QDir::Files | QDir::Hidden), QStringList{kKept});
        const QString removed = appFolder.filePath(QStringLiteral("Removed"));
        for (auto file = dropped.cbegin(); file != dropped.cend(); ++file) {
            SCOPED_TRACE(file.key().toStdString());
            const QString original = library.filePath(file.key());
            const QString copy =
                trashUsable ? UserTrash::trashedCopyOf(original) : QDir(removed).filePath(file.key());
            ASSERT_TRUE(QFileInfo(copy).isFile());
            EXPECT_EQ(readFile(copy), file.value());
        }
        // The status line gives the count and, when there is no trash, the full path of the
        // Removed folder.
        EXPECT_TRUE(loaded.messages.contains(
            QStringLiteral("Audio left out of the library: 6 files moved to ")
            + (trashUsable ? QStringLiteral("the Trash") : removed)))
            << loaded.messages.join(QLatin1Char('\n')).toStdString();

        // The short take's text is in the side copy.
        const QStringList copies = appFolder.entryList({QStringLiteral("recordings.json.removed-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        // The side copy parses as an index holding only the dropped record, so its transcript can
        // still be recovered.
        const auto kept = RecordingsStorage::decodeIndex(readFile(appFolder.filePath(copies.first())));
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->size(), 1);
        EXPECT_EQ(kept->first().transcript, kSaid);
    }
}
