#pragma once

#include "common/Date.h"
#include "models/RecordingItem.h"

#include <QList>
#include <QString>

class RecordingsStorage;

// A finished file (a capture or an edit) on its way into the library: its
// place in the library folder and the record it is filed with.
namespace LibraryFiling {

struct Filed {
    QString fileName; // the name it got; empty on failure
    QString error;    // why it could not be moved

    bool succeeded() const { return !fileName.isEmpty(); }
};

// Puts the file into the library folder under its final name, never over an
// existing file: while the name is taken (by someone else since it was
// picked), the library's next free name for the title is tried, a few times
// at most.
Filed moveIntoLibrary(const RecordingsStorage& storage, const QString& from, const QString& title,
                      const QString& fileName);

// The record of a new recording whose audio is `fileName` in the library
// folder; it has no transcript, recap, enhanced copy or type yet, and gets its
// id when it is filed.
RecordingItem newRecording(const QString& title, const QString& fileName, const Date& createdAt, double duration,
                           qint64 fileSizeBytes, const QList<float>& waveformSamples);

} // namespace LibraryFiling
