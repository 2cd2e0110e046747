#include "app/ProcessLock.h"

#include "app/OwnLockFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstdlib>

namespace {

// How often a start looks again at a lock that another is taking over.
constexpr int retryMs = 5;
// Changes of hands seen before a lock that keeps changing counts as in use.
constexpr int mostChanges = 20;

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

struct ProcessLock::LeftFile {
    int fd = -1;
    LockHolder holder;
};

ProcessLock::ProcessLock(const QString& path, LockFileCalls& calls)
    : ProcessLock(path, calls, Rules{})
{
}

ProcessLock::ProcessLock(const QString& path, LockFileCalls& calls, Rules rules)
    : m_path(path)
    , m_encodedPath(QFile::encodeName(path))
    , m_calls(calls)
    , m_rules(rules)
{
}

ProcessLock::~ProcessLock()
{
    release();
}

bool ProcessLock::isHeld() const
{
    return m_own && m_own->isPlaced();
}

ProcessLock::Outcome ProcessLock::acquire()
{
    if (isHeld())
        return Outcome::held;
    m_tookOver = false;
    m_holder = {};
    m_own = std::make_unique<OwnLockFile>(m_calls, m_encodedPath, m_rules.heldForMoments);
    const QDeadlineTimer waiting(m_rules.waitForTakeover);
    bool removedOne = false;
    int changes = 0;
    Outcome outcome = Outcome::inUse;
    for (bool trying = true; trying;) {
        switch (m_own->place()) {
        case OwnLockFile::Placing::placed:
            m_tookOver = removedOne;
            m_holder = {};
            return Outcome::held;
        case OwnLockFile::Placing::refused:
            // The removed file still holds its room on a full disk.
            if (m_removedFd >= 0 && isNoRoom(m_own->refusal())) {
                letRemovedGo();
                continue;
            }
            outcome = Outcome::unavailable;
            trying = false;
            continue;
        case OwnLockFile::Placing::taken:
            break;
        }

        LeftFile left;
        left.fd = m_calls.openForReading(m_encodedPath);
        if (left.fd < 0) {
            // Let go meanwhile; otherwise a lock this process cannot read.
            const bool letGo = errno == ENOENT;
            m_holder = {};
            trying = letGo && ++changes <= mostChanges;
            continue;
        }
        left.holder = LockHolder::readOpen(left.fd, m_calls);
        m_holder = left.holder;
        if (!isLeft(left.holder)) {
            m_calls.close(left.fd);
            trying = false;
            continue;
        }
        const Removal removal = removeLeft(left);
        if (removal == Removal::removed) {
            keepRemoved(left.fd);
            removedOne = true;
        } else {
            m_calls.close(left.fd);
        }
        switch (removal) {
        case Removal::removed:
        case Removal::changed:
            trying = ++changes <= mostChanges;
            break;
        case Removal::busy:
            trying = !waiting.hasExpired();
            if (trying)
                m_calls.pause(retryMs);
            break;
        case Removal::refused:
            outcome = Outcome::unavailable;
            trying = false;
            break;
        }
    }
    // Not held: a file this start removed is let go with the rest.
    letRemovedGo();
    m_own.reset();
    return outcome;
}

void ProcessLock::release()
{
    if (m_own) {
        m_own->remove();
        m_own.reset();
    }
    letRemovedGo();
}

bool ProcessLock::isLeft(const LockHolder& holder) const
{
    switch (holder.state()) {
    case LockHolder::State::gone:
        return true;
    case LockHolder::State::unnamed:
        return std::abs(holder.written().msecsTo(QDateTime::currentDateTime())) > m_rules.unnamedFor.count();
    case LockHolder::State::noFile:
    case LockHolder::State::alive:
    case LockHolder::State::elsewhere:
        return false;
    }
    return false;
}

ProcessLock::Removal ProcessLock::removeLeft(const LeftFile& left)
{
    // The guard QLockFile takes for the same purpose. It is held for
    // moments, also empty on a full disk, and never waited for here: the
    // caller looks again.
    const Rules guardRules{unnamedGuardFor, std::chrono::milliseconds(0), true};
    ProcessLock guard(m_path + QStringLiteral(".rmlock"), m_calls, guardRules);
    switch (guard.acquire()) {
    case Outcome::held:
        break;
    case Outcome::inUse:
        return Removal::busy;
    case Outcome::unavailable:
        // Not even an empty file fits (or the folder is read-only, when
        // the removal is refused too): the lock on the file keeps removers
        // apart, and Qt's cannot make its guard either.
        break;
    }
    // The name is free only between the removal and the placing, while
    // the guard is still held.
    m_own->prepare();
    const Removal removal = removeJudged(left);
    if (removal == Removal::removed)
        m_own->place();
    guard.release();
    return removal;
}

ProcessLock::Removal ProcessLock::removeJudged(const LeftFile& left)
{
    struct stat named {};
    if (m_calls.stat(m_encodedPath, &named) != 0 || !left.holder.isNamedBy(named) || !stillLeft(left))
        return Removal::changed;
    if (m_calls.lockFile(left.fd) != 0) {
        // Held by a remover outside this protocol (an older version's), or
        // a file system without such locks.
        return errno == EWOULDBLOCK ? Removal::busy : Removal::refused;
    }
    // Whoever held it may have removed it between the look and the lock.
    if (m_calls.stat(m_encodedPath, &named) != 0 || !left.holder.isNamedBy(named))
        return Removal::changed;
    if (m_calls.unlink(m_encodedPath) == 0)
        return Removal::removed;
    return errno == ENOENT ? Removal::changed : Removal::refused;
}

bool ProcessLock::stillLeft(const LeftFile& left)
{
    // A process id given again, or a name written meanwhile.
    const LockHolder now = LockHolder::readOpen(left.fd, m_calls);
    return now.sameFileAs(left.holder) && isLeft(now);
}

void ProcessLock::keepRemoved(int fd)
{
    letRemovedGo();
    m_removedFd = fd;
}

void ProcessLock::letRemovedGo()
{
    if (m_removedFd < 0)
        return;
    m_calls.close(m_removedFd);
    m_removedFd = -1;
}
