#include "platform/proc/ProcProcessCache.h"
#include "platform/proc/ProcProcessList.h"
#include "support/NamedProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A cache over the real /proc that counts how often it reads each process.
class CountingCache {
public:
    // Every process watched closely unless `options` say otherwise.
    explicit CountingCache(ProcProcessCache::Options options = {})
        : m_cache(withCountingReader(std::move(options)))
    {
    }

    // The program name the scan gives `pid`, empty when it is not listed.
    QString scan(qint64 pid)
    {
        const QList<ProcProcess> processes = m_cache.processes();
        EXPECT_TRUE(std::is_sorted(processes.cbegin(), processes.cend(),
                                   [](const ProcProcess& a, const ProcProcess& b) { return a.pid < b.pid; }));
        const auto found = std::find_if(processes.cbegin(), processes.cend(),
                                        [&](const ProcProcess& process) { return process.pid == pid; });
        return found == processes.cend() ? QString() : found->executable;
    }
    int reads(qint64 pid) const { return m_reads.value(pid); }

private:
    ProcProcessCache::Options withCountingReader(ProcProcessCache::Options options)
    {
        options.reader = [this](qint64 pid) {
            m_reads[pid] += 1;
            return ProcProcessList::read(pid);
        };
        return options;
    }

    QHash<qint64, int> m_reads;
    ProcProcessCache m_cache;
};

} // namespace

TEST(ProcProcessCache, ReadsAProcessWhenItStartsAndWhenItExecsOnly)
{
    QTemporaryDir dir;
    CountingCache cache;
    NamedProcess zoom(dir, QStringLiteral("zoom"), NamedProcess::Start::OnExec);

    EXPECT_NE(cache.scan(zoom.pid()), QStringLiteral("zoom")); // still the shell
    EXPECT_FALSE(cache.scan(zoom.pid()).isEmpty());
    EXPECT_EQ(cache.reads(zoom.pid()), 1);

    zoom.exec();
    EXPECT_EQ(cache.scan(zoom.pid()), QStringLiteral("zoom"));
    EXPECT_EQ(cache.scan(zoom.pid()), QStringLiteral("zoom"));
    EXPECT_EQ(cache.reads(zoom.pid()), 2);
}

TEST(ProcProcessCache, ForgetsAProcessThatEnded)
{
    QTemporaryDir dir;
    CountingCache cache;
    NamedProcess teams(dir, QStringLiteral("teams"));
    EXPECT_EQ(cache.scan(teams.pid()), QStringLiteral("teams"));

    teams.end();
    EXPECT_TRUE(cache.scan(teams.pid()).isEmpty());
    EXPECT_EQ(cache.reads(teams.pid()), 1);
}

TEST(ProcProcessCache, AProgramReplacedWhileRunningIsReadAgainUnderItsName)
{
    QTemporaryDir dir;
    CountingCache cache;
    NamedProcess slack(dir, QStringLiteral("slack"));
    EXPECT_EQ(cache.scan(slack.pid()), QStringLiteral("slack"));

    // An update replaces the file: the link gains " (deleted)", the name stays.
    ASSERT_TRUE(QFile::remove(slack.path()));
    EXPECT_EQ(cache.scan(slack.pid()), QStringLiteral("slack"));
    EXPECT_EQ(cache.reads(slack.pid()), 2);
}

// Only the processes watched closely and the young ones have their link read
// at every scan: the end of a watched process shows at the next scan, that of
// any other by the next full pass; a young process's exec shows at once.
TEST(ProcProcessCache, WatchedProcessesShowTheirEndAtOnceOthersByTheNextFullPass)
{
    QTemporaryDir dir;
    ProcProcessCache::Options options;
    options.watchClosely = [](const ProcProcess& process) { return process.executable == QStringLiteral("teams"); };
    options.fullScanEvery = 4;
    options.youngScans = 1;
    CountingCache cache(options);
    cache.scan(0); // the first scan is a full pass

    NamedProcess teams(dir, QStringLiteral("teams"));
    NamedProcess notes(dir, QStringLiteral("notes"));
    NamedProcess zoom(dir, QStringLiteral("zoom"), NamedProcess::Start::OnExec);
    EXPECT_EQ(cache.scan(teams.pid()), QStringLiteral("teams")); // scan 2: new ids are found
    zoom.exec();
    EXPECT_EQ(cache.scan(zoom.pid()), QStringLiteral("zoom")) << "an exec while young"; // scan 3

    teams.end();
    notes.end();
    EXPECT_TRUE(cache.scan(teams.pid()).isEmpty()); // scan 4
    EXPECT_TRUE(cache.scan(notes.pid()).isEmpty()); // scan 5, a full pass
    EXPECT_EQ(cache.reads(teams.pid()), 1);
    EXPECT_EQ(cache.reads(notes.pid()), 1);
}
