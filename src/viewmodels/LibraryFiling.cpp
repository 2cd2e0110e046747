/*
 * Moves a finished file into the library folder without overwriting anything, asking the storage
 * for a fresh name whenever the target is taken. It also builds the record a new recording is
 * filed with.
 */
#include "viewmodels/LibraryFiling.h"

#include "common/FileUtils.h"
#include "models/RecordingsStorage.h"

#include <QDir>

namespace LibraryFiling {

namespace {

// A name that keeps being taken by someone else is given up after this many.
constexpr int maxNamingAttempts = 10;

} // namespace

Filed moveIntoLibrary(const RecordingsStorage& storage, const QString& from, const QString& title,
                      const QString& fileName)
{
    const QDir folder(storage.storageDirectory());
    QString name = fileName;
    for (int attempt = 1;; ++attempt) {
        const QString reason = FileUtils::moveWithoutReplacing(from, folder.filePath(name));
        if (reason.isEmpty())
            return {name, {}};
        // Any failure other than a taken name, or the tenth taken name, ends the loop with the
        // move's reason and no name.
        if (!FileUtils::destinationExists(reason) || attempt == maxNamingAttempts)
            return {{}, reason};
        // A new free name for the title, which the next pass tries to move to.
        name = storage.newRecordingFileName(title);
    }
}

RecordingItem newRecording(const QString& title, const QString& fileName, const Date& createdAt, double duration,
                           qint64 fileSizeBytes, const QList<float>& waveformSamples)
{
    RecordingItem item;
    item.title = title;
    item.fileName = fileName;
    item.createdAt = createdAt;
    item.duration = duration;
    item.fileSizeBytes = fileSizeBytes;
    item.waveformSamples = waveformSamples;
    return item;
}

} // namespace LibraryFiling
