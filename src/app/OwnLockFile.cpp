#include "app/OwnLockFile.h"

#include "app/LockHolder.h"

#include <cerrno>

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Errors of a link that say only that this file system links no unnamed
// file (no /proc, no hard links), not that the name is taken or refused.
bool linksNoUnnamedFile(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOENT || error == EXDEV || error == EMLINK
        || error == ENOSYS || error == EINVAL;
}

} // namespace

OwnLockFile::OwnLockFile(LockFileCalls& calls, const QByteArray& path, bool heldForMoments)
    : m_calls(calls)
    , m_path(path)
    , m_heldForMoments(heldForMoments)
{
}

OwnLockFile::~OwnLockFile()
{
    closeFile();
}

OwnLockFile::Placing OwnLockFile::place()
{
    if (m_placed)
        return Placing::placed;
    if (m_unnamedFirst) {
        // Made only when the name looks free: a start that finds the lock
        // held leaves no trace.
        if (m_fd < 0 && nameTaken())
            return Placing::taken;
        if (m_fd >= 0 || prepareUnnamed())
            return placeUnnamed();
        // No unnamed file here: the file system makes none, or has no
        // room for one; the named way tells which.
        m_unnamedFirst = false;
    }
    return placeNamed();
}

void OwnLockFile::prepare()
{
    if (m_placed || !m_unnamedFirst || m_fd >= 0)
        return;
    if (prepareUnnamed())
        writeContents();
    else
        m_unnamedFirst = false;
}

bool OwnLockFile::prepareUnnamed()
{
    m_fd = m_calls.openUnnamed(folderOf(m_path));
    if (m_fd < 0)
        return false;
    // Nobody else can reach this file yet: these cannot be refused. As
    // with QLockFile, a file system that has no such locks is used without.
    m_calls.lockFile(m_fd);
    m_calls.lockRecords(m_fd);
    return true;
}

bool OwnLockFile::writeContents()
{
    const QByteArray contents = LockHolder::contentsOfThisProcess();
    const ssize_t done = m_calls.write(m_fd, contents.constData(), size_t(contents.size()), 0);
    if (done == contents.size()) {
        // As QLockFile, so that a lock left by a power cut names its
        // process; one that cannot be synced is kept anyway. A guard is
        // gone long before.
        if (!m_heldForMoments)
            m_calls.sync(m_fd);
        m_written = true;
        return true;
    }
    m_refusal = done < 0 ? errno : ENOSPC;
    // Never part of a name: "12" of "1234" would name another process.
    m_calls.truncate(m_fd);
    return false;
}

OwnLockFile::Placing OwnLockFile::placeUnnamed()
{
    if (!m_written && !writeContents() && !m_heldForMoments)
        return nameTaken() ? Placing::taken : refuse(m_refusal);
    if (m_calls.link(m_fd, m_path) == 0) {
        m_placed = true;
        return Placing::placed;
    }
    const int error = errno;
    if (error == EEXIST)
        return Placing::taken;
    if (linksNoUnnamedFile(error)) {
        closeFile();
        m_unnamedFirst = false;
        return placeNamed();
    }
    return nameTaken() ? Placing::taken : refuse(error);
}

OwnLockFile::Placing OwnLockFile::placeNamed()
{
    m_fd = m_calls.createNew(m_path);
    if (m_fd < 0) {
        const int error = errno;
        if (error == EEXIST || nameTaken())
            return Placing::taken;
        return refuse(error);
    }
    // From here to its lines the file names nobody, as QLockFile's does;
    // a takeover leaves such a file alone while it is young.
    m_calls.lockFile(m_fd);
    m_calls.lockRecords(m_fd);
    m_placed = true;
    if (!writeContents() && !m_heldForMoments) {
        // As QLockFile: a lock that cannot say whose it is is not kept.
        const int error = m_refusal;
        remove();
        return refuse(error);
    }
    return Placing::placed;
}

OwnLockFile::Placing OwnLockFile::refuse(int error)
{
    m_refusal = error;
    return Placing::refused;
}

bool OwnLockFile::nameTaken()
{
    struct stat info {};
    return m_calls.stat(m_path, &info) == 0;
}

bool OwnLockFile::namesThisFile()
{
    struct stat named {};
    struct stat open {};
    return m_calls.stat(m_path, &named) == 0 && m_calls.statOpen(m_fd, &open) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino;
}

void OwnLockFile::remove()
{
    if (m_placed && namesThisFile())
        m_calls.unlink(m_path);
    m_placed = false;
    closeFile();
}

void OwnLockFile::closeFile()
{
    if (m_fd < 0)
        return;
    m_calls.close(m_fd);
    m_fd = -1;
    m_written = false;
}
