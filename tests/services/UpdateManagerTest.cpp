/*
 * Tests UpdateManager end to end against a LoopbackHttpServer on this machine, reached through the
 * NIMBREL_UPDATE_HOST variable. The running app's version is pinned to 1.2.0 build 5 through
 * AppVersion's override. Each test serves a JSON feed and a zip built by ZipFixture, calls
 * checkForUpdates and polls the manager's state, while the fixture records every kind emitted
 * through stateChanged. Limits are shrunk through setLimits so that size, time and disk rules trip
 * quickly, and tmpfs mounts simulate small or read-only disks where permitted. The files an
 * install leaves in the updates folder are written by hand to drive finishLastInstall.
 */
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "models/AppVersion.h"
#include "services/updates/UpdateArchive.h"
#include "services/updates/UpdateManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include "ConnectHook.h"
#include "ZipFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/StdoutCapture.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

using Kind = UpdateState::Kind;
using ZipFixture::Entry;

// The feed path the manager asks the configured host for.
const QString kFeed = QStringLiteral("/nimbrel/app/version.json");
// The archive path that served feeds name as downloadURL.
const QString kArchive = QStringLiteral("/files/update.zip");

class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pinning 1.2.0 build 5 makes a feed of 1.2 or 1.2.0 with build 5 up to date, while build
        // 6 or version 1.3 counts as newer.
        AppVersion::setInfoDictionaryOverride(QVariantMap{{QStringLiteral("version"), QStringLiteral("1.2.0")},
                                                         {QStringLiteral("build"), QStringLiteral("5")}});
        QString base = server.url(QStringLiteral("/")).toString();
        // The root URL ends in a slash; chopping it lets the manager's paths such as
        // /nimbrel/app/version.json follow without a doubled slash.
        base.chop(1);
        qputenv("NIMBREL_UPDATE_HOST", base.toUtf8());
        // Settings live in the temporary folder, so the install id and autoCheckUpdates never leak
        // between tests.
        settings = std::make_unique<Settings>(folder.filePath(QStringLiteral("settings.ini")));
        manager = makeManager();
    }
    void TearDown() override
    {
        // Clears the host and the version override so no later test inherits them.
        qunsetenv("NIMBREL_UPDATE_HOST");
        AppVersion::setInfoDictionaryOverride(std::nullopt);
    }

    // Each manager shares one updates folder inside the temporary folder. Every emitted kind is
    // appended to kinds, which is not cleared here, so the history spans managers unless a test
    // clears it.
    std::unique_ptr<UpdateManager> makeManager()
    {
        auto made = std::make_unique<UpdateManager>(*settings);
        made->setUpdatesFolder(folder.filePath(QStringLiteral("Updates")));
        // Using the manager as context ends this connection when a test replaces the manager.
        QObject::connect(made.get(), &UpdateManager::stateChanged, made.get(),
                         [this, m = made.get()] { kinds << m->state().kind; });
        return made;
    }

    void serveFeed(const QString& version, qint64 build, const QString& extra = {})
    {
        server.setBody(kFeed,
                       QStringLiteral(R"({"version":"%1","build":%2,"downloadURL":"%3"%4})")
                           .arg(version)
                           .arg(build)
                           .arg(server.url(kArchive).toString(), extra)
                           .toUtf8(),
                       "application/json");
    }

    // Polls until the state has the wanted kind; returns false on timeout, which the callers
    // assert on.
    bool waitFor(Kind kind, int timeoutMs = 10000)
    {
        return TestEnvironment::waitUntil([&] { return manager->state().kind == kind; }, timeoutMs);
    }

    // A prefix match, so requests carrying a query string count toward their path.
    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const QString& requested : server.requestedPaths())
            count += requested.startsWith(path) ? 1 : 0;
        return count;
    }

    // Whatever downloads and staging left in the updates folder.
    QStringList leftovers() const
    {
        return QDir(folder.filePath(QStringLiteral("Updates")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    // Declared after dir so that dir is constructed first; members initialise in declaration
    // order.
    QDir folder{dir.path()};
    LoopbackHttpServer server;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UpdateManager> manager;
    QList<Kind> kinds;
};

TEST_F(UpdateManagerTest, ANewerBuildIsDownloadedAndStaged)
{
    serveFeed(QStringLiteral("1.2.0"), 6, QStringLiteral(R"(,"releaseNotes":"Better")"));
    server.setBody(kArchive, ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")));

    // Build 6 against the pinned build 5 is newer; with true as the first argument the check goes
    // on to download, while the false form used elsewhere stops at Available.
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::ReadyToInstall)) << int(manager->state().kind) << manager->state().message.toStdString();

    // Downloading as often as the bytes move.
    QList<Kind> steps;
    for (const Kind kind : std::as_const(kinds))
        if (steps.isEmpty() || steps.last() != kind)
            steps << kind;
    EXPECT_EQ(steps, (QList<Kind>{Kind::Checking, Kind::Available, Kind::Downloading, Kind::ReadyToInstall}));
    const UpdateState state = manager->state();
    EXPECT_EQ(state.info.releaseNotes, QStringLiteral("Better"));
    EXPECT_EQ(QFileInfo(state.stagedAppPath).fileName(), QStringLiteral("Nimbrel.app"));
    EXPECT_TRUE(QFileInfo(state.stagedAppPath + QStringLiteral("/bin/nimbrel")).isExecutable());
    // The zip is removed once its bundle is staged.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Updates/Nimbrel_Update_1.2.0.zip"))));
    EXPECT_TRUE(manager->lastChecked().has_value());

    // The six-hourly check finds the same build again: the staged build stays
    // and nothing is downloaded a second time.
    manager->checkForUpdates(true, true);
    manager->checkForUpdates(true, false);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return requestsFor(kFeed) == 2; }));
    // A predicate that never holds turns waitUntil into a fixed 300 ms pause, time for any second
    // download to show up.
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(manager->state(), state);
    // Still one archive request: the staged build was kept, not fetched again.
    EXPECT_EQ(requestsFor(kArchive), 1);
}

TEST_F(UpdateManagerTest, FeedFailuresEndInErrorOrQuietlyInIdle)
{
    struct Case {
        const char* name;
        std::function<void()> serve;
        QString manualMessage; // empty: any decoding message
    };
    // Nothing is served at kFeed yet, so the first case gets a 404. Later cases overwrite the feed
    // and never restore it, so the 404 case must stay first.
    const Case cases[] = {
        {"404", [&] {}, QStringLiteral("Server returned HTTP 404")},
        {"no downloadURL", [&] { server.setBody(kFeed, R"({"version":"2.0","build":1})"); }, {}},
        {"string build",
         [&] { server.setBody(kFeed, R"({"version":"2.0","build":"7","downloadURL":"https://h/u.zip"})"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        // Each case runs both silent and loud: silent ends quietly in Idle, loud ends in Error.
        for (const bool silent : {false, true}) {
            // A fresh manager and an empty history keep the expected kinds to exactly this run.
            manager = makeManager();
            kinds.clear();
            manager->checkForUpdates(true, silent);
            // Two recorded kinds mark the end of the check: Checking, then Idle or Error.
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return kinds.size() >= 2; }));
            if (silent) {
                EXPECT_EQ(kinds, (QList<Kind>{Kind::Checking, Kind::Idle}));
            } else {
                EXPECT_EQ(manager->state().kind, Kind::Error);
                if (!c.manualMessage.isEmpty())
                    EXPECT_EQ(manager->state().message, c.manualMessage);
                else
                    EXPECT_FALSE(manager->state().message.isEmpty());
            }
            // A failed check never records a time of last check.
            EXPECT_FALSE(manager->lastChecked().has_value());
        }
    }
}

TEST_F(UpdateManagerTest, UpToDateFallsBackToIdle)
{
    // 1.2 with build 5 equals the pinned 1.2.0 build 5, so versions compare equal despite the
    // missing third number.
    serveFeed(QStringLiteral("1.2"), 5);
    for (const bool silent : {true, false}) {
        manager = makeManager();
        QElapsedTimer clock;
        clock.start();
        manager->checkForUpdates(true, silent);
        ASSERT_TRUE(waitFor(Kind::UpToDate));
        ASSERT_TRUE(waitFor(Kind::Idle, 5000));
        // UpToDate must last before falling back to Idle: at least about 2 s for a silent check
        // and 3 s for a loud one, less 100 ms of slack.
        EXPECT_GE(clock.elapsed(), silent ? 1900 : 2900);
    }
    EXPECT_EQ(requestsFor(kArchive), 0);
}

TEST_F(UpdateManagerTest, BusySilentOffAndUnconfiguredChecksSendNothing)
{
    serveFeed(QStringLiteral("1.2"), 5);
    // The first call's feed request is still open when the second call arrives.
    manager->checkForUpdates(false, false);
    manager->checkForUpdates(false, false); // dropped while the first runs
    ASSERT_TRUE(waitFor(Kind::UpToDate));
    EXPECT_EQ(requestsFor(kFeed), 1);

    // With automatic checks off, a silent check and the periodic checks send nothing; the feed
    // count stays at the single earlier request.
    settings->setValue(SettingsKeys::autoCheckUpdates, false);
    manager = makeManager();
    manager->checkForUpdates(true, true);
    manager->startPeriodicChecks(3600);
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(requestsFor(kFeed), 1);
    EXPECT_EQ(manager->state().kind, Kind::Idle);

    // With no host configured, no request goes out at all. The server still shows only the first
    // feed request, so no launch ping was sent either.
    qunsetenv("NIMBREL_UPDATE_HOST");
    settings->setValue(SettingsKeys::autoCheckUpdates, true);
    manager = makeManager();
    manager->startPeriodicChecks(3600);
    manager->checkForUpdates(true, false);
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(server.requestedPaths().size(), 1);
    EXPECT_EQ(manager->state().kind, Kind::Error);
    EXPECT_EQ(manager->state().message, QStringLiteral("This build has no update server configured."));
}

TEST_F(UpdateManagerTest, TheLaunchPingCarriesOneStableInstallId)
{
    // startPeriodicChecks sends the launch ping on its own.
    manager->startPeriodicChecks(3600);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return requestsFor(QStringLiteral("/nimbrel/app/ping.php")) == 1; }));
    // The id is stored in settings, which is what lets the next manager reuse it.
    const QString id = settings->stringValue(QStringLiteral("nimbrel_anonymous_install_id"));
    // The id must be a lowercase UUID in 8-4-4-4-12 hex form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    const QString expected = QStringLiteral("/nimbrel/app/ping.php?id=%1&v=1.2.0&event=launch").arg(id);
    EXPECT_TRUE(server.requestedPaths().contains(expected));

    // The same settings back the new manager, so its ping carries the same id and the same path is
    // requested twice.
    manager = makeManager(); // the next launch
    manager->sendLaunchPing();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return server.requestedPaths().count(expected) == 2; }));
}

TEST_F(UpdateManagerTest, HostileDownloadsAreRefusedAndLeaveStagingClean)
{
    struct Case {
        const char* name;
        QByteArray archive;
        QString extraFeed;
        QString reason;
    };
    const QByteArray good = ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new"));
    const QString wrongSum = QStringLiteral(R"(,"sha256":"%1")").arg(QString(64, QLatin1Char('0')));
    // Just the bundle's folders with no program, the base for the program cases.
    const QList<Entry> bin = {{Entry::Folder, "Nimbrel.app/", {}}, {Entry::Folder, "Nimbrel.app/bin/", {}}};
    const QString outside = QStringLiteral("The update archive holds an entry outside its folder: ");
    // Each link looks inside by its own text; together they climb out.
    const QList<Entry> chain = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")
        + QList<Entry>{{Entry::Folder, "Nimbrel.app/x/y/", {}},
                       {Entry::Link, "Nimbrel.app/x/y/a", ".."},
                       {Entry::Link, "Nimbrel.app/x/y/b", "a/.."},
                       {Entry::Link, "Nimbrel.app/x/y/c", "b/.."}};
    // A small archive that unpacks to far more than the limit below.
    const QList<Entry> bomb = {{Entry::Folder, "Nimbrel.app/", {}},
                               {Entry::File, "Nimbrel.app/zeros", QByteArray(64 << 20, '\0')}};
    // The same with every size field saying 1000 bytes: no more is written.
    QByteArray lyingBomb = ZipFixture::make(bomb);
    // 64 << 20 written as four little-endian bytes is 00 00 00 04. Each such run becomes e8 03 00
    // 00, which is 1000, so the headers understate the file while the data stays 64 MB.
    lyingBomb.replace(QByteArray::fromHex("00000004"), QByteArray::fromHex("e8030000"));
    // Each archive must be refused with its reason after the fixed prefix, and must leave nothing
    // in the updates folder.
    const Case cases[] = {
        {"parent step", ZipFixture::make({{Entry::File, "Nimbrel.app/../../x", "x"}}), {},
         outside + QStringLiteral("Nimbrel.app/../../x")},
        {"absolute path", ZipFixture::make({{Entry::File, "/tmp/nimbrel-update-x", "x"}}), {},
         outside + QStringLiteral("/tmp/nimbrel-update-x")},
        {"link to /etc", ZipFixture::make({{Entry::Folder, "Nimbrel.app/", {}}, {Entry::Link, "Nimbrel.app/e", "/etc"}}), {},
         outside + QStringLiteral("Nimbrel.app/e")},
        {"link climbing out", ZipFixture::make({{Entry::Folder, "Nimbrel.app/", {}}, {Entry::Link, "Nimbrel.app/up", "../../.."}}), {},
         outside + QStringLiteral("Nimbrel.app/up")},
        {"chained links", ZipFixture::make(chain), {}, outside + QStringLiteral("Nimbrel.app/x/y/c")},
        {"another bundle", ZipFixture::make(ZipFixture::bundle(QStringLiteral("Other.app"), "x")), {},
         QStringLiteral("Valid Nimbrel.app not found inside update archive.")},
        {"no program", ZipFixture::make(bin), {}, QStringLiteral("The update holds no Nimbrel.app/bin/nimbrel.")},
        {"program not executable",
         ZipFixture::make(bin + QList<Entry>{{Entry::File, "Nimbrel.app/bin/nimbrel", ZipFixture::program(), 0644}}), {},
         QStringLiteral("The update's Nimbrel.app/bin/nimbrel is not executable.")},
        {"program a script", ZipFixture::make(bin + QList<Entry>{{Entry::File, "Nimbrel.app/bin/nimbrel", "#!/bin/sh\n"}}), {},
         QStringLiteral("The update's Nimbrel.app/bin/nimbrel is not a program for this computer.")},
        {"program a link", ZipFixture::make(bin + QList<Entry>{{Entry::File, "Nimbrel.app/bin/real", ZipFixture::program()},
                                                               {Entry::Link, "Nimbrel.app/bin/nimbrel", "real"}}), {},
         QStringLiteral("The update's Nimbrel.app/bin/nimbrel is not a regular file.")},
        // Refused by the check, before libarchive would refuse it half unpacked.
        {"a file in place of the program's folder",
         ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")
                          + QList<Entry>{{Entry::File, "Nimbrel.app/bin", "x"}}), {},
         QStringLiteral("The update archive holds a file or link in place of a folder: Nimbrel.app/bin")},
        {"zip bomb", ZipFixture::make(bomb), {}, QStringLiteral("The update archive unpacks to more than 16 MB.")},
        {"zip bomb with a lying header", lyingBomb, {},
         QStringLiteral("The update could not be unpacked: Too much data: Truncating file at 1000 bytes")},
        {"a web page", "<html><body>Sign in</body></html>", {},
         QStringLiteral("The server sent a web page instead of the file.")},
        {"wrong checksum", good, wrongSum, QStringLiteral("The downloaded archive does not match its checksum.")},
    };
    // Only the unpacked-size limit changes, to 16 MB; the other limits keep their defaults.
    UpdateLimits limits;
    limits.unpackedBytes = 16 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1.3 is newer than the pinned 1.2.0, so every case goes on to the download.
        serveFeed(QStringLiteral("1.3"), 1, c.extraFeed);
        server.setBody(kArchive, c.archive);
        manager = makeManager();
        manager->setLimits(limits);
        manager->checkForUpdates(true, false);
        ASSERT_TRUE(waitFor(Kind::Error));
        EXPECT_EQ(manager->state().message, QStringLiteral("Update download failed: ") + c.reason);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
    // The absolute-path entry was never written to its target outside the updates folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/nimbrel-update-x")));

    // The right checksum passes.
    const QString sum = QString::fromLatin1(QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex());
    serveFeed(QStringLiteral("1.3"), 1, QStringLiteral(R"(,"sha256":"%1")").arg(sum));
    server.setBody(kArchive, good);
    manager = makeManager();
    manager->checkForUpdates(true, false);
    EXPECT_TRUE(waitFor(Kind::ReadyToInstall));
}

TEST_F(UpdateManagerTest, FeedAndArchiveTransfersAreBounded)
{
    // Builds a releaseNotes member of the given length to splice into the feed.
    const auto notes = [](qsizetype size) {
        return QStringLiteral(R"(,"releaseNotes":"%1")").arg(QString(size, QLatin1Char('n')));
    };
    LoopbackHttpServer::Response trickle;
    trickle.contentType = "application/json";
    // The body is only 4002 bytes, sent in pieces 100 ms apart; only the 2 second deadline should
    // stop it.
    trickle.body = QByteArray(4000, ' ') + "{}";
    trickle.trickleIntervalMs = 100;
    struct Case {
        const char* name;
        std::function<void()> serve;
        int deadlineMs;
        QString message;
    };
    // The size cases get a 30 second deadline so that only the 1 MB feed bound can trip; sizes are
    // reported in whole MB.
    const Case cases[] = {
        {"100 MB feed", [&] { server.setBody(kFeed, QByteArray(100 << 20, ' ')); }, 30000,
         QStringLiteral("The server offered 100 MB, more than the 1 MB allowed.")},
        {"10 MB release notes", [&] { serveFeed(QStringLiteral("1.3"), 1, notes(10 << 20)); }, 30000,
         QStringLiteral("The server offered 10 MB, more than the 1 MB allowed.")},
        {"trickling feed", [&] { server.setResponse(kFeed, trickle); }, 2000,
         QStringLiteral("The server did not finish sending within 2 seconds.")},
    };
    UpdateLimits limits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        limits.feedDeadlineMs = c.deadlineMs;
        manager = makeManager();
        manager->setLimits(limits);
        // With false as the first argument the check stops at the feed, so only feed limits apply
        // here.
        manager->checkForUpdates(false, false);
        ASSERT_TRUE(waitFor(Kind::Error));
        EXPECT_EQ(manager->state().message, c.message);
    }

    // A check after a stalled one runs; notes within the feed's bound are cut
    // to what can be shown.
    serveFeed(QStringLiteral("1.3"), 1, notes(900 * 1024));
    // This manager is the one left by the trickling case, whose check stalled; a new check on it
    // still runs.
    manager->checkForUpdates(false, false);
    ASSERT_TRUE(waitFor(Kind::Available));
    EXPECT_EQ(manager->state().info.releaseNotes, QString(64 * 1024, QLatin1Char('n')) + QChar(0x2026));

    // The archive: too large, and trickling past its deadline.
    limits.archiveBytes = 1 << 20;
    limits.archiveDeadlineMs = 2000;
    LoopbackHttpServer::Response slowArchive;
    slowArchive.body = ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new"));
    slowArchive.trickleIntervalMs = 20;
    serveFeed(QStringLiteral("1.3"), 1);
    // The first body opens with the zip local header signature PK\3\4 and is 2 MB, so it is
    // refused for size, not content. The second is a real zip trickled every 20 ms past the
    // deadline.
    for (const auto& [response, message] :
         {std::pair{LoopbackHttpServer::Response{200, "application/zip", QByteArray("PK\x03\x04", 4) + QByteArray(2 << 20, 'z')},
                    QStringLiteral("The server offered 2 MB, more than the 1 MB allowed.")},
          std::pair{slowArchive, QStringLiteral("The server did not finish sending within 2 seconds.")}}) {
        server.setResponse(kArchive, response);
        manager = makeManager();
        manager->setLimits(limits);
        manager->checkForUpdates(true, false);
        ASSERT_TRUE(waitFor(Kind::Error));
        EXPECT_EQ(manager->state().message, QStringLiteral("Update download failed: ") + message);
        // A refused transfer leaves no partial file behind.
        EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Updates"))).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(UpdateManagerTest, UpdatesThatDoNotFitTheDiskAreRefused)
{
    const QString small = folder.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QList<Entry> large = {{Entry::Folder, "Nimbrel.app/", {}},
                                {Entry::File, "Nimbrel.app/zeros", QByteArray(4 << 20, '\0')}};
    // Serves a body with or without announcing its length, so both the early and the running space
    // checks are reached.
    const auto served = [](const QByteArray& body, bool announced) {
        LoopbackHttpServer::Response response;
        response.body = body;
        response.announceLength = announced;
        return response;
    };
    const QByteArray tooLarge = QByteArray("PK\x03\x04", 4) + QByteArray(2 << 20, 'z');
    const struct {
        const char* name;
        LoopbackHttpServer::Response archive;
        QString reason;
    } cases[] = {
        {"announced download", served(tooLarge, true),
         QStringLiteral("There is not enough free space for the download: 2 MB needed, ")},
        // Nothing announced: the download stops at the margin, never at a full disk.
        {"download of no announced size", served(tooLarge, false),
         QStringLiteral("The disk is full: the download stopped after ")},
        {"unpacked", served(ZipFixture::make(large), true),
         QStringLiteral("There is not enough free space to unpack the update: 4 MB needed and 256 KB kept free for recordings, ")},
    };
    UpdateLimits limits;
    // 256 KB must stay free on the 1 MB disk.
    limits.keepFreeBytes = 256 << 10;
    serveFeed(QStringLiteral("1.3"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setResponse(kArchive, c.archive);
        manager = makeManager();
        manager->setLimits(limits);
        // Moves downloads and staging onto the small disk for this case.
        manager->setUpdatesFolder(small);
        // The margin holds while the download runs, not only after it.
        qint64 leastFree = QStorageInfo(small).bytesAvailable();
        QObject::connect(manager.get(), &UpdateManager::stateChanged, manager.get(),
                         [&] { leastFree = std::min(leastFree, QStorageInfo(small).bytesAvailable()); });
        manager->checkForUpdates(true, false);
        ASSERT_TRUE(waitFor(Kind::Error));
        EXPECT_TRUE(manager->state().message.startsWith(QStringLiteral("Update download failed: ") + c.reason))
            << manager->state().message.toStdString();
        // Free space may dip at most 64 KB under the margin: 256 - 64 = 192 KB.
        EXPECT_GE(leastFree, limits.keepFreeBytes - (64 << 10));
        // Nothing may stay on the small disk after any refusal.
        EXPECT_TRUE(QDir(small).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
    }

    // The installer copies the new bundle beside the installed one: that disk needs room too.
    server.setResponse(kArchive, served(ZipFixture::make(large), true));
    manager = makeManager();
    manager->setLimits(limits);
    // Downloads go to the normal folder again, but the installed app now sits on the small disk,
    // so the check for room beside it fails.
    manager->setExecutablePath(small + QStringLiteral("/Nimbrel.app/bin/nimbrel"));
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::Error));
    EXPECT_TRUE(manager->state().message.startsWith(
        QStringLiteral("Update download failed: There is not enough free space to install the update in %1: 4 MB needed and 256 KB kept free for recordings, ")
            .arg(small)))
        << manager->state().message.toStdString();
    // The refusal also clears the download and staging in the normal updates folder.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    ::umount(QFile::encodeName(small).constData());
}

TEST_F(UpdateManagerTest, RedirectsObeyTheAddressRulesBeforeAnyConnection)
{
    // A plain-http address off this machine, for the feed and for the archive.
    const QByteArray away = "http://192.0.2.10:8080/nimbrel/app/version.json";
    // A redirect to that address, reused for the feed and then for the archive.
    LoopbackHttpServer::Response redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", away}};
    const QString refused = QStringLiteral("The server redirected to an address that is not allowed: ")
        + QString::fromLatin1(away);

    // Starts recording connection attempts afresh, so only this test's are checked.
    ConnectHook::clear();
    server.setResponse(kFeed, redirect);
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::Error));
    EXPECT_EQ(manager->state().message, refused);

    // The feed is fine now, so the redirect is met at the archive.
    serveFeed(QStringLiteral("1.3"), 1);
    server.setResponse(kArchive, redirect);
    manager->checkForUpdates(true, false);
    // The earlier error text does not start with Update, so this waits for the archive's own
    // failure rather than the state left by the feed.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager->state().message.startsWith(QStringLiteral("Update")); }));
    EXPECT_EQ(manager->state().message, QStringLiteral("Update download failed: ") + refused);

    const QStringList attempts = ConnectHook::attempts();
    EXPECT_FALSE(attempts.isEmpty()) << "the hook saw no connection at all";
    for (const QString& attempt : attempts)
        EXPECT_TRUE(attempt.startsWith(QStringLiteral("127.0.0.1:"))) << attempt.toStdString();

    // A host the rules refuse is named as such, and nothing is sent.
    qputenv("NIMBREL_UPDATE_HOST", "http://updates.example");
    const qsizetype asked = server.requestedPaths().size();
    manager = makeManager();
    // The refusal is checked right after the call without waiting, so it happens before any
    // request, and the request count stays unchanged.
    manager->checkForUpdates(true, false);
    EXPECT_EQ(manager->state().message,
              QStringLiteral("The update server address is not allowed: http://updates.example (only https, or http on this computer)."));
    EXPECT_EQ(server.requestedPaths().size(), asked);
}

TEST_F(UpdateManagerTest, FeedTextIsCheckedBeforeItIsAnnouncedAndPrintedEscaped)
{
    // Control and bidirectional characters (which would show "1.3" as "3.1"
    // and reorder the rest of the line) are refused as a version and
    // printed escaped; nothing is announced for them and nothing fetched.
    server.setBody(kFeed, QStringLiteral(R"({"version":"1.3.\u001b[2J\u0007\u202e1.3","build":1,"downloadURL":"%1"})")
                              .arg(server.url(kArchive).toString())
                              .toUtf8());
    StdoutCapture printed;
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::Error));
    ASSERT_TRUE(printed.waitFor(QStringLiteral("Update check error")));
    EXPECT_TRUE(printed.text().contains(QStringLiteral("is not a valid version")));
    EXPECT_TRUE(printed.text().contains(QStringLiteral("1.3.\\x1b[2J\\x07\\u202e1.3"))) << printed.text().toStdString();
    EXPECT_FALSE(printed.text().contains(QChar(0x1b)));
    EXPECT_FALSE(printed.text().contains(QChar(0x202e)));
    EXPECT_FALSE(printed.text().contains(QStringLiteral("Update available")));
    EXPECT_FALSE(kinds.contains(Kind::Available));
    EXPECT_EQ(requestsFor(kArchive), 0);

    // A usable version with an unusable address: the same.
    serveFeed(QStringLiteral("1.3"), 1);
    // Replaces the feed at once with a file: download address.
    server.setBody(kFeed, QByteArray(R"({"version":"1.3","build":1,"downloadURL":"file:///etc/passwd"})"));
    manager->checkForUpdates(true, false);
    // The state is already Error from the first part, so the wait also needs the second feed
    // request.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return requestsFor(kFeed) == 2 && manager->state().kind == Kind::Error; }));
    EXPECT_EQ(manager->state().message, QStringLiteral("Invalid download URL in update metadata."));
    EXPECT_FALSE(kinds.contains(Kind::Available));
}

TEST_F(UpdateManagerTest, UnusableOffersTouchNoFile)
{
    // Calls downloadAndPrepareUpdate directly with an offer that skips the feed.
    UpdateInfo info;
    info.version = QStringLiteral("1.3");
    info.build = 1;
    for (const char* url : {"not a url", "http://updates.example/u.zip", "file:///etc/passwd"}) {
        info.downloadURL = QString::fromLatin1(url);
        // Each address is refused at once: not a URL, plain http off this machine, and a file URL.
        manager->downloadAndPrepareUpdate(info);
        EXPECT_EQ(manager->state(), UpdateState::error(QStringLiteral("Invalid download URL in update metadata.")))
            << url;
    }
    info.downloadURL = server.url(kArchive).toString();
    // The download's name carries the version, as Nimbrel_Update_1.2.0.zip above shows. This
    // version holds ../ steps and is refused before any request or file.
    info.version = QStringLiteral("../../1.3");
    manager->downloadAndPrepareUpdate(info);
    EXPECT_EQ(manager->state().kind, Kind::Error);
    EXPECT_EQ(server.requestedPaths().size(), 0);
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Updates"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(UpdateManagerTest, InstallRunsOnlyFromAReadyBundle)
{
    int quits = 0;
    // Counts quits instead of ending the test process.
    manager->setQuitHandler([&] { ++quits; });
    // Outside ReadyToInstall nothing happens.
    manager->applyUpdateAndRelaunch(); // idle: nothing
    EXPECT_EQ(quits, 0);

    serveFeed(QStringLiteral("1.3"), 1);
    server.setBody(kArchive, ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")));
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::ReadyToInstall));
    const UpdateState ready = manager->state();
    // Builds and folders that only look like a bundle: none is touched.
    const QString projects = folder.filePath(QStringLiteral("Projects.app"));
    TestFiles::writeFile(projects + QStringLiteral("/notes.txt"), "the user's own");
    TestFiles::writeFile(projects + QStringLiteral("/tools/build/bin/nimbrel"), ZipFixture::program());
    TestFiles::writeFile(folder.filePath(QStringLiteral("Nimbrel.app/nimbrel")), ZipFixture::program());
    const auto listing = [&] {
        QStringList all;
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = listing();
    // Each is refused with a printed safety message; there is no quit, the ready state stays, and
    // the file listing is unchanged.
    for (const QString& executable : {projects + QStringLiteral("/tools/build/bin/nimbrel"),
                                      folder.filePath(QStringLiteral("Nimbrel.app/nimbrel")),
                                      folder.filePath(QStringLiteral("build/src/app/nimbrel"))}) {
        SCOPED_TRACE(executable.toStdString());
        manager->setExecutablePath(executable);
        testing::internal::CaptureStdout();
        manager->applyUpdateAndRelaunch();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Safety check failed: the app does not run as Nimbrel.app/bin/nimbrel: " + executable.toStdString()),
                  std::string::npos) << printed;
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(manager->state(), ready);
    }
    EXPECT_EQ(listing(), before);
}

TEST_F(UpdateManagerTest, AFailedInstallIsReportedAndItsVersionNotOfferedAgain)
{
    const QDir updates(manager->updatesFolder());
    // What the installer leaves: the version it installs, why it failed, and
    // the marker a newly installed bundle removes when it runs.
    const auto leaveInstall = [&](const QByteArray& version, const QByteArray& failure, bool launching = false) {
        TestFiles::writeFile(updates.filePath(QStringLiteral("InstallPending")),
                             R"({"version":")" + version + R"(","build":1})");
        if (!failure.isEmpty())
            TestFiles::writeFile(updates.filePath(QStringLiteral("InstallFailed")), failure);
        if (launching)
            TestFiles::writeFile(updates.filePath(QStringLiteral("Launching")), {});
    };

    // The installed bundle runs: nothing to say, even when it calls itself
    // by another version than the feed did.
    for (const QByteArray& version : {QByteArray("1.2.0"), QByteArray("1.4")}) {
        leaveInstall(version, {}, true);
        manager->finishLastInstall();
        EXPECT_EQ(manager->state().kind, Kind::Idle);
        EXPECT_TRUE(updates.entryList(QDir::Files).isEmpty());
    }

    // A written reason becomes an Error naming the pending version, is printed, and the files are
    // removed.
    leaveInstall("1.3", "the new version did not start");
    StdoutCapture printed;
    manager->finishLastInstall();
    const QString message = QStringLiteral("The update to 1.3 could not be installed: the new version did not start");
    EXPECT_EQ(manager->state(), UpdateState::error(message));
    EXPECT_TRUE(printed.text().contains(message));
    EXPECT_TRUE(updates.entryList(QDir::Files).isEmpty());

    // The app's own checks keep the report on show and do not offer 1.3 again.
    serveFeed(QStringLiteral("1.3"), 1);
    // A silent check keeps the failure report showing instead of replacing it.
    manager->checkForUpdates(true, true);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return requestsFor(kFeed) == 1; }));
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(manager->state(), UpdateState::error(message));
    // A loud check calls 1.3 up to date: the failed version is not offered again.
    manager->checkForUpdates(false, false);
    ASSERT_TRUE(waitFor(Kind::UpToDate));

    // A newer one is offered; the next start of the old version without a
    // report still says the install did not happen.
    serveFeed(QStringLiteral("1.3.1"), 1);
    // A newer version than the failed one is offered.
    manager->checkForUpdates(false, false);
    ASSERT_TRUE(waitFor(Kind::Available));
    // Neither a report nor a Launching marker: a new manager reports that the installer did not
    // finish.
    leaveInstall("1.3.1", {});
    manager = makeManager();
    manager->finishLastInstall();
    EXPECT_EQ(manager->state(),
              UpdateState::error(QStringLiteral("The update to 1.3.1 could not be installed: the installer did not finish")));
}

TEST_F(UpdateManagerTest, LeftoversOfARefusedArchiveAreNeverInstalledAndBlockNothing)
{
    // Entries that a plain recursive removal leaves behind: a name that is
    // not UTF-8, a read-only folder, a path longer than the system takes.
    QString deep = QStringLiteral("Nimbrel.app/");
    // 26 levels of 200 characters give a path of over 5,200 characters, longer than Linux's
    // 4096-byte path limit.
    for (int i = 0; i < 26; ++i)
        deep += QString(200, QLatin1Char('d')) + QLatin1Char('/');
    const QList<Entry> bundle = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "first");
    const struct {
        const char* name;
        QList<Entry> planted;
        QString reason;
    } cases[] = {
        {"a name that is not UTF-8", {{Entry::File, {}, "planted", 0755, QByteArray("Nimbrel.app/bin/caf\xe9")}},
         QStringLiteral("The update archive holds an entry whose name is not UTF-8: ")},
        {"a deep path in a read-only folder",
         {{Entry::Folder, "Nimbrel.app/kept/", {}, 0555}, {Entry::File, "Nimbrel.app/kept/planted", "planted"},
          {Entry::File, deep + QStringLiteral("planted"), "planted"}},
         QStringLiteral("The update archive holds an entry that cannot be read: Nimbrel.app/dddd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1.3 is newer than the pinned version, so each planted archive is downloaded and refused.
        serveFeed(QStringLiteral("1.3"), 1);
        server.setBody(kArchive, ZipFixture::make(bundle + c.planted));
        manager = makeManager();
        manager->checkForUpdates(true, false);
        ASSERT_TRUE(waitFor(Kind::Error));
        EXPECT_TRUE(manager->state().message.startsWith(QStringLiteral("Update download failed: ") + c.reason))
            << manager->state().message.toStdString();
        // Both kinds of hard-to-remove entries are gone from the updates folder.
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }

    // The next update holds exactly its own archive's entries.
    serveFeed(QStringLiteral("1.4"), 1);
    server.setBody(kArchive, ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "second")));
    manager = makeManager();
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::ReadyToInstall)) << manager->state().message.toStdString();
    const QString staged = manager->state().stagedAppPath;
    QStringList entries;
    QDirIterator it(staged, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(staged.size() + 1);
    entries.sort();
    // Only bin and bin/nimbrel: nothing planted by the refused archives reached the new staging.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("bin"), QStringLiteral("bin/nimbrel")}));
    EXPECT_TRUE(TestFiles::readFile(staged + QStringLiteral("/bin/nimbrel")).endsWith("second"));
    // Only the staging folder, the parent of the staged bundle, remains in the updates folder.
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(QFileInfo(staged).absolutePath()).fileName()});
}

TEST_F(UpdateManagerTest, ArchiveEntriesBesideTheBundle)
{
    const QList<Entry> bundle = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new");
    // Aaa.app sorts before Nimbrel.app and Zzz.app after it, so both orders are tried.
    const QList<Entry> otherApp = {{Entry::Folder, "Aaa.app/", {}}, {Entry::File, "Aaa.app/x", "x"},
                                   {Entry::Folder, "Zzz.app/", {}}, {Entry::File, "Zzz.app/x", "x"}};
    const struct {
        const char* name;
        QList<Entry> entries;
        QString refusal; // empty: staged
    } cases[] = {
        {"other bundles first", otherApp + bundle, {}},
        {"other bundles after", bundle + otherApp, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveFeed(QStringLiteral("1.3"), 1);
        server.setBody(kArchive, ZipFixture::make(c.entries));
        manager = makeManager();
        manager->checkForUpdates(true, false);
        // Waits for either end, since a case may expect staging or refusal.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return manager->state().kind == Kind::Error || manager->state().kind == Kind::ReadyToInstall;
        }, 10000));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(manager->state().kind, Kind::ReadyToInstall) << manager->state().message.toStdString();
            EXPECT_EQ(QFileInfo(manager->state().stagedAppPath).fileName(), QStringLiteral("Nimbrel.app"));
        } else {
            EXPECT_EQ(manager->state().message, QStringLiteral("Update download failed: ") + c.refusal);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST_F(UpdateManagerTest, RedirectChainsWithinTheRulesWorkAndFailuresSayWhatHappened)
{
    const auto redirect = [](const QByteArray& location) {
        LoopbackHttpServer::Response response;
        response.status = 302;
        response.headers = {{"Location", location}};
        return response;
    };
    const QByteArray zip = ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new"));
    server.setBody(QStringLiteral("/files/final.zip"), zip);
    const QByteArray port = QByteArray::number(server.port());
    // /relative/1 goes to /relative/2; ../files/final.zip, resolved against /relative/2, gives
    // /files/final.zip.
    server.setResponse(QStringLiteral("/relative/1"), redirect("/relative/2"));
    server.setResponse(QStringLiteral("/relative/2"), redirect("../files/final.zip"));
    server.setResponse(QStringLiteral("/named/1"), redirect("http://127.0.0.1:" + port + "/files/final.zip"));
    server.setResponse(QStringLiteral("/to-file"), redirect("file:///etc/passwd"));
    LoopbackHttpServer::Response silent;
    silent.silent = true;
    // A silent response sends nothing, so only the silence limit can end it.
    server.setResponse(QStringLiteral("/silent"), silent);
    const struct {
        const char* name;
        QString url;
        QString reason; // empty: staged
    } cases[] = {
        {"relative steps", server.url(QStringLiteral("/relative/1")).toString(), {}},
        {"localhost, then its address", QStringLiteral("http://localhost:%1/named/1").arg(server.port()), {}},
        {"a redirect to a file", server.url(QStringLiteral("/to-file")).toString(),
         QStringLiteral("The server redirected to an address that is not allowed: file:///etc/passwd")},
        {"a silent server", server.url(QStringLiteral("/silent")).toString(),
         QStringLiteral("The server sent nothing for 1 second.")},
    };
    UpdateLimits limits;
    // One second of silence ends an archive download.
    limits.archiveSilenceMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's address becomes the feed's downloadURL, so only the archive download follows
        // the redirects.
        server.setBody(kFeed, QStringLiteral(R"({"version":"1.3","build":1,"downloadURL":"%1"})").arg(c.url).toUtf8());
        manager = makeManager();
        manager->setLimits(limits);
        manager->checkForUpdates(true, false);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return manager->state().kind == Kind::Error || manager->state().kind == Kind::ReadyToInstall;
        }, 10000));
        if (c.reason.isEmpty())
            EXPECT_EQ(manager->state().kind, Kind::ReadyToInstall) << manager->state().message.toStdString();
        else
            EXPECT_EQ(manager->state().message, QStringLiteral("Update download failed: ") + c.reason);
    }

    // The feed's own silence.
    server.setResponse(kFeed, silent);
    // The feed has its own silence limit, set to one second here.
    limits.feedSilenceMs = 1000;
    manager = makeManager();
    manager->setLimits(limits);
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::Error));
    EXPECT_EQ(manager->state().message, QStringLiteral("The server sent nothing for 1 second."));
}

TEST_F(UpdateManagerTest, ProgressMovesWithTheBytesAndAManualCheckMeanwhileSaysSo)
{
    // About a megabyte that does not compress, sent in pieces.
    QByteArray padding(1 << 20, '\0');
    QRandomGenerator generator(7);
    // Fills the buffer as quint32 words: 1 << 20 bytes give 262,144 words.
    generator.fillRange(reinterpret_cast<quint32*>(padding.data()), padding.size() / 4);
    LoopbackHttpServer::Response slow;
    slow.body = ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")
                                 + QList<Entry>{{Entry::File, "Nimbrel.app/padding", padding}});
    slow.trickleIntervalMs = 30;
    // 64 KB every 30 ms: about 16 pieces over roughly half a second, so progress moves many times.
    slow.trickleChunkBytes = 64 << 10;
    serveFeed(QStringLiteral("1.3"), 1);
    server.setResponse(kArchive, slow);
    QList<double> progress;
    QObject::connect(manager.get(), &UpdateManager::stateChanged, manager.get(), [&] {
        if (manager->state().kind == Kind::Downloading)
            progress << manager->state().progress;
    });
    QSignalSpy notices(manager.get(), &UpdateManager::notice);
    manager->checkForUpdates(true, false);
    // Waits until the download is past a tenth, so the checks below land while it runs.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !progress.isEmpty() && progress.last() > 0.1; }));
    // A silent check during the download makes no notice.
    manager->checkForUpdates(true, true); // the app's own check: quiet
    EXPECT_EQ(notices.size(), 0);
    // A loud one emits exactly one notice and leaves the download running.
    manager->checkForUpdates(true, false); // the user's: told why nothing happens
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("An update is already downloading."));
    EXPECT_EQ(manager->state().kind, Kind::Downloading);

    ASSERT_TRUE(waitFor(Kind::ReadyToInstall));
    QList<double> between;
    for (const double value : std::as_const(progress))
        if (value > 0.0 && value < 1.0)
            between << value;
    // At least five values strictly between 0 and 1, and never a step back.
    EXPECT_GE(between.size(), 5) << "the badge stood still during the download";
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    // Neither check made during the download fetched the feed again.
    EXPECT_EQ(requestsFor(kFeed), 1);
}

TEST_F(UpdateManagerTest, AnInstallThatCannotWriteTheBundlesFolderIsRefusedBeforeQuitting)
{
    const QString apps = folder.filePath(QStringLiteral("apps"));
    QDir().mkpath(apps);
    if (::mount("tmpfs", QFile::encodeName(apps).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    // Puts the installed program on the small disk, then remounts it read-only.
    TestFiles::writeFile(apps + QStringLiteral("/Nimbrel.app/bin/nimbrel"), ZipFixture::program());
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(apps).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // Room for the installer's copy on the small disk, so that only writing fails.
    UpdateLimits limits;
    // 64 KB of margin lets the space check pass, so only the write test can refuse.
    limits.keepFreeBytes = 64 << 10;
    manager->setLimits(limits);
    int quits = 0;
    manager->setQuitHandler([&] { ++quits; });
    manager->setExecutablePath(apps + QStringLiteral("/Nimbrel.app/bin/nimbrel"));
    serveFeed(QStringLiteral("1.3"), 1);
    server.setBody(kArchive, ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new")));
    manager->checkForUpdates(true, false);
    ASSERT_TRUE(waitFor(Kind::ReadyToInstall));
    // Refused before quitting: there is no quit, there is an Error naming the folder and the
    // system's error text, and no InstallPending is written.
    manager->applyUpdateAndRelaunch();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(manager->state().kind, Kind::Error);
    EXPECT_EQ(manager->state().message,
              QStringLiteral("The update cannot be installed: the folder %1 cannot be written (Read-only file system).").arg(apps));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Updates/InstallPending"))));
    ::umount(QFile::encodeName(apps).constData());
}

TEST_F(UpdateManagerTest, TheNewVersionClearsWhatEarlierUpdatesLeftAndSaysOnceWhatItCouldNot)
{
    const QDir updates(manager->updatesFolder());
    // Remains of earlier updates: two staging layouts and an old refused zip.
    TestFiles::writeFile(updates.filePath(QStringLiteral("Staging-AbCdEf/Nimbrel.app/bin/nimbrel")), "installed copy");
    TestFiles::writeFile(updates.filePath(QStringLiteral("Staging/Nimbrel.app/bin/nimbrel")), "older layout");
    TestFiles::writeFile(updates.filePath(QStringLiteral("Nimbrel_Update_1.1.zip")), "refused long ago");
    // The installer started this app and could not remove the old bundle.
    TestFiles::writeFile(updates.filePath(QStringLiteral("Launching")), {});
    // The pending version equals the running 1.2.0, so the install itself succeeded.
    TestFiles::writeFile(updates.filePath(QStringLiteral("InstallPending")), R"({"version":"1.2.0","build":5})");
    // The two lines the installer writes: where the old bundle was kept, and the error from
    // removing it.
    TestFiles::writeFile(updates.filePath(QStringLiteral("OldBundleKept")),
                         "/opt/apps/Nimbrel.app.old.41\nrm: cannot remove '/opt/apps/Nimbrel.app.old.41/share': Device or resource busy");
    StdoutCapture printed;
    manager->finishLastInstall();
    const QString message = QStringLiteral("The update is installed, but the old version could not be removed: "
                                           "/opt/apps/Nimbrel.app.old.41 (rm: cannot remove "
                                           "'/opt/apps/Nimbrel.app.old.41/share': Device or resource busy)");
    // The report is shown as an Error that names the kept path and the error text, and is printed.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager->state().kind == Kind::Error; }));
    EXPECT_EQ(manager->state().message, message);
    EXPECT_TRUE(printed.text().contains(message));
    // Clearing may finish after the report, so it is awaited.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return leftovers().isEmpty(); }))
        << leftovers().join(QLatin1Char(' ')).toStdString();

    // Said once: the next start has nothing to say.
    manager = makeManager();
    manager->finishLastInstall();
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(manager->state().kind, Kind::Idle);
}

} // namespace
