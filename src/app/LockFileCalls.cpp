/*
 * Gives each POSIX call the lock-file code needs its own method, so that before() can make any one
 * of them fail. Each method first calls failed(), which passes the call's kind, path and
 * descriptor to before(). A nonzero answer becomes errno, and the method returns -1 (pause just
 * returns) without reaching the system. name() labels each Call. system() hands out one shared
 * instance. Reads, writes, flock and the sleep retry when a signal interrupts them, and the named
 * opens and stat do not follow symbolic links.
 */
#include "app/LockFileCalls.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char* LockFileCalls::name(Call call)
{
    switch (call) {
    case Call::openForReading:
        return "open";
    case Call::openUnnamed:
        return "open unnamed";
    case Call::createNew:
        return "create";
    case Call::link:
        return "link";
    case Call::unlink:
        return "unlink";
    case Call::stat:
        return "stat";
    case Call::statOpen:
        return "fstat";
    case Call::read:
        return "read";
    case Call::write:
        return "write";
    case Call::truncate:
        return "truncate";
    case Call::sync:
        return "sync";
    case Call::lockFile:
        return "flock";
    case Call::lockRecords:
        return "lock records";
    case Call::recordLockHolder:
        return "ask for record locks";
    case Call::close:
        return "close";
    case Call::pause:
        return "pause";
    }
    // This is reached only for a value outside the listed enumerators, such as one cast from an
    // int.
    return "?";
}

LockFileCalls& LockFileCalls::system()
{
    // A function-local static is made on the first call, with thread-safe initialisation, and is
    // shared by every caller afterwards.
    static LockFileCalls calls;
    return calls;
}

// A zero from before() lets the real call run. Any other value is left in errno, so the caller
// sees the same as a failing system call.
bool LockFileCalls::failed(Call call, const QByteArray& path, int fd)
{
    const int error = before(call, path, fd);
    if (error == 0)
        return false;
    errno = error;
    return true;
}

int LockFileCalls::openForReading(const QByteArray& path)
{
    if (failed(Call::openForReading, path, -1))
        return -1;
    // O_NOFOLLOW makes a symbolic link at the path fail the open instead of reading its target.
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    return ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

int LockFileCalls::openUnnamed(const QByteArray& folder)
{
    // O_TMPFILE makes a nameless file in the folder, which can be written first and only then
    // given a name by link(). It fails where the file system lacks it.
    if (failed(Call::openUnnamed, folder, -1))
        return -1;
    // Readable by others as QLockFile's files are, so that another login
    // sharing the folder can see who holds it.
    return ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int LockFileCalls::createNew(const QByteArray& path)
{
    if (failed(Call::createNew, path, -1))
        return -1;
    // O_CREAT with O_EXCL fails with EEXIST if anything, even a symbolic link, already sits at the
    // path, so only one creator succeeds.
    return ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int LockFileCalls::link(int fd, const QByteArray& path)
{
    if (failed(Call::link, path, fd))
        return -1;
    // Through /proc, which needs no privilege, unlike AT_EMPTY_PATH.
    char self[64];
    // 64 bytes hold "/proc/self/fd/" plus any int.
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // AT_SYMLINK_FOLLOW links the open file that the /proc entry points to, not the entry itself.
    // linkat fails with EEXIST when the name is already taken.
    return ::linkat(AT_FDCWD, self, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
}

int LockFileCalls::unlink(const QByteArray& path)
{
    if (failed(Call::unlink, path, -1))
        return -1;
    return ::unlink(path.constData());
}

int LockFileCalls::stat(const QByteArray& path, struct stat* info)
{
    if (failed(Call::stat, path, -1))
        return -1;
    // lstat describes a symbolic link itself rather than its target.
    return ::lstat(path.constData(), info);
}

int LockFileCalls::statOpen(int fd, struct stat* info)
{
    if (failed(Call::statOpen, {}, fd))
        return -1;
    return ::fstat(fd, info);
}

ssize_t LockFileCalls::read(int fd, void* buffer, size_t size, off_t offset)
{
    if (failed(Call::read, {}, fd))
        return -1;
    ssize_t done;
    // pread uses an explicit offset and leaves the file position alone. It may return fewer bytes
    // than asked.
    do
        done = ::pread(fd, buffer, size, offset);
    while (done < 0 && errno == EINTR);
    return done;
}

ssize_t LockFileCalls::write(int fd, const void* data, size_t size, off_t offset)
{
    if (failed(Call::write, {}, fd))
        return -1;
    ssize_t done;
    do
        done = ::pwrite(fd, data, size, offset);
    while (done < 0 && errno == EINTR);
    return done;
}

int LockFileCalls::truncate(int fd)
{
    if (failed(Call::truncate, {}, fd))
        return -1;
    return ::ftruncate(fd, 0);
}

int LockFileCalls::sync(int fd)
{
    if (failed(Call::sync, {}, fd))
        return -1;
    // fdatasync flushes the data and the metadata needed to read it back, but not timestamps.
    return ::fdatasync(fd);
}

int LockFileCalls::lockFile(int fd)
{
    if (failed(Call::lockFile, {}, fd))
        return -1;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result < 0 && errno == EINTR);
    return result;
}

int LockFileCalls::lockRecords(int fd)
{
    if (failed(Call::lockRecords, {}, fd))
        return -1;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    // A zero length from offset 0 covers the whole file, including bytes past its end. F_SETLK
    // fails at once on a conflicting lock rather than waiting.
    whole.l_len = 0;
    return ::fcntl(fd, F_SETLK, &whole);
}

int LockFileCalls::recordLockHolder(int fd, pid_t* holder)
{
    *holder = 0;
    if (failed(Call::recordLockHolder, {}, fd))
        return -1;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    // F_GETLK reports who would block a whole-file write lock. It returns 0 when the lock is free
    // (l_type set to F_UNLCK), 1 when it is held, and -1 on failure, with holder zeroed first.
    if (::fcntl(fd, F_GETLK, &whole) != 0)
        return -1;
    if (whole.l_type == F_UNLCK)
        return 0;
    *holder = whole.l_pid > 0 ? whole.l_pid : 0;
    return 1;
}

int LockFileCalls::close(int fd)
{
    if (failed(Call::close, {}, fd))
        return -1;
    return ::close(fd);
}

void LockFileCalls::pause(int ms)
{
    if (failed(Call::pause, {}, -1))
        return;
    // For example, ms = 1500 gives {1 s, 500000000 ns}.
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    // On an interruption nanosleep writes the time still left into left, so the loop sleeps only
    // the rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
