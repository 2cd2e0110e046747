#pragma once

#include "app/ProcessLock.h"

#include <QString>

// One running app per library: a lock file beside the library index, held
// for the life of the process. The runtime folder's instance guard cannot see
// a second app started with another runtime folder (a second login on a
// shared home); this lock can, because it lives with the data it protects.
// A lock left by a process that is gone is taken over.
class LibraryLock {
public:
    // `folder` is the folder that holds the library index.
    explicit LibraryLock(const QString& folder);

    enum class Outcome {
        held,        // this process owns the library now
        inUse,       // another running app owns it
        unavailable, // no lock can be made here (read-only folder, full disk)
    };
    Outcome acquire();
    // Lets another app take the library; at the very end of the process,
    // once nothing more is written to it.
    void release();

    // One line for the user: why the app cannot start, or why it runs
    // without the lock. Empty while the lock is held.
    QString explanation() const { return m_explanation; }

    static inline const QString fileName = QStringLiteral("library.lock");

private:
    QString inUseExplanation() const;

    QString m_folder;
    ProcessLock m_lock;
    QString m_explanation;
};
