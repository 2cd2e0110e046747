#pragma once

#include "app/LockFileCalls.h"

#include <QByteArray>

// This process's lock file, in QLockFile's format and with its two native
// locks. It is made whole before anyone can see it: written, synced and
// locked as a file without a name, then linked under its name, which fails
// when the name is taken. A lock file found under the name therefore always
// has its native lock, and no takeover can take that lock from its maker.
// Where the file system makes no unnamed files or no links, it is made under
// its name as QLockFile makes it: created, locked, then written.
class OwnLockFile {
public:
    // `heldForMoments` (a takeover's guard): held also empty where the disk
    // has no room for its lines, and not synced.
    OwnLockFile(LockFileCalls& calls, const QByteArray& path, bool heldForMoments);
    ~OwnLockFile();
    OwnLockFile(const OwnLockFile&) = delete;
    OwnLockFile& operator=(const OwnLockFile&) = delete;

    enum class Placing {
        placed, // it is the lock file now
        taken,  // a file has the name
        refused // it cannot be made (see refusal())
    };
    Placing place();
    // Makes it ready to be placed, where it is made unnamed first, so that a
    // takeover places it the moment the old file is gone.
    void prepare();
    bool isPlaced() const { return m_placed; }
    // The errno of the last refusal.
    int refusal() const { return m_refusal; }

    // Removes the name while it still names this file, then closes it;
    // nobody else removes a file that is locked, so the name cannot change
    // in between.
    void remove();

private:
    bool prepareUnnamed();
    bool writeContents();
    Placing placeUnnamed();
    Placing placeNamed();
    Placing refuse(int error);
    bool nameTaken();
    bool namesThisFile();
    void closeFile();

    LockFileCalls& m_calls;
    QByteArray m_path;
    bool m_heldForMoments;
    bool m_unnamedFirst = true;
    int m_fd = -1;
    bool m_written = false;
    bool m_placed = false;
    int m_refusal = 0;
};
