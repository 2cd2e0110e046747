// Twenty starts at the same instant on one left lock, trial after trial, for
// each kind of left lock: one of them holds it, the others are told which.

#include "LeftLock.h"
#include "LockProbeProcess.h"
#include "app/LockHolder.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int starts = 20;
// Without one takeover protocol two starts held the lock in about one trial
// of a hundred, on an idle machine and on a busy one.
constexpr int trialsPerKind = 600;

// What one trial came to: the number of starts that held the lock, and what
// else went wrong.
struct Trial {
    int holders = 0;
    std::string fault;
};

Trial runTrial(std::vector<std::unique_ptr<LockProbeProcess>>& probes, const QString& path)
{
    std::vector<qint64> holders;
    std::vector<qint64> named;
    std::string fault;
    for (auto& probe : probes) {
        switch (probe->outcome()) {
        case LockProbeProcess::Outcome::held:
            holders.push_back(probe->pid());
            break;
        case LockProbeProcess::Outcome::inUse:
            named.push_back(probe->holderPid());
            break;
        case LockProbeProcess::Outcome::unavailable:
        case LockProbeProcess::Outcome::none:
            fault += "a start failed: " + probe->errors().toStdString() + "; ";
            break;
        }
    }
    if (holders.size() != 1)
        return {int(holders.size()), fault};
    const qint64 holder = holders.front();
    if (LockHolder::read(path).pid() != holder)
        fault += "the lock file does not name its holder; ";
    for (const qint64 pid : named) {
        if (pid != holder) {
            fault += "a start was told of process " + std::to_string(pid) + " instead of its holder; ";
            break;
        }
    }
    return {1, fault};
}

TEST(LockRace, TwentyStartsOnALeftLockLeaveOneHolder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("library.lock"));
    const QString gatePath = folder.filePath(QStringLiteral("gate"));
    TestFiles::writeFile(gatePath, {});
    const int gate = ::open(QFile::encodeName(gatePath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(::flock(gate, LOCK_EX), 0);
    std::vector<std::unique_ptr<LockProbeProcess>> probes;
    for (int n = 0; n < starts; ++n)
        probes.push_back(std::make_unique<LockProbeProcess>(LockProbeProcess::race(path, gatePath)));

    for (const LeftLock::Kind kind : LeftLock::kinds) {
        SCOPED_TRACE(LeftLock::name(kind));
        int twoHolders = 0;
        int noHolder = 0;
        int faulty = 0;
        std::string firstFault;
        for (int trial = 0; trial < trialsPerKind; ++trial) {
            LeftLock::leave(path, kind);
            // All twenty go at once.
            ASSERT_EQ(::flock(gate, LOCK_UN), 0);
            const Trial outcome = runTrial(probes, path);
            // The next trial waits at the gate again.
            ASSERT_EQ(::flock(gate, LOCK_EX), 0);
            twoHolders += outcome.holders > 1;
            noHolder += outcome.holders == 0;
            if (!outcome.fault.empty() && faulty++ == 0)
                firstFault = "trial " + std::to_string(trial) + ": " + outcome.fault;
            for (auto& probe : probes)
                ASSERT_TRUE(probe->release()) << probe->errors().toStdString();
            // Each let go of its own lock, and of its takeover's guard.
            if (outcome.holders == 1 && outcome.fault.empty()) {
                EXPECT_FALSE(QFile::exists(path)) << "trial " << trial;
                EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rmlock"))) << "trial " << trial;
            }
            QFile::remove(path);
            QFile::remove(path + QStringLiteral(".rmlock"));
        }
        EXPECT_EQ(twoHolders, 0) << "trials of " << trialsPerKind << " in which two or more held the lock";
        EXPECT_EQ(noHolder, 0) << "trials of " << trialsPerKind << " in which nobody held it";
        EXPECT_EQ(faulty, 0) << "trials of " << trialsPerKind << " with another fault; the first, " << firstFault;
    }
    ::close(gate);
}

} // namespace
