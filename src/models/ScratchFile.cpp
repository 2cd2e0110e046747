/*
 * Writes a file under a scratch name in its destination folder and renames it into place only once
 * it is whole and synced. Calls go open, then write, then finish, then moveTo; each returns false
 * with `m_error` set on failure. The destructor closes any descriptor still open, unlinks the
 * scratch file unless it was moved, and releases the name.
 */
#include "models/ScratchFile.h"

#include "common/FileUtils.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// `m_path` is built from `m_name`, which the header declares before it, so it is set first.
ScratchFile::ScratchFile(const QString& folder, ScratchFileName::Kind kind)
    : m_folder(folder)
    , m_name(ScratchFileName::make(kind))
    , m_path(QDir(folder).filePath(m_name))
{
}

ScratchFile::~ScratchFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_moved)
        ::unlink(QFile::encodeName(m_path).constData());
    // The name is given back only after its file is unlinked.
    ScratchFileName::release(m_name);
}

void ScratchFile::fail(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
}

bool ScratchFile::open(const QString& modeOf)
{
    // Without `modeOf`, or when its permissions cannot be read, `mode` is -1 and the file is
    // created 0666 under the umask. Otherwise it is created 0600 and then given the copied mode,
    // so it is never wider than the target for a moment.
    const int mode = modeOf.isEmpty() ? -1 : FileUtils::permissionsOf(modeOf);
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  mode < 0 ? 0666 : 0600);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    if (mode >= 0)
        ::fchmod(m_fd, mode_t(mode));
    return true;
}

bool ScratchFile::write(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        // A write cut by a signal is retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that stores nothing is reported as a full disk. For example, if ::write
            // returns 0 with 10 bytes left, the error becomes ENOSPC's text.
            fail(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool ScratchFile::finish()
{
    const bool synced = ::fsync(m_fd) == 0;
    // errno is kept at once, because close may change it.
    const int syncError = errno;
    // close() reports what a network file system kept back until then.
    const bool closed = ::close(m_fd) == 0;
    const int closeError = errno;
    // The descriptor is marked closed even on failure, so the destructor never closes it twice.
    m_fd = -1;
    if (!synced || !closed) {
        // A sync error takes precedence over a close error.
        fail(!synced ? syncError : closeError);
        return false;
    }
    return true;
}

bool ScratchFile::moveTo(const QString& path, bool replace)
{
    if (replace) {
        if (const QString reason = FileUtils::replaceAtomically(m_path, path); !reason.isEmpty()) {
            m_error = reason;
            return false;
        }
    } else if (const QString reason = FileUtils::moveWithoutReplacing(m_path, path); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    // This is set only after a successful rename, so the destructor no longer unlinks the path.
    m_moved = true;
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
