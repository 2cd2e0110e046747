/*
 * Keeps the library's audio files in a Recordings folder and its index in recordings.json, both
 * under the app folder, taking over an older folder once if the new one is absent. loadLibrary
 * reads the index and gives each record a unique id. It then refuses to change anything when the
 * folder cannot be read, and otherwise repairs the records and queues a save through the
 * IndexWriter. The writer's callback stores each outcome under m_lastWriteMutex for lastWrite and
 * emits saveFinished. Temp capture names handed out are remembered so repair can ask isOwnCapture
 * about them. Deletion moves files aside before dropping entries, and export copies into
 * Downloads.
 */
#include "models/RecordingsStorage.h"

#include "common/AppPaths.h"
#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "common/FileUtils.h"
#include "common/Text.h"
#include "models/FileReveal.h"
#include "models/IndexCodec.h"
#include "models/IndexReading.h"
#include "models/IndexWriter.h"
#include "models/LibraryRepair.h"
#include "models/RecordingsFolder.h"
#include "models/RemovedRecords.h"
#include "models/TrashCan.h"
#include "models/UuidText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>
#include <QStandardPaths>

namespace {

// Both this character limit and kMaxTitleBytes go to Text::leftCharacters when a title becomes
// part of a file name.
constexpr int kMaxTitleCharacters = 120;
// Linux allows 255 bytes per name; the cap leaves room for "_<seconds>",
// " (n)", "_enhanced" and ".mp3".
constexpr int kMaxTitleBytes = 200;

void say(const QString& line)
{
    ConsoleLine::print(QStringLiteral("[RecordingsStorage] ") + line);
}

} // namespace

RecordingsStorage& RecordingsStorage::shared()
{
    // Function-local static: built on the first call from the platform's support and downloads
    // folders.
    static RecordingsStorage instance(AppPaths::applicationSupportFolder(), AppPaths::downloadsFolder());
    return instance;
}

RecordingsStorage::RecordingsStorage(const QString& applicationSupportFolder, const QString& downloadsFolder)
    : m_downloadsFolder(downloadsFolder)
{
    const QDir support(applicationSupportFolder);
    m_appFolder = support.filePath(QStringLiteral("Nimbrel"));
    const QString legacyFolder = support.filePath(QStringLiteral("CorvelleEnhanced"));
    const QFileInfo app(m_appFolder);
    // A dangling symlink at the new path makes exists() false, so isSymLink is checked too and
    // such a link is never replaced by the old folder.
    if (!app.exists() && !app.isSymLink() && QFileInfo::exists(legacyFolder)) {
        // The support folder is created first so the rename has a parent to move into; a failed
        // rename is only logged and a fresh folder is used.
        support.mkpath(QStringLiteral("."));
        if (!QDir().rename(legacyFolder, m_appFolder))
            ConsoleLine::print(QStringLiteral("[RecordingsStorage] could not take over ") + legacyFolder);
    }
    m_storageDirectory = QDir(m_appFolder).filePath(QStringLiteral("Recordings"));
    m_metadataFile = QDir(m_appFolder).filePath(QStringLiteral("recordings.json"));
    // A failure here is not reported; loadLibrary checks the folder and says why it cannot be
    // read.
    QDir().mkpath(m_storageDirectory);
    // An empty failure means success; only then is `written` stored, so lastWrite keeps the last
    // order written alongside the latest failure.
    m_writer = std::make_unique<IndexWriter>(m_metadataFile, [this](const QString& failure, quint64 written) {
        if (!failure.isEmpty())
            say(QStringLiteral("could not save the library index: ") + failure);
        {
            std::lock_guard lock(m_lastWriteMutex);
            m_lastWrite.failure = failure;
            if (failure.isEmpty())
                m_lastWrite.written = written;
        }
        Q_EMIT saveFinished(failure, written);
    });
}

RecordingsStorage::~RecordingsStorage()
{
    // Finishes a waiting save while this object can still report it.
    m_writer.reset();
}

QString RecordingsStorage::fileURL(const RecordingItem& item) const
{
    return QDir(m_storageDirectory).filePath(item.fileName);
}

std::optional<QString> RecordingsStorage::enhancedFileURL(const RecordingItem& item) const
{
    // Absent when the record has no enhanced name or that file is no longer on disk.
    if (!item.enhancedFileName)
        return std::nullopt;
    const QString path = QDir(m_storageDirectory).filePath(*item.enhancedFileName);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString RecordingsStorage::newEnhancedRecordingFileName(const RecordingItem& item)
{
    QString base = item.fileName;
    // Case-sensitive: "clip.mp3" gives "clip_enhanced.mp3", but "clip.MP3" gives
    // "clip.MP3_enhanced.mp3".
    base.remove(QStringLiteral(".mp3"), Qt::CaseSensitive);
    return base + QStringLiteral("_enhanced.mp3");
}

RecordingsStorage::FileLocation RecordingsStorage::enhancedDestinationURL(const RecordingItem& item) const
{
    const QString name = newEnhancedRecordingFileName(item);
    return {QDir(m_storageDirectory).filePath(name), name};
}

QString RecordingsStorage::newRecordingFileName(const QString& title) const
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    // A title "Call: notes" at 1000 seconds gives the stem "Call_ notes_1000"; freeFileName then
    // picks a ".mp3" name not yet taken in the folder.
    const QString stem = sanitizeFilename(title) + QLatin1Char('_') + QString::number(seconds);
    return FileUtils::freeFileName(m_storageDirectory, stem, QStringLiteral(".mp3"));
}

RecordingsStorage::FileLocation RecordingsStorage::newRecordingFileURL(const QString& title) const
{
    const QString name = newRecordingFileName(title);
    return {QDir(m_storageDirectory).filePath(name), name};
}

QString RecordingsStorage::newTempRecordingFileURL() const
{
    // A dot-prefixed, unique name; it is added to m_ownCaptures so repair can tell a capture this
    // process started from a leftover. Names are never taken out of the set.
    const QString name = QStringLiteral(".recording_") + UuidText::format(QUuid::createUuid()) + QStringLiteral(".tmp");
    {
        std::lock_guard lock(m_ownCapturesMutex);
        m_ownCaptures.insert(name);
    }
    return QDir(m_storageDirectory).filePath(name);
}

bool RecordingsStorage::isOwnCapture(const QString& name) const
{
    std::lock_guard lock(m_ownCapturesMutex);
    return m_ownCaptures.contains(name);
}

QString RecordingsStorage::sanitizeFilename(const QString& name)
{
    QString result = name;
    // Each of the nine characters below becomes '_', one UTF-16 unit at a time; the result is then
    // trimmed and cut to the title limits.
    for (QChar& c : result) {
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    result = result.trimmed();
    return Text::leftCharacters(result, kMaxTitleCharacters, kMaxTitleBytes);
}

std::optional<QList<RecordingItem>> RecordingsStorage::decodeIndex(const QByteArray& data, QString* error)
{
    IndexCodec::Decoded decoded = IndexCodec::decode(data);
    // Strict: any damage or any rejected record fails the whole index, with the damage text or
    // else the first problem as the error.
    if (decoded.damage || !decoded.rejected.isEmpty()) {
        if (error)
            *error = decoded.damage ? *decoded.damage : decoded.problems.first();
        return std::nullopt;
    }
    return std::move(decoded.records);
}

QByteArray RecordingsStorage::encodeIndex(const QList<RecordingItem>& recordings, bool* sanitised)
{
    return IndexCodec::encode(recordings, sanitised);
}

RecordingsStorage::Loaded RecordingsStorage::loadLibrary()
{
    // Scratch files of index writes and side copies a kill cut short.
    LibraryRepair::removeLeftoverScratch(m_appFolder);
    IndexReading index = IndexReading::read(m_metadataFile);
    Loaded loaded;
    loaded.messages = index.messages;

    // Two records with one id would lose one of them at the next save; each
    // keeps its transcript and recap under an id of its own.
    QSet<QUuid> ids;
    // Two records sharing id X keep X for the first, and the second gets a fresh id.
    for (RecordingItem& item : index.records) {
        if (ids.contains(item.id))
            item.id = QUuid::createUuid();
        ids.insert(item.id);
    }

    // A folder that cannot be read would make every recording look gone:
    // change nothing, on disk or in the index, and say why.
    QString folderProblem = RecordingsFolder::problem(m_storageDirectory);
    // Only with no records is the folder created and checked again; with records present, a folder
    // that cannot be read is never created over, since an empty new folder would make every
    // recording look gone.
    if (!folderProblem.isEmpty() && index.records.isEmpty() && QDir().mkpath(m_storageDirectory))
        folderProblem = RecordingsFolder::problem(m_storageDirectory);
    if (folderProblem.isEmpty() && RecordingsFolder::missesEveryRecording(m_storageDirectory, index.records))
        folderProblem = index.records.size() == 1
            ? QStringLiteral("the library's recording is not in it")
            : QStringLiteral("none of the library's %1 recordings is in it").arg(index.records.size());
    if (!folderProblem.isEmpty()) {
        say(QStringLiteral("the recordings folder %1 cannot be read (%2); the library is left as it is")
                .arg(m_storageDirectory, folderProblem));
        loaded.messages.prepend(QStringLiteral("The recordings folder cannot be read: ") + folderProblem);
        // Returned as read: no repair, no side copy and no save.
        loaded.recordings = std::move(index.records);
        return loaded;
    }

    LibraryRepair repair(m_storageDirectory);
    // Lets repair ask whether a name it finds in the folder is a capture handed out by
    // newTempRecordingFileURL.
    repair.setCaptureInUse([this](const QString& name) { return isOwnCapture(name); });
    loaded.recordings = repair.repair(std::move(index.records));
    if (const QString setAside = repair.setAsideMessage(); !setAside.isEmpty()) {
        say(setAside);
        loaded.messages.append(setAside);
    }
    // When the index may not be replaced, the repaired list lives only in memory and nothing is
    // written.
    if (!index.mayReplace)
        return loaded;
    // The user's text of every record left out or changed goes to a side copy
    // before the index that lacks it is written.
    const RemovedRecords::Kept kept = RemovedRecords::keep(m_metadataFile, index.originals, repair.removedRecords());
    if (!kept.message.isEmpty())
        loaded.messages.append(kept.message);
    // The index is saved only after the side copy succeeded, so the originals of dropped or
    // changed records are never lost.
    if (!kept.failed)
        save(loaded.recordings);
    return loaded;
}

QList<RecordingItem> RecordingsStorage::loadRecordings()
{
    Loaded loaded = loadLibrary();
    // Waits, with the default limit, for the save loadLibrary may have queued.
    waitForSaves();
    return std::move(loaded.recordings);
}

quint64 RecordingsStorage::save(const QList<RecordingItem>& recordings)
{
    const quint64 order = m_writer->submit(recordings);
    // Zero means the writer took no more saves; the last accepted order is returned instead.
    if (order == 0) {
        say(QStringLiteral("a change after the last save at quit was not saved"));
        return m_latestSave;
    }
    return m_latestSave = order;
}

RecordingsStorage::WriteOutcome RecordingsStorage::lastWrite() const
{
    std::lock_guard lock(m_lastWriteMutex);
    return m_lastWrite;
}

bool RecordingsStorage::waitForSaves(std::chrono::milliseconds limit)
{
    return m_writer->waitUntilWritten(limit);
}

void RecordingsStorage::finishWriting()
{
    m_writer->close();
}

RecordingsStorage::Deletion RecordingsStorage::deleteItem(const RecordingItem& item, QList<RecordingItem>& recordings)
{
    Deletion deletion;
    // The main file is set aside first; if it is already gone (no outcome), the entry is still
    // removed.
    if (const auto audio = setAside(fileURL(item))) {
        deletion.files.append(*audio);
        // The recording stays whole, entry and all, rather than lose its text.
        if (audio->where == TrashCan::Where::stayed)
            return deletion;
    }
    if (item.enhancedFileName)
        if (const auto copy = setAside(QDir(m_storageDirectory).filePath(*item.enhancedFileName)))
            deletion.files.append(*copy);
    // Every entry with the same id or the same file name goes, so no entry is left pointing at the
    // moved file.
    recordings.removeIf([&](const RecordingItem& other) {
        return other.id == item.id || other.fileName == item.fileName;
    });
    save(recordings);
    deletion.removed = true;
    return deletion;
}

QString RecordingsStorage::removedFolder() const
{
    return RecordingsFolder::removedFolder(m_storageDirectory);
}

std::optional<TrashCan::Outcome> RecordingsStorage::setAside(const QString& path) const
{
    // A name that resolves to a folder (an empty one is the recordings folder
    // itself) is never a recording's file: the trash would take it whole.
    const QFileInfo file(path);
    // A dangling symlink is still set aside: exists() is false for it, but isSymLink() is true.
    if (file.isDir() || (!file.exists() && !file.isSymLink()))
        return std::nullopt;
    return TrashCan::setAside(path, removedFolder());
}

QString RecordingsStorage::exportToDownloads(const RecordingItem& item, bool preferEnhanced)
{
    QString source = fileURL(item);
    QString suffix;
    if (preferEnhanced) {
        if (const auto enhanced = enhancedFileURL(item)) {
            source = *enhanced;
            suffix = QStringLiteral(" (Enhanced)");
        }
    }
    if (!QFileInfo::exists(source))
        throw Error(QStringLiteral("RecordingsStorage"), 404,
                    QStringLiteral("Source file not found at ") + source + QLatin1Char('.'));

    const QString title = sanitizeFilename(item.title);
    const QString base = title.isEmpty() ? QStringLiteral("Recording") : title + suffix;
    QDir().mkpath(m_downloadsFolder);
    // QFile::copy never replaces an existing file, so a name taken between the
    // check and the copy fails instead of overwriting; try the next one then.
    QString destination;
    // A failed copy with no file at the destination is a real error and throws at once; if the
    // name was taken meanwhile, the next free name is tried, up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        destination = QDir(m_downloadsFolder)
                          .filePath(FileUtils::freeFileName(m_downloadsFolder, base, QStringLiteral(".mp3")));
        QFile sourceFile(source);
        if (sourceFile.copy(destination))
            break;
        if (!QFileInfo::exists(destination) || attempt == 2)
            throw Error(QStringLiteral("FileManager"), static_cast<int>(sourceFile.error()),
                        QStringLiteral("Could not copy the recording to Downloads: ") + sourceFile.errorString());
    }
    // Queued on the application object, so the file is revealed from its event loop after this
    // returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [destination] { FileReveal::showItem(destination); },
        Qt::QueuedConnection);
    return destination;
}
