#pragma once

#include "app/LockFileCalls.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Who a lock file in QLockFile's format names, and whether that process still
// runs, judged as QLockFile judges it: a process id on this computer (same
// host id, same boot) whose program bears the name the file gives. A file
// that names no process is still someone's while a live process holds its
// native lock.
class LockHolder {
public:
    enum class State {
        noFile,    // no lock file, or none that can be read
        unnamed,   // a file that names no process and that nobody locks: cut short, or still being written
        alive,     // a process on this computer that runs (or, for a file that names none, locks it)
        gone,      // a process on this computer that no longer runs
        elsewhere, // a process on another computer: whether it runs cannot be seen
    };

    static LockHolder read(const QString& path, LockFileCalls& calls = LockFileCalls::system());
    // The file open as `fd`, which stays open.
    static LockHolder readOpen(int fd, LockFileCalls& calls = LockFileCalls::system());

    // The lines QLockFile writes for this process.
    static QByteArray contentsOfThisProcess();

    State state() const { return m_state; }
    qint64 pid() const { return m_pid; }
    QString host() const { return m_host; }
    // The file's last change, by the file system's clock.
    QDateTime written() const { return m_written; }

    // The same file as `other` (not one made since under the same name), unchanged.
    bool sameFileAs(const LockHolder& other) const;
    // The file that was read is the one `info` describes.
    bool isNamedBy(const struct stat& info) const;

private:
    State m_state = State::noFile;
    qint64 m_pid = 0;
    QString m_host;
    QDateTime m_written;
    QByteArray m_contents;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
