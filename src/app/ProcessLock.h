#pragma once

#include "app/LockFileCalls.h"
#include "app/LockHolder.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class OwnLockFile;

// A lock file held for the life of the process, in QLockFile's format and
// with its two native locks, so that every version agrees on it.
//
// A lock left by a process that is gone is taken over by one protocol, the
// one QLockFile follows: the remover holds "<lock>.rmlock" (itself such a
// lock) while it removes the old file, so no two removals overlap, Qt's own
// included. The old file stays open from its judging to its removal; under
// the guard the remover checks that the name still names that very file,
// that it is still left, then locks it (a file that a live process has just
// made is never locked by a remover) and removes it by name. Where no guard
// can be made (a disk without room even for an empty file) the lock on the
// old file alone keeps removers apart: every remover locks a file before it
// removes it. The removed file stays locked while this lock is held (on a
// full disk it is let go for its room), so a remover of an older version
// that opened it before cannot take it later and remove this lock in its
// place.
class ProcessLock {
public:
    struct Rules {
        // A lock file that names no process, and that no live process
        // locks, is nobody's once it is this much older, or younger, than
        // now: its writer has had time to finish it, or the clock that dated
        // it was wrong.
        std::chrono::milliseconds unnamedFor = std::chrono::seconds(5);
        // How long a start waits while another takes a left lock over.
        std::chrono::milliseconds waitForTakeover = std::chrono::seconds(10);
        // A takeover's guard: held for moments, also empty where the disk
        // has no room for its lines.
        bool heldForMoments = false;
    };

    explicit ProcessLock(const QString& path, LockFileCalls& calls = LockFileCalls::system());
    ProcessLock(const QString& path, LockFileCalls& calls, Rules rules);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    enum class Outcome {
        held,        // this process holds it now
        inUse,       // another process holds it, or is taking it over (see holder())
        unavailable, // no lock can be made here (read-only folder, full disk)
    };
    Outcome acquire();
    // Lets another process take it: removes the lock file while its name
    // still names this process's file. Nothing when not held.
    void release();
    bool isHeld() const;

    // Who holds it, once acquire() found it in use.
    const LockHolder& holder() const { return m_holder; }
    // The lock now held had been left by a process that ended without letting go.
    bool tookOver() const { return m_tookOver; }

    QString path() const { return m_path; }

private:
    // How long a takeover guard that names nobody is left alone, as Qt does.
    static constexpr std::chrono::seconds unnamedGuardFor{30};

    enum class Removal {
        removed, // the judged file is gone: try again to place ours
        changed, // the name names another file now, or the file changed
        busy,    // another start is taking it over
        refused, // it cannot be removed here
    };
    struct LeftFile;

    Removal removeLeft(const LeftFile& left);
    Removal removeJudged(const LeftFile& left);
    bool isLeft(const LockHolder& holder) const;
    bool stillLeft(const LeftFile& left);
    void keepRemoved(int fd);
    void letRemovedGo();

    QString m_path;
    QByteArray m_encodedPath;
    LockFileCalls& m_calls;
    Rules m_rules;
    std::unique_ptr<OwnLockFile> m_own;
    // The left file this lock replaced, open and locked while it is held.
    int m_removedFd = -1;
    LockHolder m_holder;
    bool m_tookOver = false;
};
