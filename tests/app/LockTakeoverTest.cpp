// Taking over a left lock: stopped before each of its system calls while
// another start (this app's, or Qt's own takeover as older versions run it)
// runs to its end; on file systems that offer less; and against a live
// holder that names nobody.

#include "LeftLock.h"
#include "LockProbeProcess.h"
#include "app/LockFileCalls.h"
#include "app/LockHolder.h"
#include "app/ProcessLock.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Call = LockFileCalls::Call;
using Outcome = ProcessLock::Outcome;

// The calls as they are, with a look before each.
class WatchedCalls : public LockFileCalls {
public:
    // Before every call; a return other than 0 fails the call with that errno.
    std::function<int(Call, const QByteArray&)> onCall;
    // Number of calls seen so far; inside onCall, count - 1 is the zero-based index of the call
    // about to run.
    int count = 0;

protected:
    // The third argument is ignored, and count grows before onCall runs, so calls that onCall
    // fails are counted too.
    int before(Call call, const QByteArray& path, int) override
    {
        ++count;
        return onCall ? onCall(call, path) : 0;
    }
};

// Whether another process's flock() on the file under `path` is refused:
// its holder keeps it locked.
bool isLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock locks belong to open file descriptions, so this fresh descriptor is refused even when
    // this same process holds the lock. A missing file reads as unlocked, and close drops any lock
    // this probe took.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The lock file under `path` is whole, names `pid` and is locked.
void expectHeldBy(const QString& path, qint64 pid)
{
    // The file's contents go into the failure message, to show what a mismatched holder had
    // written.
    EXPECT_EQ(LockHolder::read(path).pid(), pid) << TestFiles::readFile(path).toStdString();
    EXPECT_TRUE(isLocked(path));
}

enum class Other { ours, qt };

class StoppedTakeover : public ::testing::TestWithParam<std::tuple<LeftLock::Kind, Other>> {};

std::string rowName(const ::testing::TestParamInfo<StoppedTakeover::ParamType>& row)
{
    return std::string(LeftLock::word(std::get<0>(row.param)))
        + (std::get<1>(row.param) == Other::ours ? "AgainstOurs" : "AgainstQts");
}

TEST_P(StoppedTakeover, LeavesOneHolderWhereverItStops)
{
    const auto [kind, other] = GetParam();
    const qint64 ourPid = QCoreApplication::applicationPid();

    // The calls of a takeover that nothing disturbs.
    int steps = 0;
    {
        // A first, undisturbed run counts the takeover's calls; tookOver must hold, or the count
        // would not be of a takeover, and steps bounds the loop below, one run stopped before each
        // call.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("library.lock"));
        LeftLock::leave(path, kind);
        WatchedCalls calls;
        ProcessLock lock(path, calls);
        ASSERT_EQ(lock.acquire(), Outcome::held);
        ASSERT_TRUE(lock.tookOver());
        steps = calls.count;
    }

    // Where the other start won: it must win at some steps, or the test stops
    // nowhere that matters.
    std::string otherWonBefore;
    // Each step gets a fresh folder and a freshly left lock, so no run sees what an earlier one
    // left.
    for (int step = 0; step < steps; ++step) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("library.lock"));
        LeftLock::leave(path, kind);
        WatchedCalls calls;
        std::unique_ptr<LockProbeProcess> start;
        LockProbeProcess::Outcome told = LockProbeProcess::Outcome::none;
        std::string stoppedAt;
        // Only at the chosen call does this run pause: it starts the other probe and blocks in
        // outcome() until that probe reports, so the other start runs to its end first.
        calls.onCall = [&](Call call, const QByteArray& at) {
            if (calls.count - 1 != step)
                return 0;
            // The call's name and the path's last part, such as library.lock.rmlock; a path with
            // no slash is kept whole.
            stoppedAt = std::string(LockFileCalls::name(call)) + ' ' + at.mid(at.lastIndexOf('/') + 1).toStdString();
            // It waits only briefly for this one, which stands still.
            start = std::make_unique<LockProbeProcess>(
                other == Other::ours ? LockProbeProcess::ours(path, 100) : LockProbeProcess::qt(path));
            told = start->outcome();
            // While this run is still paused, the winner's file must already be whole, name it and
            // be locked.
            if (told == LockProbeProcess::Outcome::held) {
                SCOPED_TRACE("while this start stands still");
                expectHeldBy(path, start->pid());
            }
            return 0;
        };
        ProcessLock lock(path, calls);
        const Outcome outcome = lock.acquire();
        SCOPED_TRACE("stopped before call " + std::to_string(step) + ": " + stoppedAt);
        // start is null when acquire made fewer calls than step + 1, so onCall never reached this
        // step.
        ASSERT_TRUE(start);
        ASSERT_NE(told, LockProbeProcess::Outcome::none) << start->errors().toStdString();

        const bool thisHolds = outcome == Outcome::held;
        const bool otherHolds = told == LockProbeProcess::Outcome::held;
        if (otherHolds)
            otherWonBefore += std::to_string(step) + ' ';
        // Exactly one of the two may hold: both or neither fails.
        EXPECT_NE(thisHolds, otherHolds) << "holders: this start " << thisHolds << ", the other " << otherHolds;
        if (thisHolds) {
            expectHeldBy(path, ourPid);
        } else {
            // When this start lost, it must report the other probe as the holder, and the file
            // must name that probe.
            EXPECT_EQ(outcome, Outcome::inUse);
            EXPECT_EQ(lock.holder().pid(), start->pid());
            expectHeldBy(path, start->pid());
        }

        // Each lets go of its own lock only.
        lock.release();
        if (otherHolds)
            expectHeldBy(path, start->pid());
        ASSERT_TRUE(start->release());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rmlock")));
    }
    EXPECT_FALSE(otherWonBefore.empty());
    std::printf("%d calls; the other start won when this one stood before calls %s\n", steps, otherWonBefore.c_str());
}

INSTANTIATE_TEST_SUITE_P(LeftLocksAndOtherStarts, StoppedTakeover,
                         ::testing::Combine(::testing::ValuesIn(LeftLock::kinds),
                                            ::testing::Values(Other::ours, Other::qt)),
                         rowName);

// Qt's own takeover, as older versions run it first, stopped before each of
// its file calls while this app's start runs to its end.
class StoppedQtTakeover : public ::testing::TestWithParam<LeftLock::Kind> {};

TEST_P(StoppedQtTakeover, LeavesOneHolderWhereverItStops)
{
    const LeftLock::Kind kind = GetParam();
    int steps = 0;
    std::string thisWonBefore;
    // The loop has no bound: it ends once Qt's probe reports an outcome without stopping, that is
    // once step is past its last file call, so steps ends as the number of calls it stopped
    // before.
    for (int step = 0;; ++step) {
        QTemporaryDir folder;
        QTemporaryDir control;
        const QString path = folder.filePath(QStringLiteral("library.lock"));
        const QString mark = control.filePath(QStringLiteral("stopped"));
        LeftLock::leave(path, kind);
        // The preload gets the folder to watch, the call index to stop before, a mark file that
        // appears once it has stopped and names the call, and a go file whose creation lets it go
        // on.
        QProcessEnvironment stopped = QProcessEnvironment::systemEnvironment();
        stopped.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STOP_BEFORE_FILE_CALL));
        stopped.insert(QStringLiteral("NIMBREL_TEST_STOP_FOLDER"), folder.path());
        stopped.insert(QStringLiteral("NIMBREL_TEST_STOP_AT"), QString::number(step));
        stopped.insert(QStringLiteral("NIMBREL_TEST_STOP_MARK"), mark);
        stopped.insert(QStringLiteral("NIMBREL_TEST_STOP_GO"), control.filePath(QStringLiteral("go")));
        LockProbeProcess qt(LockProbeProcess::qt(path), stopped);
        LockProbeProcess::Outcome qtTold = LockProbeProcess::Outcome::none;
        const QDeadlineTimer deadline(20000);
        // Polls in 2 ms slices until the mark appears, Qt's probe reports an outcome, or 20 s
        // pass; outcomeWithin gives none when no line comes in time.
        while (!QFile::exists(mark) && qtTold == LockProbeProcess::Outcome::none && !deadline.hasExpired())
            qtTold = qt.outcomeWithin(2);
        if (qtTold != LockProbeProcess::Outcome::none) {
            // Its takeover has fewer calls than this; its release goes on.
            TestFiles::writeFile(control.filePath(QStringLiteral("go")), {});
            break;
        }
        ASSERT_TRUE(QFile::exists(mark)) << qt.errors().toStdString();
        steps = step + 1;
        const std::string stoppedAt = TestFiles::readFile(mark).toStdString();
        SCOPED_TRACE("Qt's stopped before call " + std::to_string(step) + ": " + stoppedAt);

        // This app's start waits only 100 ms for a takeover, since Qt's stands still until the go
        // file is written.
        LockProbeProcess ours(LockProbeProcess::ours(path, 100));
        const LockProbeProcess::Outcome oursTold = ours.outcome();
        if (oursTold == LockProbeProcess::Outcome::held) {
            SCOPED_TRACE("while Qt's stands still");
            expectHeldBy(path, ours.pid());
            thisWonBefore += std::to_string(step) + ' ';
        }
        TestFiles::writeFile(control.filePath(QStringLiteral("go")), {});
        qtTold = qt.outcome();
        ASSERT_NE(qtTold, LockProbeProcess::Outcome::none) << qt.errors().toStdString();

        const bool oursHolds = oursTold == LockProbeProcess::Outcome::held;
        const bool qtHolds = qtTold == LockProbeProcess::Outcome::held;
        EXPECT_NE(oursHolds, qtHolds) << "holders: this app's start " << oursHolds << ", Qt's " << qtHolds;
        expectHeldBy(path, oursHolds ? ours.pid() : qt.pid());
        // Both probes must answer release, the one that lost as well as the holder.
        EXPECT_TRUE(ours.release());
        EXPECT_TRUE(qt.release());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rmlock")));
    }
    EXPECT_GT(steps, 0);
    std::printf("%d calls; this app's start won when Qt's stood before calls %s\n", steps, thisWonBefore.c_str());
}

std::string kindName(const ::testing::TestParamInfo<LeftLock::Kind>& row)
{
    return LeftLock::word(row.param);
}

INSTANTIATE_TEST_SUITE_P(LeftLocks, StoppedQtTakeover, ::testing::ValuesIn(LeftLock::kinds), kindName);

TEST(ProcessLockWays, ALeftLockIsTakenOverWhateverTheFileSystemOffers)
{
    const auto endsWith = [](const QByteArray& path, const char* end) { return path.endsWith(end); };
    // Each case makes some calls fail with an errno, as a file system lacking that feature would;
    // an empty function fails nothing, and each case must still take the left lock over and clean
    // up fully on release.
    const struct {
        const char* name;
        std::function<int(Call, const QByteArray&)> fail;
    } cases[] = {
        {"unnamed files and links", {}},
        {"no unnamed files", [](Call call, const QByteArray&) { return call == Call::openUnnamed ? EOPNOTSUPP : 0; }},
        {"no links (or no /proc)", [](Call call, const QByteArray&) { return call == Call::link ? EPERM : 0; }},
        {"no room for the takeover's guard, not even empty",
         [&](Call call, const QByteArray& path) {
             // Only the guard's creation fails: openUnnamed or createNew on a path ending in
             // .rmlock gets ENOSPC, while the same calls on library.lock go through.
             return (call == Call::openUnnamed || call == Call::createNew) && endsWith(path, ".rmlock") ? ENOSPC : 0;
         }},
    };
    for (const auto& c : cases) {
        for (const LeftLock::Kind kind : LeftLock::kinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + LeftLock::name(kind));
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("library.lock"));
            LeftLock::leave(path, kind);
            WatchedCalls calls;
            calls.onCall = c.fail;
            ProcessLock lock(path, calls);
            ASSERT_EQ(lock.acquire(), Outcome::held);
            EXPECT_TRUE(lock.tookOver());
            expectHeldBy(path, QCoreApplication::applicationPid());
            lock.release();
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rmlock")));
        }
    }
}

TEST(ProcessLockWays, ReleaseRemovesOnlyItsOwnFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("library.lock"));
    ProcessLock lock(path);
    ASSERT_EQ(lock.acquire(), Outcome::held);
    // Its file removed by hand, and another start's made under the name.
    ASSERT_TRUE(QFile::remove(path));
    // Waits 0 ms for a takeover; with the file removed, this probe must hold under the same name.
    LockProbeProcess other(LockProbeProcess::ours(path, 0));
    ASSERT_EQ(other.outcome(), LockProbeProcess::Outcome::held);

    // Release must leave the other's file in place, since the file under its name is no longer its
    // own.
    lock.release();
    expectHeldBy(path, other.pid());
    EXPECT_TRUE(other.release());
}

TEST(ProcessLockWays, ATakeoversGuardIsWaitedForWhileItsHolderLivesAndTakenOverOnceItIsLeft)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("library.lock"));
    const QString guard = path + QStringLiteral(".rmlock");
    LeftLock::leave(path, LeftLock::Kind::deadProcess);
    // A live probe holds a lock on the guard's path, as a takeover in progress would.
    auto remover = std::make_unique<LockProbeProcess>(LockProbeProcess::ours(guard, 0));
    ASSERT_EQ(remover->outcome(), LockProbeProcess::Outcome::held);
    ProcessLock::Rules briefly;
    // 300 ms caps the wait for that takeover, so the first acquire gives up quickly.
    briefly.waitForTakeover = std::chrono::milliseconds(300);
    {
        ProcessLock lock(path, LockFileCalls::system(), briefly);
        EXPECT_EQ(lock.acquire(), Outcome::inUse);
        // The left lock must still be there, its holder gone: nothing was removed while another
        // held the guard.
        EXPECT_EQ(LockHolder::read(path).state(), LockHolder::State::gone) << "removed under another's guard";
    }

    // Its holder killed in the middle of its takeover: the guard is left too.
    remover.reset();
    // After the probe has ended, a dead process's lock is left at the guard's path too.
    LeftLock::leave(guard, LeftLock::Kind::deadProcess);
    ProcessLock lock(path, LockFileCalls::system(), briefly);
    ASSERT_EQ(lock.acquire(), Outcome::held);
    expectHeldBy(path, QCoreApplication::applicationPid());
    // Only library.lock remains: the left guard was taken over and removed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("library.lock")});
}

// A process that holds a write lock on the file's records, as QLockFile's
// maker does from before it writes its name, until it is killed.
pid_t holdRecordsOf(const QString& path)
{
    // The pipe lets the parent wait until the child reports whether it got the lock: 'y' on
    // success, 'n' otherwise.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const QByteArray name = QFile::encodeName(path);
    // If fork fails, nothing keeps the pipe's write end once the parent closes it, so the read
    // sees end of file, said stays 'n' and -1 is returned.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR);
        // Zeroed l_start and l_len lock the whole file, however long it grows; the lock is the
        // child process's and lasts until it exits.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const char said = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        for (;;)
            ::pause();
    }
    char said = 'n';
    ::close(ready[1]);
    (void)!::read(ready[0], &said, 1);
    ::close(ready[0]);
    return said == 'y' ? child : -1;
}

TEST(ProcessLockWays, ALockThatNamesNobodyIsALiveProcesssWhileItLocksIt)
{
    for (const LeftLock::Kind kind : {LeftLock::Kind::namesNobody, LeftLock::Kind::datedAhead}) {
        SCOPED_TRACE(LeftLock::name(kind));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("library.lock"));
        LeftLock::leave(path, kind);
        const pid_t maker = holdRecordsOf(path);
        ASSERT_GT(maker, 0);
        ProcessLock lock(path);
        // With the maker's write lock in place, acquire must report the lock in use by a live
        // holder whose pid is the maker's.
        EXPECT_EQ(lock.acquire(), Outcome::inUse);
        EXPECT_EQ(lock.holder().state(), LockHolder::State::alive);
        EXPECT_EQ(lock.holder().pid(), maker);
        ::kill(maker, SIGKILL);
        ::waitpid(maker, nullptr, 0);

        // Its maker gone, it is left.
        EXPECT_EQ(lock.acquire(), Outcome::held);
        // The second acquire on the same object must take the file over now that the maker is
        // killed and reaped.
        EXPECT_TRUE(lock.tookOver());
    }
}

} // namespace
