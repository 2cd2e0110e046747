#pragma once

#include <sys/types.h>

#include <vector>

// Processes that only sleep, as a busy desktop has thousands of: one child
// that forks `count` grandchildren, each waiting for a signal. When the object
// goes, or this process dies, that child ends and reaps them all.
class SleepingProcesses {
public:
    explicit SleepingProcesses(int count);
    ~SleepingProcesses();
    SleepingProcesses(const SleepingProcesses&) = delete;
    SleepingProcesses& operator=(const SleepingProcesses&) = delete;

    // How many are asleep now; fewer than asked when the system refused more.
    int count() const { return m_count; }

private:
    pid_t m_spawner = -1;
    int m_stop = -1; // closing it tells the spawner to end
    int m_count = 0;
};
