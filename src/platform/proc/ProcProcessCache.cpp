#include "platform/proc/ProcProcessCache.h"

#include "platform/proc/ProcProcessList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Probing an id costs about as much as listing two entries of /proc.
constexpr qint64 kProbeSlack = 64;

// The numeric entries of /proc, without looking inside them.
std::vector<qint64> listPids(DIR* proc)
{
    std::vector<qint64> pids;
    ::rewinddir(proc);
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            continue;
        qint64 pid = 0;
        for (; std::isdigit(static_cast<unsigned char>(*name)); ++name)
            pid = pid * 10 + (*name - '0');
        if (*name == '\0' && pid > 0)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The last process or thread id the kernel gave out in this namespace: the
// last field of /proc/loadavg.
std::optional<qint64> lastPidGivenOut(int procFd)
{
    const int fd = ::openat(procFd, "loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[128];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    const char* last = std::strrchr(text, ' ');
    if (!last)
        return std::nullopt;
    char* end = nullptr;
    const long long pid = std::strtoll(last + 1, &end, 10);
    if (end == last + 1 || pid <= 0)
        return std::nullopt;
    return pid;
}

// Whether `pid` is a running process's id rather than a thread's or a free one.
bool isProcess(qint64 pid)
{
    return ::syscall(SYS_tgkill, pid, pid, 0) == 0 || errno == EPERM;
}

// The raw target of /proc/<pid>/exe: it changes when the process execs
// another program. Empty for processes of other users, whose link cannot be
// read; nothing at all for kernel threads and zombies, which have none.
std::optional<QByteArray> programLink(int procFd, qint64 pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "%lld/exe", static_cast<long long>(pid));
    char buffer[4096];
    const ssize_t length = ::readlinkat(procFd, path, buffer, sizeof buffer);
    if (length > 0)
        return QByteArray(buffer, qsizetype(length));
    if (errno == ENOENT)
        return std::nullopt;
    return QByteArray();
}

} // namespace

ProcProcessCache::ProcProcessCache()
    : ProcProcessCache(Options{})
{
}

ProcProcessCache::ProcProcessCache(Reader reader)
    : ProcProcessCache(Options{std::move(reader), {}})
{
}

ProcProcessCache::ProcProcessCache(Options options)
    : m_options(std::move(options))
{
    if (!m_options.reader)
        m_options.reader = &ProcProcessList::read;
    m_options.fullScanEvery = std::max(1, m_options.fullScanEvery);
}

ProcProcessCache::~ProcProcessCache()
{
    if (m_proc)
        ::closedir(static_cast<DIR*>(m_proc));
}

QList<ProcProcess> ProcProcessCache::processes()
{
    if (!m_proc)
        m_proc = ::opendir("/proc");
    DIR* proc = static_cast<DIR*>(m_proc);
    if (!proc)
        return {};
    const int procFd = ::dirfd(proc);
    const bool full = m_scans % m_options.fullScanEvery == 0;
    ++m_scans;

    const std::vector<qint64> fresh = freshIds(procFd, full);
    // The processes to look at again, chosen before the fresh ones are read.
    std::vector<qint64> again;
    if (full) {
        again.reserve(m_entries.size());
        for (const auto& [pid, entry] : m_entries)
            again.push_back(pid);
    } else {
        while (!m_young.empty() && m_scans - m_young.front().first > m_options.youngScans)
            m_young.pop_front();
        again.assign(m_watched.begin(), m_watched.end());
        for (const auto& [scan, pid] : m_young)
            again.push_back(pid);
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
    }
    for (const qint64 pid : fresh)
        check(procFd, pid, true);
    for (const qint64 pid : again) {
        const auto known = m_entries.find(pid);
        // Kernel threads (most ids on a desktop) never exec: their missing
        // link is not asked for again while their id stays listed.
        if (known == m_entries.end() || known->second.linkless
            || std::binary_search(fresh.begin(), fresh.end(), pid))
            continue;
        check(procFd, pid, false);
    }

    if (m_changed) {
        m_changed = false;
        ++m_generation;
        m_list.clear();
        m_list.reserve(qsizetype(m_entries.size()));
        for (const auto& [pid, entry] : m_entries) {
            if (entry.process)
                m_list.append(*entry.process);
        }
    }
    return m_list;
}

std::vector<qint64> ProcProcessCache::freshIds(int procFd, bool list)
{
    const std::optional<qint64> last = lastPidGivenOut(procFd);
    const std::optional<qint64> previous = std::exchange(m_lastPid, last);
    const bool known = last && previous;
    const bool wrapped = known && *last < *previous; // ids start again from the bottom
    // Whether an id may have been given out since the last scan, to a new
    // process or, once the ids wrapped around, again to another one.
    auto givenOut = [&](qint64 pid) {
        if (!known)
            return true;
        return wrapped ? pid > *previous || pid <= *last : pid > *previous && pid <= *last;
    };
    std::vector<qint64> fresh;
    if (!list && known && !wrapped && *last - *previous <= qint64(m_entries.size()) / 2 + kProbeSlack) {
        for (qint64 pid = *previous + 1; pid <= *last; ++pid) {
            if (isProcess(pid))
                fresh.push_back(pid);
        }
        return fresh;
    }
    const std::vector<qint64> pids = listPids(static_cast<DIR*>(m_proc));
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (std::binary_search(pids.begin(), pids.end(), entry->first)) {
            ++entry;
        } else {
            auto gone = entry++;
            forget(gone);
        }
    }
    for (const qint64 pid : pids) {
        if (givenOut(pid) || !m_entries.count(pid))
            fresh.push_back(pid);
    }
    return fresh;
}

void ProcProcessCache::check(int procFd, qint64 pid, bool isFresh)
{
    const std::optional<QByteArray> link = programLink(procFd, pid);
    const auto known = m_entries.find(pid);
    if (known != m_entries.end()) {
        Entry& entry = known->second;
        if (!link && !isFresh) {
            // Ended, or a zombie until its parent reaps it.
            if (entry.process)
                m_changed = true;
            entry.process.reset();
            entry.linkless = true;
            m_watched.erase(pid);
            return;
        }
        // A process that hides its link keeps what was read of it: its program
        // cannot be told apart. An id given out again to the same program is
        // the same application all the same, and young again.
        if (link && !entry.linkless && entry.program == *link) {
            if (isFresh)
                m_young.emplace_back(m_scans, pid);
            return;
        }
    }

    std::optional<ProcProcess> process = m_options.reader(pid);
    Entry entry;
    entry.program = link.value_or(QByteArray());
    entry.linkless = !link && !process;
    entry.watched = process && (!m_options.watchClosely || m_options.watchClosely(*process));
    entry.process = std::move(process);
    if (entry.watched)
        m_watched.insert(pid);
    else
        m_watched.erase(pid);
    // What runs when the cache first looks is not young: it may have run for days.
    if (m_scans > 1 && entry.process)
        m_young.emplace_back(m_scans, pid);
    if (known == m_entries.end()) {
        m_changed = m_changed || entry.process.has_value();
        m_entries.emplace(pid, std::move(entry));
        return;
    }
    const std::optional<ProcProcess>& before = known->second.process;
    const bool same = before.has_value() == entry.process.has_value()
        && (!before
            || (before->executable == entry.process->executable && before->flatpakId == entry.process->flatpakId));
    m_changed = m_changed || !same;
    known->second = std::move(entry);
}

void ProcProcessCache::forget(std::map<qint64, Entry>::iterator entry)
{
    if (entry->second.process)
        m_changed = true;
    m_watched.erase(entry->first);
    m_entries.erase(entry);
}
