/*
 * Keeps a requested number of idle processes alive for the benchmark's lifetime. The constructor
 * makes two close-on-exec pipes and forks a spawner, which forks the sleepers, writes how many it
 * made into the ready pipe, then blocks on the stop pipe. The constructor reads that count back
 * before returning. The destructor closes the stop pipe's write end, so the spawner reads end of
 * file, kills and reaps the sleepers, and exits; the destructor then reaps the spawner.
 */
#include "SleepingProcesses.h"

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Below fork only async-signal-safe calls: the parent may have threads.
[[noreturn]] void sleepUntilKilled(pid_t parent)
{
    // Should the spawner be killed before it can end them.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal only counts from the prctl call on, so a spawner that already died leaves a
    // different parent, and the sleeper exits instead of staying orphaned.
    if (::getppid() != parent)
        ::_exit(0);
    for (;;)
        ::pause();
}

[[noreturn]] void spawn(int count, pid_t* pids, int ready, int stop)
{
    const pid_t self = ::getpid();
    int made = 0;
    for (; made < count; ++made) {
        const pid_t child = ::fork();
        if (child == 0)
            sleepUntilKilled(self);
        if (child < 0)
            break;
        pids[made] = child;
    }
    (void)!::write(ready, &made, sizeof made);
    ::close(ready);
    // End of file: the benchmark closed its end or died.
    char byte;
    while (::read(stop, &byte, 1) != 0) {
    }
    for (int i = 0; i < made; ++i)
        ::kill(pids[i], SIGKILL);
    for (int i = 0; i < made; ++i)
        ::waitpid(pids[i], nullptr, 0);
    ::_exit(0);
}

} // namespace

SleepingProcesses::SleepingProcesses(int count)
{
    int ready[2];
    int stop[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    // The spawner only makes async-signal-safe calls and cannot allocate, so the pid array must
    // exist before the fork.
    std::vector<pid_t> pids(size_t(std::max(count, 0))); // allocated before the fork
    m_spawner = ::fork();
    if (m_spawner == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        spawn(count, pids.data(), ready[1], stop[0]);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    m_stop = stop[1];
    // A failed fork or a spawner that died before writing leaves the count at zero.
    if (m_spawner < 0 || ::read(ready[0], &m_count, sizeof m_count) != sizeof m_count)
        m_count = 0;
    ::close(ready[0]);
}

SleepingProcesses::~SleepingProcesses()
{
    if (m_stop >= 0)
        ::close(m_stop);
    if (m_spawner > 0)
        ::waitpid(m_spawner, nullptr, 0);
}
