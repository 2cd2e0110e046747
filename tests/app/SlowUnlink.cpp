// Loaded with LD_PRELOAD into a single-instance probe by the single-instance
// tests, as an end that is slow between its steps: removing a file whose name
// ends in NIMBREL_TEST_SLOW_UNLINK_NAME takes NIMBREL_TEST_SLOW_UNLINK_MS
// milliseconds longer, and the file NIMBREL_TEST_SLOW_UNLINK_MARK is made as
// such a removal begins.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int unlink(const char* path)
{
    using Unlink = int (*)(const char*);
    static const Unlink realUnlink = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    const char* name = std::getenv("NIMBREL_TEST_SLOW_UNLINK_NAME");
    const char* delay = std::getenv("NIMBREL_TEST_SLOW_UNLINK_MS");
    const char* mark = std::getenv("NIMBREL_TEST_SLOW_UNLINK_MARK");
    const size_t length = name ? std::strlen(name) : 0;
    const size_t pathLength = std::strlen(path);
    if (name && delay && pathLength >= length && std::strcmp(path + pathLength - length, name) == 0) {
        if (mark) {
            const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        const long ms = std::atol(delay);
        timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
    return realUnlink(path);
}
