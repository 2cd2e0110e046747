// One running app per library, whatever its runtime folder: the lock beside
// the index, alone and between two real processes.

#include "AppUnderTest.h"
#include "LeftLock.h"
#include "app/LibraryLock.h"
#include "app/LockHolder.h"
#include "audio/ToneFiles.h"
#include "support/MountedFolder.h"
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
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using LeftLock::deadPid;
using LeftLock::lockOnThisComputer;

// Sets the modification time, which the lock judges age by; the ASSERT ends only this helper on
// failure.
void setWritten(const QString& path, const QDateTime& written)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(written, QFileDevice::FileModificationTime);
}

TEST(LibraryLockAlone, ASecondLockOnTheFolderIsRefusedAndSaysWhoHoldsIt)
{
    QTemporaryDir folder;
    LibraryLock first(folder.path());
    // acquire on a lock already held reports held again and keeps it.
    ASSERT_EQ(first.acquire(), LibraryLock::Outcome::held);
    EXPECT_EQ(first.acquire(), LibraryLock::Outcome::held); // asking again changes nothing

    // A second LibraryLock on the same folder, in this same process, is refused. Its explanation
    // names the folder and this process's pid as the holder.
    LibraryLock second(folder.path());
    EXPECT_EQ(second.acquire(), LibraryLock::Outcome::inUse);
    EXPECT_TRUE(second.explanation().startsWith(QStringLiteral("Nimbrel cannot start: its library in ")));
    EXPECT_TRUE(second.explanation().contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())));
}

TEST(LibraryLockAlone, ALeftLockFileIsJudgedByWhatItSays)
{
    // Each row: what the left file holds, its modification time, the expected outcome and a phrase
    // the explanation must contain. An empty phrase matches any text.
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
        {"cut short, dated by a clock ahead of ours", {}, now.addSecs(3600), LibraryLock::Outcome::held, ""},
        {"a process gone from this computer", deadPid + "\nnimbrel\n" + QSysInfo::machineHostName().toUtf8() + "\n",
         now.addSecs(-60), LibraryLock::Outcome::held, ""},
        {"a process gone, dated by a clock ahead of ours", lockOnThisComputer(deadPid), now.addSecs(3600),
         LibraryLock::Outcome::held, ""},
        {"this process's id, given again to another program",
         lockOnThisComputer(QByteArray::number(QCoreApplication::applicationPid()), "some-other-program"),
         now.addSecs(-60), LibraryLock::Outcome::held, ""},
        {"this process's id in an earlier boot",
         QByteArray::number(QCoreApplication::applicationPid()) + '\n'
             + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n\n\nan-earlier-boot\n",
         now.addSecs(-60), LibraryLock::Outcome::held, ""},
        {"a process on another computer", "4242\nnimbrel\nelsewhere.example\n", now.addSecs(-3600),
         LibraryLock::Outcome::inUse, "(process 4242 on elsewhere.example; if it no longer runs, remove "},
    };
    for (const auto& c : cases) {
        // A fresh folder per row, so no row sees another's lock.
        QTemporaryDir folder;
        const QString path = folder.filePath(LibraryLock::fileName);
        TestFiles::writeFile(path, c.contents);
        setWritten(path, c.written);
        LibraryLock lock(folder.path());
        EXPECT_EQ(lock.acquire(), c.outcome) << c.name;
        EXPECT_TRUE(lock.explanation().contains(QString::fromUtf8(c.told))) << c.name << ": "
                                                                            << lock.explanation().toStdString();
        if (c.outcome == LibraryLock::Outcome::held) {
            // After a takeover the file names this process.
            EXPECT_EQ(LockHolder::read(path).pid(), QCoreApplication::applicationPid()) << c.name;
        }
    }
}

// A lock left by a process that is gone, where QLockFile cannot take it over
// itself: it first makes a second file, which the disk refuses.
enum class Disk { full, readOnly, readOnlyFolder };

// One row: the name used as the test's suffix, what is wrong with the disk, and the outcome
// acquire must give.
struct HostileDisk {
    const char* name;
    Disk disk;
    LibraryLock::Outcome outcome;
};

class LeftLockOnAHostileDisk : public ::testing::TestWithParam<HostileDisk> {};

TEST_P(LeftLockOnAHostileDisk, IsTakenOverOrTheAppRunsWithoutOne)
{
    const HostileDisk& c = GetParam();
    QTemporaryDir home;
    std::unique_ptr<MountedFolder> disk;
    QString folder = home.filePath(QStringLiteral("Nimbrel"));
    // Full and read-only disks need an ext4 filesystem mounted for the test; where none can be
    // mounted, the test is skipped. The read-only folder case uses a plain temporary folder.
    if (c.disk != Disk::readOnlyFolder) {
        disk = std::make_unique<MountedFolder>(MountedFolder::Kind::ext4, 512);
        if (!disk->isMounted())
            GTEST_SKIP() << "no disk of its own can be mounted here: " << disk->problem().toStdString();
        folder = disk->filePath(QStringLiteral("Nimbrel"));
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(LibraryLock::fileName);
    // The dead process's lock is written while the disk still takes writes.
    TestFiles::writeFile(path, lockOnThisComputer(deadPid));
    std::unique_ptr<WithoutFilePrivileges> asUser;
    switch (c.disk) {
    case Disk::full:
        ASSERT_TRUE(disk->fill());
        break;
    case Disk::readOnly:
        // Remounts the test's filesystem read-only in place.
        ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk->path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                          nullptr),
                  0);
        break;
    case Disk::readOnlyFolder:
        // The folder loses its write permission. WithoutFilePrivileges lets that permission hold
        // also when the tests run as root.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        asUser = std::make_unique<WithoutFilePrivileges>();
        break;
    }

    LibraryLock lock(folder);
    // A full disk still lets the lock be taken over; a read-only disk or folder leaves it
    // unavailable. In no case does the explanation name the dead process as a holder.
    EXPECT_EQ(lock.acquire(), c.outcome);
    EXPECT_FALSE(lock.explanation().contains(QString::fromLatin1(deadPid))) << lock.explanation().toStdString();
    if (c.outcome == LibraryLock::Outcome::held) {
        EXPECT_EQ(LockHolder::read(path).pid(), QCoreApplication::applicationPid());
    } else {
        EXPECT_TRUE(lock.explanation().startsWith(QStringLiteral("The library lock cannot be made in ")));
    }
    // Release first, then drop the privilege limit, then give back write permission so that the
    // temporary folder can be deleted.
    lock.release();
    asUser.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The lambda turns each row's name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Disks, LeftLockOnAHostileDisk,
                         ::testing::Values(HostileDisk{"Full", Disk::full, LibraryLock::Outcome::held},
                                           HostileDisk{"ReadOnly", Disk::readOnly, LibraryLock::Outcome::unavailable},
                                           HostileDisk{"ReadOnlyFolder", Disk::readOnlyFolder,
                                                       LibraryLock::Outcome::unavailable}),
                         [](const ::testing::TestParamInfo<HostileDisk>& row) { return row.param.name; });

TEST(LibraryLockAlone, ALockThatCannotBeMadeIsToldNotTakenForAnotherApp)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Nimbrel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // With no lock left, a folder that refuses a new file is reported as unavailable, not as held
    // by another app.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        // Scoped, so the privilege limit ends before the folder's permissions are given back.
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
    // The offscreen platform lets the app run without a display; the data folder starts as the
    // app's own.
    void SetUp() override
    {
        ASSERT_TRUE(m_app.isValid());
        m_app.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        useDataHome(m_app.dataDir());
    }

    // The apps keep their data in `folder` from the next start on.
    void useDataHome(const QString& folder)
    {
        m_dataHome = folder;
        // Only processes started after this see the new data home. The Recordings folder is made
        // so that clips can be added before a start.
        m_app.environment().insert(QStringLiteral("XDG_DATA_HOME"), folder);
        QDir().mkpath(recordings());
    }

    QString appFolder() const { return m_dataHome + QStringLiteral("/Nimbrel"); }
    QString recordings() const { return appFolder() + QStringLiteral("/Recordings"); }
    QString index() const { return appFolder() + QStringLiteral("/recordings.json"); }
    QString lock() const { return QDir(appFolder()).filePath(LibraryLock::fileName); }
    QByteArray indexBytes() const { return TestFiles::readFile(index()); }

    void addClip(const QString& clip) { ToneFiles::write(QDir(recordings()).filePath(clip), {{2.0, 440}}); }

    // Starts an app in the session whose runtime folder is `session`; a
    // clip `clip` lies in the recordings folder, unlisted, before it starts.
    QProcess& startSession(const QString& session, const QString& clip)
    {
        if (!clip.isEmpty())
            addClip(clip);
        // Each session gets its own runtime folder, named after the app's with "-" and `session`
        // appended, readable and writable by its owner only.
        const QString runtime = m_app.runtimeDir() + QLatin1Char('-') + session;
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_app.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // "--minimized" makes the app start hidden.
        return m_app.start({QStringLiteral("--minimized")});
    }

    // The app took the unlisted clip into its library and saved it.
    bool savedWith(const QString& clip, int timeoutMs = 20000)
    {
        // Polls the index file until the clip's name appears in it, or until `timeoutMs` runs out.
        return TestEnvironment::waitUntil([&] { return indexBytes().contains(clip.toUtf8()); }, timeoutMs);
    }

    // Starts an app for which the folders' permissions hold also as root.
    QProcess& startWithoutFilePrivileges(QProcess& app)
    {
        QStringList command{QStringLiteral(NIMBREL_EXECUTABLE), QStringLiteral("--minimized")};
        // As root, setpriv removes the capabilities that bypass file permission checks from the
        // bounding set, so a read-only folder stays read-only for the app.
        if (::geteuid() == 0)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                                  QStringLiteral("-dac_override,-dac_read_search,-fowner"), QStringLiteral("--")}
                      + command;
        app.setProcessEnvironment(m_app.environment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        // takeFirst splits the program off from its arguments.
        app.start(command.takeFirst(), command);
        return app;
    }

    // Starts a first app and kills it once it has saved its library.
    void leaveALockBehind()
    {
        QProcess& first = startSession(QStringLiteral("a"), QStringLiteral("First.mp3"));
        ASSERT_TRUE(savedWith(QStringLiteral("First.mp3")));
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(10000));
        ASSERT_EQ(LockHolder::read(lock()).state(), LockHolder::State::gone);
    }

    AppUnderTest m_app;
    QString m_dataHome;
};

TEST_F(TwoSessions, TheSecondAppDoesNotRunASecondLibraryAndUndoesNothing)
{
    // The first app holds the library once it has saved its index.
    QProcess& first = startSession(QStringLiteral("a"), QStringLiteral("First.mp3"));
    ASSERT_TRUE(savedWith(QStringLiteral("First.mp3")));

    QProcess& second = startSession(QStringLiteral("b"), QStringLiteral("Second.mp3"));
    // The second app, in another runtime folder, must exit by itself, normally, with code 1, and
    // name the first app's pid as the holder.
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

    // A normal terminate of the first app saves with exit code 0, and the second clip is still
    // absent.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_FALSE(indexBytes().contains("Second.mp3"));
}

TEST_F(TwoSessions, ALockLeftByAKilledAppIsTakenOver)
{
    ASSERT_NO_FATAL_FAILURE(leaveALockBehind());

    // A new start takes over the killed app's lock, saves the new clip, and keeps the old one.
    QProcess& next = startSession(QStringLiteral("b"), QStringLiteral("Second.mp3"));
    EXPECT_TRUE(savedWith(QStringLiteral("Second.mp3")));
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(TwoSessions, ALibraryFolderThatTakesNoLockIsToldAndTheAppRuns)
{
    const struct {
        const char* name;
        bool lockLeft;
    } cases[] = {{"no lock left", false}, {"a killed app's lock left", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dataHome;
        useDataHome(dataHome.path());
        if (c.lockLeft) {
            ASSERT_NO_FATAL_FAILURE(leaveALockBehind());
        }
        const QString folder = appFolder();
        // The app folder loses its write permission after any lock was left, so no new lock file
        // can be made in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QProcess app;
        startWithoutFilePrivileges(app);
        QByteArray said;
        const bool told = TestEnvironment::waitUntil(
            [&] {
                // Output is merged and read as it comes, so the lock message is found whenever it
                // is printed.
                said += app.readAll();
                return said.contains("[App] The library lock cannot be made in " + folder.toUtf8());
            },
            20000);
        EXPECT_TRUE(told) << said.toStdString();
        // Refused a lock, the app still runs.
        EXPECT_EQ(app.state(), QProcess::Running);
        app.terminate();
        app.waitForFinished(20000);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(TwoSessions, AKilledAppsLockOnAFullDiskIsTakenOverAndTheLibrarySavedOnceThereIsRoom)
{
    // A filesystem of its own, which can be filled, holds the data home.
    MountedFolder disk(MountedFolder::Kind::ext4, 4096);
    if (!disk.isMounted())
        GTEST_SKIP() << "no disk of its own can be mounted here: " << disk.problem().toStdString();
    useDataHome(disk.path());
    ASSERT_NO_FATAL_FAILURE(leaveALockBehind());
    // The clip is added and the disk filled after the kill, so the next start takes in a clip it
    // has no room to save.
    addClip(QStringLiteral("Second.mp3"));
    ASSERT_TRUE(disk.fill());

    QProcess& next = startSession(QStringLiteral("b"), {});
    // Waits until the new app has either ended or put its own pid in the lock.
    const bool taken = TestEnvironment::waitUntil(
        [&] {
            return next.state() == QProcess::NotRunning
                || (next.processId() != 0 && LockHolder::read(lock()).pid() == next.processId());
        },
        20000);
    // Declared before the asserts, so that output read while waiting is kept for the last message.
    QByteArray said;
    ASSERT_TRUE(taken);
    ASSERT_EQ(next.state(), QProcess::Running) << next.readAll().toStdString();
    // It loaded the library and took the clip in, which it cannot save yet.
    const bool loaded = TestEnvironment::waitUntil(
        [&] { return (said += next.readAll()).contains("could not save the library index"); }, 20000);
    ASSERT_TRUE(loaded) << said.toStdString();

    // Room again: the quit writes what the start took in.
    for (const QString& name : QDir(disk.path()).entryList({QStringLiteral(".fill*")}, QDir::Files | QDir::Hidden))
        QFile::remove(disk.filePath(name));
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(20000));
    // The quit saves both clips and removes the lock file.
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(indexBytes().contains("First.mp3"));
    EXPECT_TRUE(indexBytes().contains("Second.mp3")) << (said + next.readAll()).toStdString();
    EXPECT_FALSE(QFile::exists(lock()));
}

} // namespace
