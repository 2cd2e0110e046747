// One running app per library, whatever its runtime folder: the lock beside
// the index, alone and between two real processes.

#include "AppUnderTest.h"
#include "app/LibraryLock.h"
#include "audio/ToneFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/WithoutFilePrivileges.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

TEST(LibraryLockAlone, ASecondLockOnTheFolderIsRefusedAndSaysWhoHoldsIt)
{
    QTemporaryDir folder;
    LibraryLock first(folder.path());
    ASSERT_EQ(first.acquire(), LibraryLock::Outcome::held);
    EXPECT_EQ(first.acquire(), LibraryLock::Outcome::held); // asking again changes nothing

    LibraryLock second(folder.path());
    EXPECT_EQ(second.acquire(), LibraryLock::Outcome::inUse);
    EXPECT_TRUE(second.explanation().startsWith(QStringLiteral("Nimbrel cannot start: its library in ")));
    EXPECT_TRUE(second.explanation().contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())));
}

TEST(LibraryLockAlone, ALeftLockFileIsJudgedByWhatItSays)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        QByteArray contents;
        QDateTime written;
        LibraryLock::Outcome outcome;
        const char* told;
    } cases[] = {
        {"cut short long ago", {}, now.addSecs(-60), LibraryLock::Outcome::held, ""},
        {"cut short or being written", {}, now, LibraryLock::Outcome::inUse, "is being opened by another Nimbrel"},
        {"a process gone from this computer", "999999999\nnimbrel\n" + QSysInfo::machineHostName().toUtf8() + "\n",
         now.addSecs(-60), LibraryLock::Outcome::held, ""},
        {"a process on another computer", "4242\nnimbrel\nelsewhere.example\n", now.addSecs(-3600),
         LibraryLock::Outcome::inUse, "(process 4242 on elsewhere.example; if it no longer runs, remove "},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(LibraryLock::fileName);
        TestFiles::writeFile(path, c.contents);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(c.written, QFileDevice::FileModificationTime);
        file.close();
        LibraryLock lock(folder.path());
        EXPECT_EQ(lock.acquire(), c.outcome) << c.name;
        EXPECT_TRUE(lock.explanation().contains(QString::fromUtf8(c.told))) << c.name << ": "
                                                                            << lock.explanation().toStdString();
    }
}

TEST(LibraryLockAlone, ALockThatCannotBeMadeIsToldNotTakenForAnotherApp)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Nimbrel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        const WithoutFilePrivileges asUser;
        LibraryLock lock(folder);
        EXPECT_EQ(lock.acquire(), LibraryLock::Outcome::unavailable);
        EXPECT_TRUE(lock.explanation().startsWith(QStringLiteral("The library lock cannot be made in ")));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Two real apps on one data folder, each with a runtime folder of its own,
// so that the runtime folder's guard cannot see the other.
class TwoSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.isValid());
        m_app.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir().mkpath(recordings());
    }

    QString recordings() const { return m_app.dataDir() + QStringLiteral("/Nimbrel/Recordings"); }
    QString index() const { return m_app.dataDir() + QStringLiteral("/Nimbrel/recordings.json"); }
    QByteArray indexBytes() const { return TestFiles::readFile(index()); }

    // Starts an app in the session whose runtime folder is `session`; a
    // clip `clip` lies in the recordings folder, unlisted, before it starts.
    QProcess& startSession(const QString& session, const QString& clip)
    {
        ToneFiles::write(QDir(recordings()).filePath(clip), {{2.0, 440}});
        const QString runtime = m_app.runtimeDir() + QLatin1Char('-') + session;
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_app.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return m_app.start({QStringLiteral("--minimized")});
    }

    // The app took the unlisted clip into its library and saved it.
    bool savedWith(const QString& clip, int timeoutMs = 20000)
    {
        return TestEnvironment::waitUntil([&] { return indexBytes().contains(clip.toUtf8()); }, timeoutMs);
    }

    AppUnderTest m_app;
};

TEST_F(TwoSessions, TheSecondAppDoesNotRunASecondLibraryAndUndoesNothing)
{
    QProcess& first = startSession(QStringLiteral("a"), QStringLiteral("First.mp3"));
    ASSERT_TRUE(savedWith(QStringLiteral("First.mp3")));

    QProcess& second = startSession(QStringLiteral("b"), QStringLiteral("Second.mp3"));
    ASSERT_TRUE(second.waitForFinished(20000));
    const QByteArray said = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(said.contains("is open in another Nimbrel (process " + QByteArray::number(first.processId())))
        << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // A second library would have taken in the clip and saved its own index.
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_FALSE(indexBytes().contains("Second.mp3"));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_FALSE(indexBytes().contains("Second.mp3"));
}

TEST_F(TwoSessions, ALockLeftByAKilledAppIsTakenOver)
{
    QProcess& first = startSession(QStringLiteral("a"), QStringLiteral("First.mp3"));
    ASSERT_TRUE(savedWith(QStringLiteral("First.mp3")));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(m_app.dataDir() + QStringLiteral("/Nimbrel/") + LibraryLock::fileName));

    QProcess& next = startSession(QStringLiteral("b"), QStringLiteral("Second.mp3"));
    EXPECT_TRUE(savedWith(QStringLiteral("Second.mp3")));
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(TwoSessions, ALibraryFolderThatTakesNoLockIsToldAndTheAppRuns)
{
    const QString folder = m_app.dataDir() + QStringLiteral("/Nimbrel");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // As root the folder's permissions bind only without the capabilities
    // that override them.
    QStringList command{QStringLiteral(NIMBREL_EXECUTABLE), QStringLiteral("--minimized")};
    if (::geteuid() == 0)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                              QStringLiteral("-dac_override,-dac_read_search,-fowner"), QStringLiteral("--")}
                  + command;
    QProcess app;
    app.setProcessEnvironment(m_app.environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(command.takeFirst(), command);
    QByteArray said;
    const bool told = TestEnvironment::waitUntil(
        [&] {
            said += app.readAll();
            return said.contains("[App] The library lock cannot be made in " + folder.toUtf8());
        },
        20000);
    EXPECT_TRUE(told) << said.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    app.terminate();
    app.waitForFinished(20000);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
