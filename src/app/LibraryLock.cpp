#include "app/LibraryLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

LibraryLock::LibraryLock(const QString& folder)
    : m_folder(folder)
    , m_path(QDir(folder).filePath(fileName))
    , m_lock(m_path)
{
    // Only a lock whose process is gone is stale, however old it is: an app
    // may run for weeks.
    m_lock.setStaleLockTime(0);
}

LibraryLock::Outcome LibraryLock::acquire()
{
    if (m_lock.isLocked())
        return Outcome::held;
    QDir().mkpath(m_folder);
    if (m_lock.tryLock(0)) {
        m_explanation.clear();
        return Outcome::held;
    }
    if (m_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (!m_lock.getLockInfo(&pid, &host, &application)) {
            // A lock file that names no holder (cut short by a full disk) is
            // nobody's once its writer has had time to finish it.
            const QFileInfo file(m_path);
            if (file.exists() && file.lastModified().secsTo(QDateTime::currentDateTime()) > orphanedAfterSeconds
                && m_lock.removeStaleLockFile() && m_lock.tryLock(0)) {
                m_explanation.clear();
                return Outcome::held;
            }
            m_explanation = QStringLiteral("Nimbrel cannot start: its library in %1 is being opened by another Nimbrel.")
                                .arg(QDir::toNativeSeparators(m_folder));
            return Outcome::inUse;
        }
        // Whether a process on another computer still runs cannot be seen
        // from here: the user is told which lock to remove if it does not.
        const bool elsewhere = !host.isEmpty() && host != QSysInfo::machineHostName();
        m_explanation = QStringLiteral("Nimbrel cannot start: its library in %1 is open in another Nimbrel (process %2%3).")
                            .arg(QDir::toNativeSeparators(m_folder))
                            .arg(pid)
                            .arg(elsewhere ? QStringLiteral(" on %1; if it no longer runs, remove %2").arg(host, m_path)
                                           : QString());
        return Outcome::inUse;
    }
    m_explanation = QStringLiteral("The library lock cannot be made in %1: another Nimbrel could change the library "
                                   "at the same time.")
                        .arg(QDir::toNativeSeparators(m_folder));
    return Outcome::unavailable;
}

void LibraryLock::release()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}
