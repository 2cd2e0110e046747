/*
 * Tests the relaunch script that UpdateInstaller hands to /bin/sh. Each test builds fake bundles
 * in a temporary folder, each holding a tiny sh program, then starts the script the way the app
 * does. A short-lived sleep process plays the running app, so each run can also check that the
 * script waited for that process to end. Afterwards each test reads back several results: which
 * program ran (through the marker file), what the installed bundle now holds, the InstallFailed
 * report in the state folder, and whether any side copies or Launching marker remain. Some cases
 * mount a tmpfs to simulate a full, read-only or busy disk, and skip when mounting is not
 * permitted.
 */
#include "services/updates/UpdateInstaller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include "support/TestFiles.h"

namespace {

// Two bundles in a temporary folder and the relaunch script run over them the
// way the app starts it, with a short-lived process standing in for the app.
class RelaunchScriptTest : public ::testing::Test {
protected:
    // runs gives a program that records its name and clears both Launching markers; fails gives
    // one that exits with status 1 at once.
    enum class Start { runs, fails };

    // Every path lives under the per-test QTemporaryDir, so each test starts with no marker and
    // with empty state folders.
    void SetUp() override
    {
        marker = QDir(dir.path()).filePath(QStringLiteral("started"));
        state = QDir(dir.path()).filePath(QStringLiteral("state"));
        // The second state folder lets a concurrent script report to a different place than the
        // first, as two accounts would.
        otherState = QDir(dir.path()).filePath(QStringLiteral("other-state"));
        QDir().mkpath(state);
        QDir().mkpath(otherState);
    }

    // A bundle whose program writes `name` to the marker and, as a running
    // app does, removes the installer's launch marker; or one that ends at once.
    void makeBundle(const QString& bundle, const QByteArray& name, Start start = Start::runs, qint64 padding = 0)
    {
        QDir().mkpath(bundle + QStringLiteral("/bin"));
        const QString executable = bundle + QStringLiteral("/bin/nimbrel");
        // The script text embeds the marker and both state paths inside single quotes, so these
        // temporary paths must not contain a single quote. Both Launching files are removed
        // because the program cannot tell which script launched it.
        TestFiles::writeFile(executable, start == Start::fails
                                             ? QByteArray("#!/bin/sh\nexit 1\n")
                                             : "#!/bin/sh\nprintf '%s' '" + name + "' > '" + marker.toUtf8()
                                                   + "'\nrm -f '" + state.toUtf8() + "/Launching' '" + otherState.toUtf8()
                                                   + "/Launching'\n");
        // Adds the owner execute bit; the not-executable case later strips it again to make the
        // staged program unstartable.
        QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner);
        // The payload pads a bundle beyond a small disk's size, for example 4 MB against the 1 MB
        // tmpfs in the copy test.
        if (padding > 0)
            TestFiles::writeFile(bundle + QStringLiteral("/payload"), QByteArray(padding, 'x'));
    }

    // The script as the app starts it, for the app whose process is `app`.
    static void startScript(QProcess& script, const QProcess& app, const QString& installed, const QString& staged,
                            const QString& stateFolder)
    {
        // With sh -c, the first argument after the script text becomes $0, so "--" fills that
        // slot. The script then sees $1 installed, $2 staged, $3 the app's process id, $4 the
        // state folder and $5 the installed bundle's identity. The identity is taken here, before
        // the script has changed anything.
        script.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), UpdateInstaller::relaunchScript(),
                                                 QStringLiteral("--"), installed, staged,
                                                 QString::number(app.processId()), stateFolder,
                                                 UpdateInstaller::bundleIdentity(installed)});
    }

    void runScript(const QString& installed, const QString& staged)
    {
        // Without this, a name left by an earlier run could pass for a fresh start.
        QFile::remove(marker);
        QProcess app; // stands in for the running app, which the script waits for
        // The sleep lives about 300 ms; the script must wait for its process id to end before it
        // swaps anything.
        app.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        ASSERT_TRUE(app.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        QProcess script;
        startScript(script, app, installed, staged, state);
        // The 20 second bound keeps a hung script from stalling the suite.
        ASSERT_TRUE(script.waitForFinished(20000));
        // The clock starts only after sleep is already running, so 250 rather than 300 ms leaves
        // slack for the time already spent.
        EXPECT_GE(clock.elapsed(), 250) << "the script did not wait for the app to end";
        app.waitForFinished();
    }

    QString started() const { return QString::fromUtf8(TestFiles::readFile(marker)); }
    // Defaults to the primary state folder; an empty result stands for no failure report, as the
    // successful swap expects.
    QString report(const QString& folder = {}) const
    {
        return QString::fromUtf8(TestFiles::readFile((folder.isEmpty() ? state : folder) + QStringLiteral("/InstallFailed")));
    }
    QByteArray installedProgram(const QString& bundle) const
    {
        return TestFiles::readFile(bundle + QStringLiteral("/bin/nimbrel"));
    }

    // Whatever the outcome: no copies beside the bundle, no launch marker.
    void expectNothingLeftOver(const QString& folder) const
    {
        // Matches the script's side copies, named after the bundle with .new., .old. or .failed.
        // and a suffix; Hidden also catches dot-names. Only the primary state folder's Launching
        // marker is checked.
        EXPECT_TRUE(QDir(folder)
                        .entryList({QStringLiteral("*.new.*"), QStringLiteral("*.old.*"), QStringLiteral("*.failed.*")},
                                   QDir::AllEntries | QDir::Hidden)
                        .isEmpty());
        EXPECT_FALSE(QFile::exists(state + QStringLiteral("/Launching")));
    }

    // Removes its whole tree when the fixture is destroyed, including any bundles a test leaves
    // behind.
    QTemporaryDir dir;
    QString marker;
    QString state;
    QString otherState; // a second account's, installing the same bundle
};

TEST_F(RelaunchScriptTest, SwapsTheBundlesAndStartsTheNewOne)
{
    // Staging sits outside apps, so a listing of apps shows only what the script itself leaves
    // there.
    const QString apps = QDir(dir.path()).filePath(QStringLiteral("apps"));
    const QString installed = apps + QStringLiteral("/Nimbrel.app");
    const QString staged = QDir(dir.path()).filePath(QStringLiteral("Staging/Nimbrel.app"));
    makeBundle(installed, "old");
    makeBundle(staged, "new");
    runScript(installed, staged);
    EXPECT_EQ(started(), QStringLiteral("new"));
    // The installed bundle's own program now says new, so the bundle was replaced rather than the
    // staged copy merely launched.
    EXPECT_TRUE(installedProgram(installed).contains("'new'"));
    EXPECT_EQ(report(), QString());
    expectNothingLeftOver(apps);
}

TEST_F(RelaunchScriptTest, ANewBundleThatDoesNotStartIsReplacedByTheOldOne)
{
    const QString apps = QDir(dir.path()).filePath(QStringLiteral("apps"));
    const QString installed = apps + QStringLiteral("/Nimbrel.app");
    const QString staged = QDir(dir.path()).filePath(QStringLiteral("Staging/Nimbrel.app"));
    const struct {
        const char* name;
        std::function<void()> spoil;
        QString reason;
    } cases[] = {
        {"ends at once", [&] { makeBundle(staged, "new", Start::fails); }, QStringLiteral("the new version did not start")},
        {"not executable",
         [&] { QFile::setPermissions(staged + QStringLiteral("/bin/nimbrel"), QFile::ReadOwner | QFile::WriteOwner); },
         QStringLiteral("the copy of the new version has no program to start")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wiping the whole temporary folder also removes the marker and otherState, so only state
        // is recreated for the next case.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(state);
        makeBundle(installed, "old");
        makeBundle(staged, "new");
        // Each spoiler runs after both bundles exist. One rebuilds the staged bundle with a
        // program that exits at once; the other leaves the program only readable and writable.
        c.spoil();
        runScript(installed, staged);
        // The old program ran again and the installed bundle still holds it, so the script rolled
        // back and relaunched the old version.
        EXPECT_EQ(started(), QStringLiteral("old"));
        EXPECT_TRUE(installedProgram(installed).contains("'old'"));
        EXPECT_EQ(report(), c.reason);
        expectNothingLeftOver(apps);
    }
}

TEST_F(RelaunchScriptTest, AFailedCopyKeepsAndRestartsTheOldBundle)
{
    const QString staged = QDir(dir.path()).filePath(QStringLiteral("Staging/Nimbrel.app"));
    // The 4 MB payload makes this staged bundle too large for the 1 MB tmpfs used below.
    makeBundle(staged, "new", Start::runs, 4 * 1024 * 1024);

    // A missing staged bundle, then a disk too small for the new copy, then a
    // bundle folder that cannot be written at all.
    const QString plain = QDir(dir.path()).filePath(QStringLiteral("apps/Nimbrel.app"));
    makeBundle(plain, "old");
    // A staged path that does not exist must fail at the copy step and still relaunch the old
    // bundle.
    runScript(plain, staged + QStringLiteral("-missing"));
    EXPECT_EQ(started(), QStringLiteral("old"));
    EXPECT_TRUE(report().startsWith(QStringLiteral("the new version could not be copied: "))) << report().toStdString();
    expectNothingLeftOver(QDir(dir.path()).filePath(QStringLiteral("apps")));

    const QString small = QDir(dir.path()).filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    // Mounting needs privileges; without them the test skips here, after the missing-bundle check
    // above has already run.
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString installed = small + QStringLiteral("/Nimbrel.app");
    // The old bundle fits the 1 MB disk; the padded new copy does not.
    makeBundle(installed, "old");
    runScript(installed, staged);
    EXPECT_EQ(started(), QStringLiteral("old"));
    EXPECT_TRUE(installedProgram(installed).contains("'old'"));
    EXPECT_TRUE(report().startsWith(QStringLiteral("the new version could not be copied: "))) << report().toStdString();
    expectNothingLeftOver(small);

    // Remounting read-only keeps the old bundle in place to restart, while any write into the
    // folder now fails. It is an ASSERT because the remaining checks depend on it.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(small).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // Removes the previous report, so the one checked next comes from this run only.
    QFile::remove(state + QStringLiteral("/InstallFailed"));
    runScript(installed, staged);
    EXPECT_EQ(started(), QStringLiteral("old"));
    EXPECT_TRUE(report().startsWith(QStringLiteral("the new version could not be copied: "))) << report().toStdString();
    // The report carries the system's own error text after the fixed prefix.
    EXPECT_TRUE(report().contains(QStringLiteral("Read-only file system"))) << report().toStdString();
    ::umount(QFile::encodeName(small).constData());
}

TEST_F(RelaunchScriptTest, TwoInstallsAtOnceLeaveOneWorkingBundle)
{
    // Two accounts run the same shared bundle; each stages an update and
    // presses "Restart" at the same moment.
    const QString apps = QDir(dir.path()).filePath(QStringLiteral("apps"));
    const QString installed = apps + QStringLiteral("/Nimbrel.app");
    // Each account has its own staging folder and its own state folder, but both install into the
    // same bundle.
    const QString stagedA = QDir(dir.path()).filePath(QStringLiteral("StagingA/Nimbrel.app"));
    const QString stagedB = QDir(dir.path()).filePath(QStringLiteral("StagingB/Nimbrel.app"));
    const struct {
        const char* name;
        Start startA;
        Start startB;
    } cases[] = {
        {"neither new version starts", Start::fails, Start::fails},
        {"both new versions start", Start::runs, Start::runs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(apps).removeRecursively();
        QFile::remove(state + QStringLiteral("/InstallFailed"));
        QFile::remove(otherState + QStringLiteral("/InstallFailed"));
        makeBundle(installed, "old");
        makeBundle(stagedA, "a", c.startA);
        makeBundle(stagedB, "b", c.startB);
        QProcess appA;
        QProcess appB;
        appA.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        appB.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        ASSERT_TRUE(appA.waitForStarted() && appB.waitForStarted());
        QProcess scriptA;
        QProcess scriptB;
        // Both scripts are started before either is awaited, so they run at the same time against
        // one installed path.
        startScript(scriptA, appA, installed, stagedA, state);
        startScript(scriptB, appB, installed, stagedB, otherState);
        // The longer bound allows for one script waiting while the other installs.
        ASSERT_TRUE(scriptA.waitForFinished(60000));
        ASSERT_TRUE(scriptB.waitForFinished(60000));
        appA.waitForFinished();
        appB.waitForFinished();

        const QByteArray program = installedProgram(installed);
        expectNothingLeftOver(apps);
        // Both cases set A and B alike, so checking startA alone decides which outcome to expect.
        if (c.startA == Start::fails) {
            // Each rolled back its own attempt; the original stands.
            EXPECT_TRUE(program.contains("'old'")) << program.constData();
            EXPECT_EQ(report(), QStringLiteral("the new version did not start"));
            EXPECT_EQ(report(otherState), QStringLiteral("the new version did not start"));
        } else {
            // The first to take the lock installs; the second finds another
            // bundle than its own in place and leaves it alone.
            const bool aWon = program.contains("'a'");
            EXPECT_TRUE(aWon || program.contains("'b'")) << program.constData();
            EXPECT_EQ(report(aWon ? state : otherState), QString());
            EXPECT_EQ(report(aWon ? otherState : state),
                      QStringLiteral("another install changed the installed version meanwhile"));
        }
    }
}

TEST_F(RelaunchScriptTest, AnOldBundleThatCannotBeRemovedIsNamedForTheNewOne)
{
    const QString apps = QDir(dir.path()).filePath(QStringLiteral("apps"));
    const QString installed = apps + QStringLiteral("/Nimbrel.app");
    const QString staged = QDir(dir.path()).filePath(QStringLiteral("Staging/Nimbrel.app"));
    makeBundle(installed, "old");
    makeBundle(staged, "new");
    // A folder in use inside the old bundle: nothing removes it.
    const QString busy = installed + QStringLiteral("/share");
    QDir().mkpath(busy);
    if (::mount("tmpfs", QFile::encodeName(busy).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    // expectNothingLeftOver is not used here because the kept .old. copy is meant to stay.
    runScript(installed, staged);
    EXPECT_EQ(started(), QStringLiteral("new"));
    EXPECT_TRUE(installedProgram(installed).contains("'new'"));
    // OldBundleKept holds two lines: the path the old bundle was moved to, and the error text from
    // trying to remove it.
    const QStringList note = QString::fromUtf8(TestFiles::readFile(state + QStringLiteral("/OldBundleKept")))
                                 .split(QLatin1Char('\n'));
    ASSERT_EQ(note.size(), 2) << note.join(QLatin1Char('|')).toStdString();
    // The kept copy is named after the installed bundle with .old. and a suffix, as the leftover
    // check's patterns expect.
    EXPECT_TRUE(note[0].startsWith(installed + QStringLiteral(".old."))) << note[0].toStdString();
    // The tmpfs moved with its folder, so the test unmounts it under the kept copy's name.
    EXPECT_TRUE(note[1].contains(QStringLiteral("busy"))) << note[1].toStdString();
    ::umount(QFile::encodeName(note[0] + QStringLiteral("/share")).constData());
}

} // namespace
