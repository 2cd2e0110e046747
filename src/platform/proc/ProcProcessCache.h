#pragma once

#include "platform/proc/ProcProcess.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The running processes, kept between scans so that a scan costs about the
// same with a hundred processes as with thousands.
//
// The kernel gives process and thread ids out in turn, and /proc/loadavg
// names the last one: a scan looks only at the ids given out since the last
// scan (threads among them are skipped), or lists /proc when too many were.
// A process is read in full when it is new and again when its program
// changes (an exec). Its program link is read again at every scan while it
// is young (started since the first scan, for `youngScans` scans: a launcher
// may still exec the real program) and for as long as it is watched closely,
// so the end or exec of such a process shows at the next scan. Every
// `fullScanEvery`-th scan lists /proc and reads every link, so that of any
// other process shows within that many scans. Apart from those full passes
// a scan's cost follows what changed, not how many processes run.
class ProcProcessCache {
public:
    using Reader = std::function<std::optional<ProcProcess>(qint64 pid)>;
    using Watch = std::function<bool(const ProcProcess&)>;

    struct Options {
        Reader reader; // reads one process in full (tests count the calls); empty: ProcProcessList::read
        Watch watchClosely; // empty: every process
        int fullScanEvery = 24;
        int youngScans = 2;
    };

    ProcProcessCache();
    explicit ProcProcessCache(Reader reader);
    explicit ProcProcessCache(Options options);
    ~ProcProcessCache();
    ProcProcessCache(const ProcProcessCache&) = delete;
    ProcProcessCache& operator=(const ProcProcessCache&) = delete;

    // Every process, by ascending process id. Kernel threads are left out.
    QList<ProcProcess> processes();
    // Changes whenever the list processes() gives does.
    quint64 generation() const { return m_generation; }

private:
    struct Entry {
        QByteArray program; // the exe link as last read; empty where it cannot be read
        bool linkless = false; // a kernel thread or zombie: no link, nothing to read
        bool watched = false;
        std::optional<ProcProcess> process; // nothing for kernel threads and zombies
    };

    // The ids that may be new processes since the last scan; lists /proc
    // (and forgets the processes gone) when asked to or when probing would cost more.
    std::vector<qint64> freshIds(int procFd, bool list);
    // Reads the link of `pid` and the whole process when it is new or its program changed.
    void check(int procFd, qint64 pid, bool isFresh);
    void forget(std::map<qint64, Entry>::iterator entry);

    Options m_options;
    std::map<qint64, Entry> m_entries;
    std::set<qint64> m_watched; // the ids of the processes watched closely
    std::deque<std::pair<qint64, qint64>> m_young; // (scan, id) of each process read since the first scan
    void* m_proc = nullptr; // the open /proc directory (a DIR), listed again when needed
    qint64 m_scans = 0;
    std::optional<qint64> m_lastPid; // the last id given out, as the previous scan saw it
    bool m_changed = true;
    quint64 m_generation = 0;
    QList<ProcProcess> m_list;
};
