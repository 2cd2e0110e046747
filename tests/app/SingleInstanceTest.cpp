// One running instance per user, checked with real processes: the guard's
// probe program and the app itself.

#include "support/NamedProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Gives each test its own runtime folder, passed to every child as XDG_RUNTIME_DIR, so the lock
// and socket the guard makes there stay apart from the user's and from other tests. The fixture
// owns every child it starts.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // Owner-only access (0700), as the XDG rules ask of a user's runtime folder.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        // Kills each child still running, so none outlives its test and holds a lock in a later
        // one. Each wait is bounded at 5 s.
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcess& startProbe(const QStringList& extraArguments = {})
    {
        return startProbeIn(m_runtime.path(), extraArguments);
    }

    QProcess& startProbeIn(const QString& folder, const QStringList& extraArguments = {})
    {
        // The probe's first argument is the folder it guards. Extra arguments follow it, such as
        // the milliseconds the probe stays busy after its event loop ends.
        return start(QStringLiteral(SINGLE_INSTANCE_PROBE), QStringList{folder} + extraArguments);
    }

    // An empty `runtime` means the fixture's folder. `extraEnvironment` is inserted after the
    // defaults, so it can add or replace variables such as LD_PRELOAD.
    QProcess& start(const QString& program, const QStringList& arguments, const QString& runtime = {},
                    const QList<std::pair<QString, QString>>& extraEnvironment = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? m_runtime.path() : runtime);
        // Lets the real app start with no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [name, value] : extraEnvironment)
            environment.insert(name, value);
        process->setProcessEnvironment(environment);
        // Merges stderr into stdout, so the app's "[App] ..." log lines come through readAll
        // together with the probe's printed words.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
        // Each QProcess sits behind a unique_ptr, so the returned reference stays valid as the
        // vector grows.
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Collects the process's output until it holds `text`.
    bool waitForOutput(QProcess& process, const QByteArray& text, int timeoutMs = 10000)
    {
        // Output is kept per process across calls, so later waits and direct m_output lookups see
        // everything read so far. Because readAll consumes it, that text no longer shows up in a
        // later readAll on the same process.
        QByteArray& seen = m_output[&process];
        return TestEnvironment::waitUntil(
            [&] {
                seen += process.readAll();
                return seen.contains(text);
            },
            timeoutMs);
    }

    // A runtime folder inside the test's whose socket path is longer than a
    // local socket's address can hold.
    QString longRuntimeFolder() const
    {
        // The folder name is 110 'r's. Adding "/nimbrel.socket" gives a socket path past the 108
        // bytes that sun_path holds on Linux, so no one can listen there.
        const QString folder = m_runtime.filePath(QString(110, QLatin1Char('r')));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

    // The instance lock in `folder`, as a live `process` would have made it.
    static void writeLockOf(const QString& folder, const NamedProcess& process)
    {
        // Writes one field per line: pid, name, host name, machine id and boot id. The `holder`
        // process is what keeps the pid alive.
        TestFiles::writeFile(QDir(folder).filePath(QStringLiteral("nimbrel.lock")),
                             QByteArray::number(process.pid()) + "\nnimbrel\n" + QSysInfo::machineHostName().toUtf8()
                                 + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n');
    }

    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::map<QProcess*, QByteArray> m_output;
};

TEST_F(SingleInstance, SecondStartBringsTheFirstForwardAndExits)
{
    QProcess& first = startProbe();
    ASSERT_TRUE(waitForOutput(first, "primary"));

    // Even with --minimized, a second start only hands over. The first is asked to show and keeps
    // running.
    QProcess& second = startProbe({QStringLiteral("--minimized")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("notified"));
    EXPECT_TRUE(waitForOutput(first, "show"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, TwoStartsAtOnceLeaveOneInstance)
{
    QProcess& a = startProbe();
    QProcess& b = startProbe();
    QProcess* exited = nullptr;
    // Waits for whichever of the two racing probes exits first. If both have ended by one check,
    // `exited` is b.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            if (a.state() == QProcess::NotRunning)
                exited = &a;
            if (b.state() == QProcess::NotRunning)
                exited = &b;
            return exited != nullptr;
        },
        10000));
    QProcess& running = exited == &a ? b : a;
    // The one that ended must have been handed over (exit 0), and the other must have received its
    // show request.
    EXPECT_EQ(exited->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(running, "show"));
}

TEST_F(SingleInstance, WhatADeadInstanceLeftIsTakenOver)
{
    QProcess& crashed = startProbe();
    ASSERT_TRUE(waitForOutput(crashed, "primary"));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(QDir(m_runtime.path()).filePath(QStringLiteral("nimbrel.socket"))));

    QProcess& next = startProbe();
    EXPECT_TRUE(waitForOutput(next, "primary"));
    QProcess& later = startProbe();
    ASSERT_TRUE(later.waitForFinished(10000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(waitForOutput(next, "show"));
}

TEST_F(SingleInstance, ASecondStartWaitsWhileTheFirstQuitsAndThenRuns)
{
    // Once asked to quit, the first takes 1.5 s to end, as an app whose last
    // save is still being written.
    QProcess& first = startProbe({QStringLiteral("1500")});
    ASSERT_TRUE(waitForOutput(first, "primary"));
    // SIGTERM makes the probe stop answering and print "quitting". It then stays busy for 1.5 s
    // while still holding the lock.
    first.terminate();
    ASSERT_TRUE(waitForOutput(first, "quitting"));

    QProcess& second = startProbe();
    ASSERT_TRUE(waitForOutput(second, "[App] Waiting for the running Nimbrel to finish saving..."));
    // While it waits, the second neither becomes primary nor gets its request taken by the
    // quitting first.
    EXPECT_FALSE(m_output[&second].contains("primary"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(m_output[&first].contains("show")) << "a quitting instance takes no request";

    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(waitForOutput(second, "primary"));
    EXPECT_TRUE(m_output[&second].contains("[App] The running Nimbrel has finished; starting."));
    // Now the one instance: a later start is handed over to it.
    QProcess& third = startProbe();
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_TRUE(third.readAll().contains("notified"));
    EXPECT_TRUE(waitForOutput(second, "show"));
}

TEST_F(SingleInstance, AStartDuringASlowLetGoOfTheInstanceWaitsForItAndThenRuns)
{
    // Letting go of its lock takes the first longer than a start tries to
    // reach an instance that does not answer.
    const QString letGoBegun = m_runtime.filePath(QStringLiteral("let-go-begun"));
    // The preload delays removal of any path ending in "/nimbrel.lock" by 6.5 s, and creates
    // `letGoBegun` as that removal begins. The second start therefore meets an instance that no
    // longer answers but is still letting go.
    QProcess& first = start(QStringLiteral(SINGLE_INSTANCE_PROBE), {m_runtime.path()}, {},
                            {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_UNLINK)},
                             {QStringLiteral("NIMBREL_TEST_SLOW_UNLINK_NAME"), QStringLiteral("/nimbrel.lock")},
                             {QStringLiteral("NIMBREL_TEST_SLOW_UNLINK_MS"), QStringLiteral("6500")},
                             {QStringLiteral("NIMBREL_TEST_SLOW_UNLINK_MARK"), letGoBegun}});
    ASSERT_TRUE(waitForOutput(first, "primary"));
    first.terminate();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(letGoBegun); }, 10000));

    QProcess& second = startProbe();
    // A 20 s limit, because the wait outlasts the 6.5 s delay.
    ASSERT_TRUE(waitForOutput(second, "primary", 20000)) << m_output[&second].toStdString();
    EXPECT_TRUE(m_output[&second].contains("[App] The running Nimbrel has finished; starting."))
        << m_output[&second].toStdString();
    // The first may already have ended by this point, so it is only waited for if still running.
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    // The one instance now, reachable under the socket's name.
    QProcess& third = startProbe();
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_TRUE(third.readAll().contains("notified"));
    EXPECT_TRUE(waitForOutput(second, "show"));
}

TEST_F(SingleInstance, AStartThatKeepsWaitingForAKilledInstanceSaysHowItEnded)
{
    // 60 s of busy time keeps the first quitting until the test kills it with SIGKILL. The second
    // must then say the instance ended before it finished, never that it "has finished".
    QProcess& first = startProbe({QStringLiteral("60000")});
    ASSERT_TRUE(waitForOutput(first, "primary"));
    first.terminate();
    ASSERT_TRUE(waitForOutput(first, "quitting"));
    QProcess& second = startProbe();
    ASSERT_TRUE(waitForOutput(second, "[App] Waiting for the running Nimbrel to finish saving..."));

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(waitForOutput(second, "primary"));
    EXPECT_TRUE(m_output[&second].contains("[App] The running Nimbrel ended before it had finished; starting."))
        << m_output[&second].toStdString();
    EXPECT_FALSE(m_output[&second].contains("has finished"));
}

// An instance that holds the lock and cannot be reached, and does not say it
// quits, is not waited for without end.
TEST_F(SingleInstance, AStartThatCannotReachTheRunningInstanceEndsWithAnError)
{
    // Four ways for the lock to be held by something the second start cannot reach.
    enum class Holder { probeOnALongPath, probeWithoutItsSocket, silentProcess, listenerThatNeverAnswers };
    const struct {
        const char* name;
        Holder holder;
    } cases[] = {
        {"the socket path is too long to listen on", Holder::probeOnALongPath},
        {"the socket file was removed", Holder::probeWithoutItsSocket},
        {"a live process named nimbrel that does not listen", Holder::silentProcess},
        {"a live process named nimbrel whose socket never answers", Holder::listenerThatNeverAnswers},
    };
    QTemporaryDir programs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subfolder of the runtime folder, so a lock or socket left by one
        // case does not reach the next.
        QTemporaryDir ownFolder(m_runtime.filePath(QStringLiteral("XXXXXX")));
        QString folder = ownFolder.path();
        QProcess* first = nullptr;
        std::unique_ptr<NamedProcess> holder;
        // Listens but never takes or answers a connection: no handler reads from it.
        QLocalServer deafServer;
        switch (c.holder) {
        case Holder::probeOnALongPath:
            folder = longRuntimeFolder();
            first = &startProbeIn(folder);
            ASSERT_TRUE(waitForOutput(*first, "primary"));
            // A probe that cannot listen logs that later starts cannot reach it.
            EXPECT_TRUE(m_output[first].contains("later starts cannot reach this one"));
            break;
        case Holder::probeWithoutItsSocket:
            first = &startProbeIn(folder);
            ASSERT_TRUE(waitForOutput(*first, "primary"));
            // Removes the socket file while the probe still holds the lock.
            ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("nimbrel.socket"))));
            break;
        case Holder::silentProcess:
        case Holder::listenerThatNeverAnswers:
            // A live process whose pid goes into a lock written by the test, with no probe behind
            // it.
            holder = std::make_unique<NamedProcess>(programs, QStringLiteral("nimbrel"));
            writeLockOf(folder, *holder);
            if (c.holder == Holder::listenerThatNeverAnswers) {
                ASSERT_TRUE(deafServer.listen(QDir(folder).filePath(QStringLiteral("nimbrel.socket"))));
            }
            break;
        }

        QProcess& second = startProbeIn(folder);
        // Bounded at 30 s. The start must end with "unreachable" and exit 1, and must not print
        // the waiting message, since no holder said it was quitting.
        const bool ended = second.waitForFinished(30000);
        EXPECT_TRUE(ended) << "the second start waits without end";
        const QByteArray said = second.readAll();
        EXPECT_TRUE(said.contains("unreachable")) << said.toStdString();
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_FALSE(said.contains("Waiting for the running Nimbrel")) << "it was not quitting";
        // A holding probe must survive the failed start. It is killed here before the next case.
        if (first) {
            EXPECT_EQ(first->state(), QProcess::Running);
            first->kill();
            first->waitForFinished(5000);
        }
        // The long folder lies outside `ownFolder`, so it is removed by hand.
        if (c.holder == Holder::probeOnALongPath)
            QDir(folder).removeRecursively();
    }
}

TEST_F(SingleInstance, TheAppThatCannotBeReachedIsToldAndALaterStartEnds)
{
    const QString runtime = longRuntimeFolder();
    // The real app on the long path: it must log that later starts cannot reach it, the second
    // must exit normally with code 1 and the message, and the first must still quit with 0 on
    // SIGTERM.
    QProcess& first = start(QStringLiteral(NIMBREL_EXECUTABLE), {QStringLiteral("--minimized")}, runtime);
    ASSERT_TRUE(waitForOutput(first, "[App] later starts cannot reach this one"));

    QProcess& second = start(QStringLiteral(NIMBREL_EXECUTABLE), {QStringLiteral("--minimized")}, runtime);
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start waits without end";
    const QByteArray said = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(said.contains("Nimbrel is already running but does not answer.")) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SingleInstance, TheAppItselfRunsOnceAndQuitsCleanlyWhenAsked)
{
    QProcess& first = start(QStringLiteral(NIMBREL_EXECUTABLE), {QStringLiteral("-minimized")});
    // The socket file appearing shows the first app has claimed the folder and listens.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return QFile::exists(QDir(m_runtime.path()).filePath(QStringLiteral("nimbrel.socket"))); }, 10000));

    QProcess& second = start(QStringLiteral(NIMBREL_EXECUTABLE), {QStringLiteral("--minimized")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForOutput(first, "asked to show the main window"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate(); // SIGTERM, as at logout
    // SIGTERM must give a normal exit with code 0, not a death by signal.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
