// Loaded into the real app with LD_PRELOAD by the quit tests, as a slow or
// network home: while the file named by NIMBREL_TEST_SLOW_SYNC_WHEN exists,
// each sync of a library index being written (a ".index_temp_" file) takes
// NIMBREL_TEST_SLOW_SYNC_MS milliseconds longer.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync realSync = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    const char* when = std::getenv("NIMBREL_TEST_SLOW_SYNC_WHEN");
    const char* delay = std::getenv("NIMBREL_TEST_SLOW_SYNC_MS");
    if (when && delay && ::access(when, F_OK) == 0) {
        char link[64];
        char target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            if (std::strstr(target, "/.index_temp_")) {
                const long ms = std::atol(delay);
                timespec pause{ms / 1000, (ms % 1000) * 1000000L};
                while (::nanosleep(&pause, &pause) != 0) {
                }
            }
        }
    }
    return realSync(fd);
}
