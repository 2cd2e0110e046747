// Titles, transcripts and recaps take a model and minutes to make again: after
// a load each one that was in the index is still in the library or, byte for
// byte, in the side copy beside the index, and the audio files are untouched.
#include "Mp3Fixture.h"

#include "common/FileUtils.h"
#include "common/ScratchFileName.h"
#include "models/IndexCodec.h"
#include "models/IndexFile.h"
#include "models/IndexWriter.h"
#include "models/RecordingsStorage.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

// The kinds of file a case can put at a name in the library: a generated tone, a zero-byte file, a
// named pipe, or a symbolic link to /dev/null. Only tone files are added to the byte-for-byte
// check after the load.
enum class FileKind { tone, empty, fifo, device };

// One file that a case places in the library before the load. The fields seconds and padTo apply
// only to tone files.
struct FileSpec {
    QString name;
    FileKind kind = FileKind::tone;
    double seconds = 2;
    // A value above zero pads the written tone to that size through Mp3Fixture::padTo, and -1
    // leaves it as written. For example, the 1.2-second Standup tone grows to 70000 bytes.
    qint64 padTo = -1; // bytes, zeros after the audio
};

// One record written into the index. Its duration goes into the record only, never into the file
// on disk.
struct EntrySpec {
    QString title;
    QString fileName; // "<outside>/" stands for a folder beside the library
    double duration = 5;
};

// One table row: the files on disk, the records in the index, and the titles the library should
// list after one load.
struct KeepCase {
    const char* name;
    QList<FileSpec> files;
    QList<EntrySpec> entries;
    QStringList listed; // titles after the load, in any order
};

const QString kOutside = QStringLiteral("<outside>/");

const QList<KeepCase> kCases = {
    {"a name that climbs out of the folder",
     {{"Kept_1700000000.mp3"}},
     {{"Kept", "Kept_1700000000.mp3"}, {"Climber", "../Outside_1700000000.mp3"}},
     {"Kept"}},
    {"an absolute path",
     {{"Kept_1700000000.mp3"}},
     {{"Kept", "Kept_1700000000.mp3"}, {"Absolute", kOutside + "Outside_1700000000.mp3"}},
     {"Kept"}},
    {"a FIFO and a device in place of the audio",
     {{"Pipe_1700000000.mp3", FileKind::fifo}, {"Null_1700000000.mp3", FileKind::device}},
     {{"Pipe", "Pipe_1700000000.mp3"}, {"Null", "Null_1700000000.mp3"}},
     {}},
    {"an empty file and a missing one",
     {{"Empty_1700000000.mp3", FileKind::empty}},
     {{"Empty", "Empty_1700000000.mp3"}, {"Gone", "Gone_1700000000.mp3"}},
     {}},
    {"two records on one file",
     {{"Same_1700000000.mp3"}},
     {{"Shorter", "Same_1700000000.mp3", 10}, {"Longer", "Same_1700000000.mp3", 12}},
     {"Longer"}},
    {"a short duplicate of a title, whose large file is adopted again",
     {{"Standup_1700000001.mp3", FileKind::tone, 1.2, 70000}, {"Standup_1700000002.mp3", FileKind::tone, 30}},
     {{"Standup", "Standup_1700000001.mp3", 1.2}, {"Standup", "Standup_1700000002.mp3", 30}},
     {"Standup", "Standup (1)"}},
    {"short records of one title: the longest stays",
     {{"Memo_1700000001.mp3", FileKind::tone, 1.2}, {"Memo_1700000002.mp3", FileKind::tone, 1.4}},
     {{"Memo", "Memo_1700000001.mp3", 1.2}, {"Memo", "Memo_1700000002.mp3", 1.4}},
     {"Memo", "Memo (1)"}},
    {"nothing to take out",
     {{"Fine_1700000000.mp3"}},
     {{"Fine", "Fine_1700000000.mp3"}},
     {"Fine"}},
};

// fresh() replaces the support folder, the outside folder and the storage together. This way each
// row of the table loop starts with an empty library and no side copies.
class KeptText : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    void fresh()
    {
        m_support = std::make_unique<QTemporaryDir>();
        m_outside = std::make_unique<QTemporaryDir>();
        // The storage's second folder is "dl" under the support folder, so it is removed along
        // with it.
        m_storage = std::make_unique<RecordingsStorage>(m_support->path(), m_support->filePath(QStringLiteral("dl")));
    }

    // QDir::filePath joins without cleaning the name. A name such as "../Outside_1700000000.mp3"
    // therefore resolves one level above the recordings folder.
    QString library(const QString& name) const { return QDir(m_storage->storageDirectory()).filePath(name); }
    // The folder of the index file. Side copies and the scratch index files are expected there.
    QDir appFolder() const { return QFileInfo(m_storage->metadataFile()).dir(); }

    QStringList sideCopies() const
    {
        // Sorting by name makes two listings compare equal whenever the set of side copies has not
        // changed.
        return appFolder().entryList({QStringLiteral("recordings.json.removed-*")}, QDir::Files, QDir::Name);
    }

    // The wait lets saves started by the load reach the disk before any file is inspected. A
    // failed wait is recorded, but the result is still returned so the remaining checks run.
    RecordingsStorage::Loaded load()
    {
        RecordingsStorage::Loaded loaded = m_storage->loadLibrary();
        EXPECT_TRUE(m_storage->waitForSaves());
        return loaded;
    }

    std::unique_ptr<QTemporaryDir> m_support;
    std::unique_ptr<QTemporaryDir> m_outside;
    std::unique_ptr<RecordingsStorage> m_storage;
};

// Counts the messages that mention name. The tests use it to require that a side copy is announced
// exactly once.
qsizetype messagesNaming(const QStringList& messages, const QString& name)
{
    return std::count_if(messages.begin(), messages.end(), [&](const QString& line) { return line.contains(name); });
}

} // namespace

TEST_F(KeptText, EveryTextARepairTakesOutIsInTheSideCopy)
{
    for (const KeepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fresh();
        QHash<QString, QByteArray> audio; // path -> bytes before the load
        const auto place = [&](const QString& name) {
            return name.startsWith(kOutside) ? m_outside->filePath(name.mid(kOutside.size())) : library(name);
        };
        // The outside tone is written in every row, including rows that never name it, and its
        // bytes are checked after the load.
        Mp3Fixture::writeTone(m_outside->filePath(QStringLiteral("Outside_1700000000.mp3")), 0.5);
        audio.insert(m_outside->filePath(QStringLiteral("Outside_1700000000.mp3")), {});
        for (const FileSpec& file : c.files) {
            const QString path = library(file.name);
            switch (file.kind) {
            case FileKind::tone:
                Mp3Fixture::writeTone(path, file.seconds);
                if (file.padTo > 0) {
                    ASSERT_TRUE(Mp3Fixture::padTo(path, file.padTo));
                }
                audio.insert(path, {});
                break;
            // Empty files, pipes and device links are not added to audio, so their contents are
            // never read back.
            case FileKind::empty:
                writeFile(path, {});
                break;
            case FileKind::fifo:
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                break;
            case FileKind::device:
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
                break;
            }
        }
        for (const EntrySpec& entry : c.entries) {
            // A climbing name gets a real tone one level above the library. The final byte check
            // then shows that the load neither changed nor removed a file outside the folder.
            if (entry.fileName.startsWith(QLatin1String("../"))) {
                Mp3Fixture::writeTone(library(entry.fileName), 0.5);
                audio.insert(library(entry.fileName), {});
            }
        }
        for (auto it = audio.begin(); it != audio.end(); ++it)
            it.value() = readFile(it.key());

        QList<RecordingItem> indexed;
        for (const EntrySpec& entry : c.entries) {
            RecordingItem item;
            item.id = QUuid::createUuid();
            item.title = entry.title;
            // Outside names become absolute paths in the record. Every other name is stored
            // exactly as the row gives it.
            item.fileName = entry.fileName.startsWith(kOutside) ? place(entry.fileName) : entry.fileName;
            // Each record is dated 60 seconds before the previous one: the first at 1700000000,
            // the second at 1699999940.
            item.createdAt = Date::fromUnixSeconds(1700000000 - 60.0 * indexed.size());
            item.duration = entry.duration;
            item.fileSizeBytes = 1;
            item.waveformSamples = {0.5f};
            // The transcript carries multi-byte UTF-8 characters, including a four-byte sequence.
            // A side copy that re-encoded text would therefore not compare equal.
            item.transcript = QString::fromUtf8("Words of ") + entry.title + QString::fromUtf8(" \xe2\x80\x94 caf\xc3\xa9 \xf0\x9f\x98\x80");
            item.transcriptSegments = QList<TranscriptSegment>{{QUuid::createUuid(), 0, 1, *item.transcript}};
            // The quote, tab and backslash are characters JSON must escape, so they exercise the
            // escaping of the side copy.
            item.summary = QStringLiteral("# Recap of ") + entry.title + QStringLiteral("\n- \"quoted\"\t\\ ");
            item.summaryCreatedAt = Date::fromUnixSeconds(1700000100);
            indexed.append(item);
        }
        // The index is written directly over whatever file the storage's constructor may have
        // left.
        writeFile(m_storage->metadataFile(), RecordingsStorage::encodeIndex(indexed));

        const RecordingsStorage::Loaded loaded = load();

        QStringList titles;
        for (const RecordingItem& item : loaded.recordings)
            titles.append(item.title);
        titles.sort();
        // Both lists are sorted, so the order in which the library returns recordings does not
        // matter.
        QStringList expected = c.listed;
        expected.sort();
        EXPECT_EQ(titles, expected);

        const QStringList copies = sideCopies();
        QList<RecordingItem> aside;
        if (copies.size() == 1)
            aside = RecordingsStorage::decodeIndex(readFile(appFolder().filePath(copies.first()))).value_or(aside);
        bool anyTakenOut = false;
        for (const RecordingItem& before : indexed) {
            SCOPED_TRACE(before.title.toStdString());
            // Records are matched by id rather than title, because two records in a row may share
            // a title.
            const auto byId = [&](const QList<RecordingItem>& list) -> const RecordingItem* {
                const auto found = std::find_if(list.begin(), list.end(),
                                                [&](const RecordingItem& item) { return item.id == before.id; });
                return found == list.end() ? nullptr : &*found;
            };
            const RecordingItem* listed = byId(loaded.recordings);
            const RecordingItem* kept = byId(aside);
            // Exactly one of the two lists must hold each indexed record. If both or neither hold
            // it, the check fails.
            EXPECT_NE(listed == nullptr, kept == nullptr) << "in the library or in the side copy, not both";
            anyTakenOut = anyTakenOut || kept;
            if (const RecordingItem* found = listed ? listed : kept) {
                EXPECT_EQ(found->title, before.title);
                EXPECT_EQ(found->fileName, before.fileName);
                EXPECT_EQ(found->transcript, before.transcript);
                EXPECT_EQ(found->transcriptSegments, before.transcriptSegments);
                EXPECT_EQ(found->summary, before.summary);
                EXPECT_EQ(found->summaryCreatedAt, before.summaryCreatedAt);
            }
        }
        // A side copy exists if and only if some record was taken out. Its name must then appear
        // in exactly one message.
        EXPECT_EQ(copies.size(), anyTakenOut ? 1 : 0);
        EXPECT_EQ(messagesNaming(loaded.messages, QStringLiteral("recordings.json.removed-")), anyTakenOut ? 1 : 0);
        // Every tone file, including the outside file and the climbing target, must match the
        // bytes read before the load.
        for (auto it = audio.cbegin(); it != audio.cend(); ++it)
            EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString();
        // Taking records out must not be reported by keeping the index as a corrupt copy.
        EXPECT_TRUE(appFolder().entryList({QStringLiteral("recordings.json.corrupt-*")}, QDir::Files).isEmpty());

        // Said once: the next start has nothing more to take out.
        const RecordingsStorage::Loaded again = load();
        // A second load makes no further side copy and says nothing about one, because the index
        // it reads was already rewritten.
        EXPECT_EQ(sideCopies(), copies);
        EXPECT_EQ(messagesNaming(again.messages, QStringLiteral("recordings.json.removed-")), 0);
    }
}

// A single record carries four faults: an over-long title, a NaN sample, an invalid UTF-8 byte and
// a segment that is a number. The load must mend all of them and keep the raw record aside.
TEST_F(KeptText, RecordsMendedAsTheyLoadKeepTheirOriginalBesideTheIndex)
{
    Mp3Fixture::writeTone(library(QStringLiteral("A_1700000000.mp3")), 2);
    const QByteArray head = R"({"id":"6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10","fileName":"A_1700000000.mp3",)"
                            R"("createdAt":1,"duration":2,"fileSizeBytes":3,)";
    const QByteArray longTitle = '"' + QByteArray(300, 'a') + QString(900, QChar(0x4E2D)).toUtf8() + '"';
    const QByteArray original = head + R"("title":)" + longTitle + R"(,"waveformSamples":[0.5,NaN,0.7],)"
        + R"("transcript":"caf)" + QByteArray("\xe9") + R"(","transcriptSegments":[7],"summary":"# Kept"})";
    writeFile(m_storage->metadataFile(), "[" + original + "]");
    // A private index: the one that replaces it and the copy beside it are no less so.
    ASSERT_EQ(::chmod(QFile::encodeName(m_storage->metadataFile()).constData(), 0600), 0);

    const RecordingsStorage::Loaded loaded = load();
    ASSERT_EQ(loaded.recordings.size(), 1);
    const RecordingItem& item = loaded.recordings.first();
    EXPECT_EQ(item.title.size(), 1000);
    EXPECT_TRUE(QString::fromUtf8(longTitle.mid(1, longTitle.size() - 2)).startsWith(item.title));
    EXPECT_EQ(item.waveformSamples, (QList<float>{0.5f, 0, 0.7f}));
    EXPECT_EQ(item.transcript, QString::fromUtf16(u"caf\uFFFD"));
    EXPECT_EQ(item.transcriptSegments, QList<TranscriptSegment>{});
    EXPECT_EQ(item.summary, QStringLiteral("# Kept"));

    const QStringList copies = sideCopies();
    ASSERT_EQ(copies.size(), 1);
    // The side copy must hold the original file byte for byte, not a re-encoded form of it.
    EXPECT_EQ(readFile(appFolder().filePath(copies.first())), "[" + original + "]");
    EXPECT_EQ(messagesNaming(loaded.messages, copies.first()), 1);
    // Both the side copy and the rewritten index must keep the 0600 mode of the index they came
    // from.
    EXPECT_EQ(FileUtils::permissionsOf(appFolder().filePath(copies.first())), 0600);
    EXPECT_EQ(FileUtils::permissionsOf(m_storage->metadataFile()), 0600);
    // The index holds the mended record now; the next start changes nothing.
    EXPECT_EQ(RecordingsStorage::decodeIndex(readFile(m_storage->metadataFile())), loaded.recordings);
    const RecordingsStorage::Loaded again = load();
    EXPECT_EQ(again.recordings, loaded.recordings);
    EXPECT_EQ(sideCopies(), copies);
}

TEST_F(KeptText, ScratchFilesOfEndedRunsAreRemovedWhateverTheirDate)
{
    // Names another run made: ours in form, not this process's.
    const auto endedRun = [](const char* prefix, const char* extension) {
        return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
            + QLatin1String(extension);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A clock set back, or a file copied from elsewhere, dates one in the future.
    const qint64 dates[] = {now - 365 * 86400, now - 60, now, now + 3600, now + 365 * 86400};
    QStringList inLibrary;
    QStringList inAppFolder;
    for (const qint64 date : dates) {
        const QStringList audio = {endedRun(".merge_temp_", ".mp3"), endedRun(".trim_temp_", ".mp3"),
                                   endedRun(".enh_temp_", ".mp3")};
        const QStringList texts = {endedRun(".index_temp_", ".json"), endedRun(".aside_temp_", ".json")};
        for (const QString& name : audio)
            writeFile(library(name), QByteArray(20000, 'x'));
        for (const QString& name : texts)
            writeFile(appFolder().filePath(name), "[{\"id\":");
        for (const QString& path : QStringList{library(audio[0]), library(audio[1]), library(audio[2]),
                                               appFolder().filePath(texts[0]), appFolder().filePath(texts[1])}) {
            // utime sets both the access time and the modification time to the given date.
            const utimbuf times{date, date};
            ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
        }
        inLibrary += audio;
        inAppFolder += texts;
    }
    // This is a precondition: ScratchFileName accepts each generated name, so the removals below
    // test the load and not the name check.
    for (const QString& name : inLibrary + inAppFolder)
        EXPECT_TRUE(ScratchFileName::isScratch(name)) << name.toStdString();
    // Being written by this process: an edit still going.
    const QString current = ScratchFileName::make(ScratchFileName::Kind::merge);
    writeFile(library(current), QByteArray(20000, 'x'));
    // Each of these names departs from the scratch form: an unknown suffix, an extra extension, a
    // lowercase UUID, or a prefix paired with the other extension. All of them must stay.
    const QStringList notOurs = {QStringLiteral(".merge_temp_notes.mp3"), QStringLiteral(".trim_temp_x.mp3.keep"),
                                 QStringLiteral(".merge_temp_0b7a3a64-0f5c-4b4e-9b0d-1e2f3a4b5c6d.mp3"),
                                 QStringLiteral(".index_temp_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3"),
                                 QStringLiteral(".merge_temp_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.json")};
    for (const QString& name : notOurs)
        writeFile(library(name), QByteArray(20000, 'x'));

    const RecordingsStorage::Loaded loaded = load();
    EXPECT_TRUE(loaded.recordings.isEmpty());
    // QDir::Hidden is needed because every scratch name begins with a dot.
    QStringList left = QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList expected = notOurs + QStringList{current};
    expected.sort();
    EXPECT_EQ(left, expected);
    // After the load the app folder holds only the index the load wrote. Both kinds of scratch
    // text file are gone.
    EXPECT_EQ(appFolder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("recordings.json")});
}

TEST_F(KeptText, ScratchFilesAnotherRunningAppWritesAreLeftToIt)
{
    // Another app of ours: a copy of this process, running until the end.
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(running, 0);
    // The second child exits at once and is reaped, so its id belongs to a run that has ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);

    const auto named = [](qint64 pid, const char* prefix, const char* extension) {
        // The names take the form prefix, process id, underscore, uppercase UUID, extension.
        return QLatin1String(prefix) + QString::number(pid) + QLatin1Char('_')
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String(extension);
    };
    // Process 1 is always live, yet its file is expected to be removed. So a live process id alone
    // does not keep a file.
    struct Case {
        const char* name;
        QString path;
        bool kept;
    } cases[] = {
        {"another app's merge", library(named(running, ".merge_temp_", ".mp3")), true},
        {"another app's index write", appFolder().filePath(named(running, ".index_temp_", ".json")), true},
        {"a run that ended", library(named(ended, ".trim_temp_", ".mp3")), false},
        {"a run that ended, its side copy", appFolder().filePath(named(ended, ".aside_temp_", ".json")), false},
        // The id came back after a restart: to this process, or to another program.
        {"this process's id, not its file", library(named(::getpid(), ".enh_temp_", ".mp3")), false},
        {"another program's id", library(named(1, ".merge_temp_", ".mp3")), false},
    };
    for (const Case& c : cases)
        writeFile(c.path, QByteArray(20000, 'x'));

    load();
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), c.kept) << c.name;
}

TEST_F(KeptText, ATypeThisVersionDoesNotKnowIsKeptBesideTheIndexBeforeItIsReset)
{
    // The record is valid except for a recordingType value this code does not know. It must load
    // with that field unset, and the original must be kept aside first.
    Mp3Fixture::writeTone(library(QStringLiteral("A_1700000000.mp3")), 2);
    const QByteArray original = R"({"id":"6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10","title":"Pod","fileName":"A_1700000000.mp3",)"
                                R"("createdAt":1,"duration":2,"fileSizeBytes":3,"waveformSamples":[0.5],)"
                                R"("recordingType":"podcastEpisode"})";
    writeFile(m_storage->metadataFile(), "[" + original + "]");

    const RecordingsStorage::Loaded loaded = load();
    ASSERT_EQ(loaded.recordings.size(), 1);
    EXPECT_EQ(loaded.recordings.first().title, QStringLiteral("Pod"));
    EXPECT_FALSE(loaded.recordings.first().recordingType);
    const QStringList copies = sideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(appFolder().filePath(copies.first())), "[" + original + "]");
    EXPECT_EQ(messagesNaming(loaded.messages, copies.first()), 1);
    load();
    // The second load must not keep the reset record aside again.
    EXPECT_EQ(sideCopies(), copies) << "kept once";
}

TEST_F(KeptText, AWriteKilledHalfwayLeavesOnlyAScratchFileTheNextStartRemoves)
{
    Mp3Fixture::writeTone(library(QStringLiteral("A_1700000000.mp3")), 2);
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Kept");
    item.fileName = QStringLiteral("A_1700000000.mp3");
    item.createdAt = Date::fromUnixSeconds(1700000000);
    item.duration = 2;
    // A 300000-character transcript makes the encoded index far larger than the 64 KB write limit
    // set in the child.
    item.transcript = QString(300000, QLatin1Char('w'));
    const QByteArray index = RecordingsStorage::encodeIndex({item});

    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"a side copy", [&] { IndexFile::writeAside(m_storage->metadataFile(), index, QStringLiteral("removed")); }},
        {"the index", [&] { IndexWriter::write(m_storage->metadataFile(), {item, item}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is restored before each case, because the previous case's load rewrote it.
        writeFile(m_storage->metadataFile(), index);
        // A child killed by the kernel once it has written 64 KB: the write
        // never finishes, as in a crash or a kill.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process.
            // Core dumps are turned off so that no core file appears in the checked folders.
            const rlimit limit{64 * 1024, 64 * 1024};
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            c.write();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only a death by SIGXFSZ proves that the write reached the limit and was cut off partway.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

        const QStringList files = appFolder().entryList(QDir::Files | QDir::Hidden);
        // The partial write must have left exactly one scratch file in the app folder.
        EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^\\.(aside|index)_temp_.*\\.json$"))).size(), 1)
            << files.join(QLatin1Char(' ')).toStdString();
        // The side copy's final name must not exist, so its partial bytes are only in the scratch
        // file.
        EXPECT_TRUE(sideCopies().isEmpty()) << "no short copy under a whole one's name";
        // The index file is unchanged, so the killed write left it intact.
        EXPECT_EQ(readFile(m_storage->metadataFile()), index);

        const RecordingsStorage::Loaded loaded = load();
        ASSERT_EQ(loaded.recordings.size(), 1);
        EXPECT_EQ(loaded.recordings.first().transcript, item.transcript);
        // The next load removes the leftover scratch file and keeps the full 300000-character
        // transcript, leaving only the index.
        EXPECT_EQ(appFolder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("recordings.json")});
    }
}
