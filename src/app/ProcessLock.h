#pragma once

#include "app/LockHolder.h"

#include <QLockFile>
#include <QString>

// A lock file held for the life of the process, in QLockFile's format and with
// its locking, so that every version agrees on it. A lock left by a process
// that is gone is taken over, also where QLockFile cannot do that itself: it
// first makes a second file, which a full disk or a read-only folder refuses,
// while taking the old file away needs neither.
class ProcessLock {
public:
    explicit ProcessLock(const QString& path);

    enum class Outcome {
        held,        // this process holds it now
        inUse,       // another process holds it (see holder())
        unavailable, // no lock can be made here (read-only folder, full disk)
    };
    Outcome acquire();
    // Lets another process take it; nothing when not held.
    void release();
    bool isHeld() const { return m_lock.isLocked(); }

    // Who holds it, once acquire() found it in use.
    const LockHolder& holder() const { return m_holder; }
    // The lock now held had been left by a process that ended without letting go.
    bool tookOver() const { return m_tookOver; }

    QString path() const { return m_path; }

    // A lock file that names no process (cut short by a full disk) is nobody's
    // once it is this much older, or younger, than now: its writer has had time
    // to finish it, or the clock that dated it was wrong.
    static constexpr int unnamedForSeconds = 5;

private:
    enum class Removal { removed, changed, refused };
    bool isLeft(const LockHolder& holder) const;
    Removal removeIfUnchanged(const LockHolder& judged) const;

    QString m_path;
    QLockFile m_lock;
    LockHolder m_holder;
    bool m_tookOver = false;
};
