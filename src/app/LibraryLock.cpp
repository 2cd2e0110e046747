#include "app/LibraryLock.h"

#include <QDir>

LibraryLock::LibraryLock(const QString& folder)
    : m_folder(folder)
    , m_lock(QDir(folder).filePath(fileName))
{
}

LibraryLock::Outcome LibraryLock::acquire()
{
    if (m_lock.isHeld())
        return Outcome::held;
    QDir().mkpath(m_folder);
    switch (m_lock.acquire()) {
    case ProcessLock::Outcome::held:
        m_explanation.clear();
        return Outcome::held;
    case ProcessLock::Outcome::inUse:
        m_explanation = inUseExplanation();
        return Outcome::inUse;
    case ProcessLock::Outcome::unavailable:
        break;
    }
    m_explanation = QStringLiteral("The library lock cannot be made in %1: another Nimbrel could change the library "
                                   "at the same time.")
                        .arg(QDir::toNativeSeparators(m_folder));
    return Outcome::unavailable;
}

QString LibraryLock::inUseExplanation() const
{
    const QString folder = QDir::toNativeSeparators(m_folder);
    const LockHolder& holder = m_lock.holder();
    switch (holder.state()) {
    case LockHolder::State::alive:
        // A lock that names nobody is known by the process that locks it,
        // unless that one is out of sight (another container).
        if (holder.pid() <= 0)
            break;
        return QStringLiteral("Nimbrel cannot start: its library in %1 is open in another Nimbrel (process %2).")
            .arg(folder)
            .arg(holder.pid());
    case LockHolder::State::elsewhere:
        // Whether a process on another computer still runs cannot be seen
        // from here: the user is told which lock to remove if it does not.
        return QStringLiteral("Nimbrel cannot start: its library in %1 is open in another Nimbrel (process %2 on %3; "
                              "if it no longer runs, remove %4).")
            .arg(folder)
            .arg(holder.pid())
            .arg(holder.host(), QDir::toNativeSeparators(m_lock.path()));
    case LockHolder::State::noFile:
        return QStringLiteral("Nimbrel cannot start: its library in %1 is locked by %2, which it cannot read.")
            .arg(folder, QDir::toNativeSeparators(m_lock.path()));
    case LockHolder::State::unnamed:
    case LockHolder::State::gone:
        break;
    }
    return QStringLiteral("Nimbrel cannot start: its library in %1 is being opened by another Nimbrel.").arg(folder);
}

void LibraryLock::release()
{
    m_lock.release();
}
