#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls a lock file is made, read, taken over and removed with,
// one method each. Each returns what its call returns and leaves errno as the
// call left it. A test derives from it to stop a lock before any one call
// (while another start runs) or to have a call fail.
class LockFileCalls {
public:
    enum class Call {
        openForReading,
        openUnnamed,
        createNew,
        link,
        unlink,
        stat,
        statOpen,
        read,
        write,
        truncate,
        sync,
        lockFile,
        lockRecords,
        recordLockHolder,
        close,
        pause,
    };
    static const char* name(Call call);

    virtual ~LockFileCalls() = default;

    // The calls as they are, shared by every lock of the process.
    static LockFileCalls& system();

    // Never through a symbolic link: a lock is a plain file.
    int openForReading(const QByteArray& path);
    // A file in `folder` with no name yet, for reading and writing.
    int openUnnamed(const QByteArray& folder);
    // A new file under `path`, failing with EEXIST when the name is taken.
    int createNew(const QByteArray& path);
    // Gives the open unnamed file the name `path`, failing with EEXIST when it is taken.
    int link(int fd, const QByteArray& path);
    int unlink(const QByteArray& path);
    // What `path` itself names (a link is not followed).
    int stat(const QByteArray& path, struct stat* info);
    int statOpen(int fd, struct stat* info);
    ssize_t read(int fd, void* buffer, size_t size, off_t offset);
    ssize_t write(int fd, const void* data, size_t size, off_t offset);
    int truncate(int fd);
    int sync(int fd);
    // QLockFile's two native locks: flock(), refused at once while another
    // open file holds it; and a write lock on the whole file, for network
    // file systems.
    int lockFile(int fd);
    int lockRecords(int fd);
    // Whether another process holds a lock on the file's records: 1 with
    // its id in `holder` (0 when it cannot be seen from here), 0 when none
    // does, -1 when it cannot be asked.
    int recordLockHolder(int fd, pid_t* holder);
    int close(int fd);
    // Waits between two looks at a lock another start is taking over.
    void pause(int ms);

protected:
    // Before each call, with the path or the descriptor it is given. A
    // return other than 0 fails the call with that errno.
    virtual int before(Call call, const QByteArray& path, int fd)
    {
        (void)call;
        (void)path;
        (void)fd;
        return 0;
    }

private:
    bool failed(Call call, const QByteArray& path, int fd);
};
