// Loaded with LD_PRELOAD into a lock probe by the lock tests, to stop a
// program whose calls they cannot reach (Qt's own lock takeover) before any
// one of its file calls: of the calls on files in the folder
// NIMBREL_TEST_STOP_FOLDER, the one numbered NIMBREL_TEST_STOP_AT (from 0)
// waits. As it waits, the file NIMBREL_TEST_STOP_MARK holds the call's name;
// it goes on once the file NIMBREL_TEST_STOP_GO exists.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template<typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool inFolder(const char* path)
{
    static const char* folder = std::getenv("NIMBREL_TEST_STOP_FOLDER");
    if (!folder || !path)
        return false;
    const size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && path[length] == '/';
}

bool fdInFolder(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return inFolder(target);
}

void stopHere(const char* call)
{
    static std::atomic<int> calls = 0;
    static const char* at = std::getenv("NIMBREL_TEST_STOP_AT");
    if (!at || calls++ != std::atoi(at))
        return;
    const char* mark = std::getenv("NIMBREL_TEST_STOP_MARK");
    const char* go = std::getenv("NIMBREL_TEST_STOP_GO");
    if (!mark || !go)
        return;
    using Open = int (*)(const char*, int, ...);
    using Write = ssize_t (*)(int, const void*, size_t);
    using Close = int (*)(int);
    const int fd = real<Open>("open")(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        real<Write>("write")(fd, call, std::strlen(call));
        real<Close>("close")(fd);
    }
    while (::access(go, F_OK) != 0) {
        timespec pause{0, 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

void beforePath(const char* call, const char* path)
{
    if (inFolder(path))
        stopHere(call);
}

void beforeFd(const char* call, int fd)
{
    if (fdInFolder(fd))
        stopHere(call);
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforePath("open", path);
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforePath("open", path);
    return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

// The function bears the name of the struct of fcntl.h, as in libc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
int flock(int fd, int operation)
{
    beforeFd("flock", fd);
    return real<int (*)(int, int)>("flock")(fd, operation);
}
#pragma GCC diagnostic pop

// The lock calls pass a pointer; others are let through as the same word.
int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (command == F_SETLK || command == F_SETLKW || command == F_GETLK)
        beforeFd("fcntl", fd);
    return real<int (*)(int, int, ...)>("fcntl")(fd, command, argument);
}

int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (command == F_SETLK || command == F_SETLKW || command == F_GETLK)
        beforeFd("fcntl", fd);
    return real<int (*)(int, int, ...)>("fcntl64")(fd, command, argument);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    beforeFd("read", fd);
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* data, size_t size)
{
    beforeFd("write", fd);
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int fdatasync(int fd)
{
    beforeFd("fdatasync", fd);
    return real<int (*)(int)>("fdatasync")(fd);
}

int close(int fd)
{
    beforeFd("close", fd);
    return real<int (*)(int)>("close")(fd);
}

int unlink(const char* path)
{
    beforePath("unlink", path);
    return real<int (*)(const char*)>("unlink")(path);
}

} // extern "C"
