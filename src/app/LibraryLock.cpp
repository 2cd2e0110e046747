#include "app/LibraryLock.h"

#include <QDir>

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
        QString holder;
        if (m_lock.getLockInfo(&pid, &host, &application))
            holder = QStringLiteral(" (process %1 on %2)").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
        m_explanation = QStringLiteral("Nimbrel cannot start: its library in %1 is open in another Nimbrel%2.")
                            .arg(QDir::toNativeSeparators(m_folder), holder);
        return Outcome::inUse;
    }
    m_explanation = QStringLiteral("The library lock cannot be made in %1: another Nimbrel could change the library "
                                   "at the same time.")
                        .arg(QDir::toNativeSeparators(m_folder));
    return Outcome::unavailable;
}
