/*
 * Drives the status badges as real widgets against a local HTTP server. The update badge goes from
 * an offer, through a download, to a restart prompt. The speech-model badge goes through a failed
 * download and its retry. The plain badge view is checked for keyboard and accessibility
 * behaviour. The update fixture points the updater at the server through an environment variable
 * and serves a version feed and a zip bundle built in memory. It also swaps quitting for a counter
 * so the restart can be observed. TearDown undoes the variable and the version override.
 */
#include "common/Settings.h"
#include "engines/speech/WhisperEngine.h"
#include "models/AppVersion.h"
#include "services/updates/UpdateManager.h"
#include "views/badges/BadgeView.h"
#include "views/badges/UpdateStatusBadge.h"
#include "views/badges/WhisperStatusBadge.h"

#include <QAccessible>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

using Kind = UpdateState::Kind;

// A bundle whose bin/nimbrel is a program of this machine: an update must hold one.
QByteArray bundleZip()
{
    // The bundle's program is a copy of /bin/true's bytes; if that file cannot be read, the entry
    // is empty.
    QFile program(QStringLiteral("/bin/true"));
    const QByteArray content = program.open(QIODevice::ReadOnly) ? program.readAll() : QByteArray();
    // archive_write_open_memory writes only into the space it is given, so the buffer is the
    // content plus 64 KiB of headroom for the zip headers.
    QByteArray bytes(content.size() + 64 * 1024, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // used receives the count of bytes libarchive has written; the buffer is cut to that count at
    // the end.
    archive_write_open_memory(writer, bytes.data(), bytes.size(), &used);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "Nimbrel.app/bin/nimbrel");
    archive_entry_set_filetype(entry, AE_IFREG);
    // Mode 0755 makes the entry executable, and its path matches the executable path SetUp gives
    // the updater under Nimbrel.app/bin.
    archive_entry_set_perm(entry, 0755);
    archive_entry_set_size(entry, content.size());
    archive_write_header(writer, entry);
    archive_write_data(writer, content.constData(), content.size());
    archive_entry_free(entry);
    // Closing writes the zip's trailing directory, so used is final only after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    bytes.truncate(static_cast<qsizetype>(used));
    return bytes;
}

class UpdateBadgeWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins the running version at 1.1.0 build 10, so the feed's 1.2 build 11 is the newer one.
        AppVersion::setInfoDictionaryOverride(QVariantMap{{QStringLiteral("version"), QStringLiteral("1.1.0")},
                                                         {QStringLiteral("build"), QStringLiteral("10")}});
        QString base = server.url(QStringLiteral("/")).toString();
        // The server URL for "/" ends in a slash; chopping it leaves a base with none, and the
        // feed path set below hangs off that base.
        base.chop(1);
        qputenv("NIMBREL_UPDATE_HOST", base.toUtf8());
        // The feed's downloadURL points back at /u.zip on the same server. Its release notes
        // contain markup, which the restart alert must show as literal text.
        server.setBody(QStringLiteral("/nimbrel/app/version.json"),
                       QStringLiteral(R"({"version":"1.2","build":11,"downloadURL":"%1","releaseNotes":"<b>Notes</b>"})")
                           .arg(server.url(QStringLiteral("/u.zip")).toString())
                           .toUtf8());
        server.setBody(QStringLiteral("/u.zip"), bundleZip());
        updater.setUpdatesFolder(QDir(dir.path()).filePath(QStringLiteral("Updates")));
        // Quitting is replaced by a counter, so applying the update leaves the test process
        // running and the number of quits can be checked.
        updater.setQuitHandler([this] { ++quits; });
        QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("Nimbrel.app/bin")));
        // The executable sits under Nimbrel.app/bin in the temporary folder, the same layout the
        // bundle carries.
        updater.setExecutablePath(QDir(dir.path()).filePath(QStringLiteral("Nimbrel.app/bin/nimbrel")));
    }
    void TearDown() override
    {
        qunsetenv("NIMBREL_UPDATE_HOST");
        AppVersion::setInfoDictionaryOverride(std::nullopt);
    }

    bool waitFor(Kind kind)
    {
        // Returns false if the updater's state has not reached kind within the limit of 10000
        // passed to waitUntil.
        return TestEnvironment::waitUntil([&] { return updater.state().kind == kind; }, 10000);
    }

    // Members are built in declaration order. dir must exist before settings takes a path inside
    // it, and settings must exist before updater, which is given it.
    QTemporaryDir dir;
    LoopbackHttpServer server;
    Settings settings{QDir(dir.path()).filePath(QStringLiteral("s.ini"))};
    UpdateManager updater{settings};
    int quits = 0;
};

TEST_F(UpdateBadgeWidgetTest, OffersTheDownloadThenAsksBeforeRestarting)
{
    QWidget bar;
    // The badge is parented to bar and is destroyed with it.
    auto& badge = *new UpdateStatusBadge(updater, false, &bar);
    bar.show();
    EXPECT_FALSE(badge.isVisible()); // idle takes no space

    updater.checkForUpdates(false, false);
    // The pinned 1.1.0 build 10 against the feed's 1.2 build 11 makes the update available.
    ASSERT_TRUE(waitFor(Kind::Available));
    EXPECT_TRUE(badge.isVisible());
    EXPECT_EQ(badge.badge()->text(), QStringLiteral("Update v1.2"));

    // Clicking the offer fetches /u.zip. Reaching ReadyToInstall shows that the bundle from
    // bundleZip was accepted.
    QTest::mouseClick(badge.badge(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(Kind::ReadyToInstall));
    EXPECT_EQ(updater.state().info.version, QStringLiteral("1.2"));
    EXPECT_EQ(badge.badge()->text(), QStringLiteral("Restart to Update (v1.2)"));

    // "Later" keeps the restart button.
    QTest::mouseClick(badge.badge(), Qt::LeftButton);
    ASSERT_TRUE(badge.restartAlert());
    EXPECT_EQ(badge.restartAlert()->textFormat(), Qt::PlainText);
    // The alert uses plain text, so the notes' <b> tags stay literal and come after a blank line.
    EXPECT_TRUE(badge.restartAlert()->informativeText().endsWith(QStringLiteral("\n\n<b>Notes</b>")));
    // Button labels may carry && for a literal ampersand, so each label is folded to a single &
    // before comparing. The lambda returns nullptr when no button matches.
    const auto button = [&](const QString& text) {
        for (QAbstractButton* b : badge.restartAlert()->buttons())
            if (b->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return b;
        return static_cast<QAbstractButton*>(nullptr);
    };
    button(QStringLiteral("Later"))->click();
    // The alert goes away only after the click has been processed, so the test waits for the badge
    // to drop it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !badge.restartAlert(); }));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(badge.badge()->text(), QStringLiteral("Restart to Update (v1.2)"));

    // "Restart & Apply" installs once.
    QTest::mouseClick(badge.badge(), Qt::LeftButton);
    ASSERT_TRUE(badge.restartAlert());
    button(QStringLiteral("Restart & Apply"))->click();
    // Restart & Apply reaches the quit handler exactly once, by the time the click returns.
    EXPECT_EQ(quits, 1);
}

TEST(SpeechModelBadgeWidget, CompactOffersTheModelAndDownloadsOnClickAndAgainAfterAFailure)
{
    LoopbackHttpServer server; // answers 404: the download fails, but it starts
    // An empty path gives the server's base URL, which becomes the model host.
    qputenv("NIMBREL_MODEL_HOST", server.url(QString()).toString().toUtf8());
    WhisperEngine engine;
    ASSERT_TRUE(engine.modelState().is(WhisperModelState::Case::notDownloaded));
    WhisperStatusBadge badge(engine, true);
    badge.show();
    // Compact mode shows the short label; switching compact off on the same badge gives the long
    // one.
    EXPECT_EQ(badge.badge()->text(), QStringLiteral("Model"));
    badge.setCompact(false);
    EXPECT_EQ(badge.badge()->text(), QStringLiteral("Download Speech Model"));

    QTest::mouseClick(badge.badge(), Qt::LeftButton);
    // The first request reaching the server proves the click started a download, even though the
    // server's 404 then fails it.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !server.requestedPaths().isEmpty(); }, 10000));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return engine.modelState().is(WhisperModelState::Case::error); }, 10000));
    EXPECT_TRUE(badge.badge()->text().startsWith(QStringLiteral("Download failed: ")));
    // The failure label wraps the reason between the "Download failed: " prefix and the middle-dot
    // Retry suffix.
    EXPECT_TRUE(badge.badge()->text().endsWith(QStringLiteral(" \u00b7 Retry")));

    QTest::mouseClick(badge.badge(), Qt::LeftButton);
    // A second click on the failed badge retries, which shows up as a second request path.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return server.requestedPaths().size() == 2; }, 10000));
    qunsetenv("NIMBREL_MODEL_HOST");
}

} // namespace

TEST(BadgeViewKeyboard, ABadgeThatActsTakesTheKeyboardAndIsNamed)
{
    BadgeView badge;
    StatusBadgeRules::Look look;
    look.form = StatusBadgeRules::Form::button;
    look.text = QStringLiteral("Model");
    look.toolTip = QStringLiteral("Download the speech model");
    badge.setLook(look);
    // The button form takes focus by Tab only.
    EXPECT_EQ(badge.focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Model"));
    int clicks = 0;
    QObject::connect(&badge, &BadgeView::clicked, [&] { ++clicks; });
    // Return, Enter and Space each click once and A does nothing, which gives 3.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&badge, key);
    QTest::keyClick(&badge, Qt::Key_A);
    EXPECT_EQ(clicks, 3);

    look.form = StatusBadgeRules::Form::plainRow;
    badge.setLook(look);
    // As a plain row the badge takes no focus, and Return no longer clicks, so the count stays at
    // 3.
    EXPECT_EQ(badge.focusPolicy(), Qt::NoFocus);
    QTest::keyClick(&badge, Qt::Key_Return);
    EXPECT_EQ(clicks, 3);
}

TEST(BadgeViewAccessibility, ABadgeThatActsIsAButtonAndOneThatReportsIsTextBothWithTheirReason)
{
    using StatusBadgeRules::Form;
    struct Case {
        Form form;
        QString text;
        QString toolTip;
        QAccessible::Role role;
        QString name;
    };
    // The Name joins text and tool tip with ": ". The tool tip is left out when it is empty or
    // already contained in the text, as in the first capsule row. In the second capsule the text
    // sits inside the tool tip, not the other way round, so the tool tip is still added.
    const Case cases[] = {
        {Form::button, "Model", "", QAccessible::Button, "Model"},
        {Form::button, "Retry Model", "Download failed: host not found", QAccessible::Button,
         "Retry Model: Download failed: host not found"},
        {Form::restartButton, "Restart to Update (v2.0)", "Nimbrel v2.0 is downloaded. Click to restart and apply.",
         QAccessible::Button, "Restart to Update (v2.0): Nimbrel v2.0 is downloaded. Click to restart and apply."},
        {Form::plainRow, "Update check failed", "Feed unreachable", QAccessible::StaticText,
         "Update check failed: Feed unreachable"},
        // A tooltip that only repeats the words adds nothing.
        {Form::capsule, "Downloading Whisper model... 40%", "Downloading Whisper model...", QAccessible::StaticText,
         "Downloading Whisper model... 40%"},
        {Form::capsule, "v1.1.0", "v1.1.0 Up to Date", QAccessible::StaticText, "v1.1.0: v1.1.0 Up to Date"},
    };
    // One badge is reused for every row, so each setLook must replace the role, name and actions
    // left by the row before.
    BadgeView badge;
    badge.show();
    int clicks = 0;
    QObject::connect(&badge, &BadgeView::clicked, [&] { ++clicks; });
    for (const Case& c : cases) {
        StatusBadgeRules::Look look;
        look.form = c.form;
        look.text = c.text;
        look.toolTip = c.toolTip;
        badge.setLook(look);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&badge);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role) << c.text.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
        EXPECT_EQ(face->text(QAccessible::Description), c.toolTip);
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr);
        // Only button roles offer the press action; pressing a static row must leave clicks
        // unchanged.
        const bool acts = c.role == QAccessible::Button;
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), acts) << c.text.toStdString();
        const int before = clicks;
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(clicks, before + (acts ? 1 : 0)) << c.text.toStdString();
    }
}
