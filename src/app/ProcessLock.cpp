#include "app/ProcessLock.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Rounds of looking and taking over before a lock that keeps changing hands
// counts as in use.
constexpr int attempts = 3;

} // namespace

ProcessLock::ProcessLock(const QString& path)
    : m_path(path)
    , m_lock(path)
{
    // Only a lock whose process is gone is stale, however old it is: an app
    // may run for weeks.
    m_lock.setStaleLockTime(0);
}

ProcessLock::Outcome ProcessLock::acquire()
{
    if (m_lock.isLocked())
        return Outcome::held;
    m_tookOver = false;
    m_holder = {};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const LockHolder before = LockHolder::read(m_path);
        if (m_lock.tryLock(0)) {
            m_tookOver = m_tookOver || isLeft(before);
            m_holder = {};
            return Outcome::held;
        }
        if (m_lock.error() != QLockFile::LockFailedError)
            return Outcome::unavailable;
        m_holder = LockHolder::read(m_path);
        if (m_holder.state() == LockHolder::State::noFile && !QFile::exists(m_path))
            continue; // let go meanwhile
        if (!isLeft(m_holder))
            return Outcome::inUse;
        // QLockFile found it stale and could not take it away.
        switch (removeIfUnchanged(m_holder)) {
        case Removal::removed:
            m_tookOver = true;
            break;
        case Removal::changed:
            break;
        case Removal::refused:
            return Outcome::unavailable;
        }
    }
    return Outcome::inUse;
}

void ProcessLock::release()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}

bool ProcessLock::isLeft(const LockHolder& holder) const
{
    switch (holder.state()) {
    case LockHolder::State::gone:
        return true;
    case LockHolder::State::unnamed:
        return std::abs(holder.written().msecsTo(QDateTime::currentDateTime())) > unnamedForSeconds * 1000;
    case LockHolder::State::noFile:
    case LockHolder::State::alive:
    case LockHolder::State::elsewhere:
        return false;
    }
    return false;
}

ProcessLock::Removal ProcessLock::removeIfUnchanged(const LockHolder& judged) const
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Removal::changed : Removal::refused;
    // A holder keeps the file locked while it lives, also one that has just
    // made it and not yet written its name: the lock taken here is refused
    // then, and the file is left alone.
    Removal removal = Removal::changed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && LockHolder::readOpen(fd).sameFileAs(judged))
        removal = ::unlink(path.constData()) == 0 ? Removal::removed : Removal::refused;
    ::close(fd);
    return removal;
}
