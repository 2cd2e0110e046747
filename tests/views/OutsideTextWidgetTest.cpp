// Text from outside (a feed's version, a server's reply, release notes)
// shown in the widgets that carry it, hovered as a user would: it must show
// as the characters it holds, never as markup that draws or nests.
#include "common/Settings.h"
#include "models/AppVersion.h"
#include "services/updates/UpdateManager.h"
#include "views/badges/BadgeView.h"
#include "views/badges/UpdateStatusBadge.h"
#include "views/common/OutsideText.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include "services/ZipFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"


namespace {

using Kind = UpdateState::Kind;

// Nested tables deep enough to crash the rich-text layout, and an image
// that alone would take gigabytes.
QString hostileHtml()
{
    // The string is the 38-character "9." and image prefix followed by 3000 unclosed copies of the
    // 15-character `<table><tr><td>`, so 45038 characters in all.
    return QStringLiteral("9.<img src=x width=30000 height=30000>") + QStringLiteral("<table><tr><td>").repeated(3000);
}

// Finds the tooltip Qt is showing by scanning the top-level widgets for its label's object name.
QLabel* shownToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    // Null while no tooltip is visible, which is the condition that hover's waits poll.
    return nullptr;
}

// Rests the pointer on `widget` and waits for its tooltip; the help event is
// what the pointer's rest sends, given directly where no window is active.
QLabel* hover(QWidget* widget)
{
    // Any tip from an earlier hover is hidden, and the code waits up to 3 s for it to go, so it
    // cannot be taken for this widget's tip.
    QToolTip::hideText();
    TestEnvironment::waitUntil([] { return shownToolTip() == nullptr; }, 3000);
    const QPoint centre = widget->rect().center();
    QTest::mouseMove(widget, centre);
    // The real pointer rest gets 1.5 s; only if no tip has shown by then is the ToolTip help event
    // sent by hand, at the same centre point in local and global coordinates.
    if (!TestEnvironment::waitUntil([] { return shownToolTip() != nullptr; }, 1500)) {
        QHelpEvent rest(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
        QApplication::sendEvent(widget, &rest);
    }
    TestEnvironment::waitUntil([] { return shownToolTip() != nullptr; }, 3000);
    // May still be null after the last 3 s wait; expectShownLiterally asserts on that.
    return shownToolTip();
}

// The tip is drawn and its text reads as the plain characters given.
void expectShownLiterally(QLabel* tip, const QString& text)
{
    ASSERT_NE(tip, nullptr) << "no tooltip was shown";
    // Grabbing makes the label paint itself; a null image would mean the text could not be drawn.
    const QImage drawn = tip->grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    // Markup laid out as tables or an image would size the tip far beyond the screen; text stays
    // within it.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_LE(tip->width(), screen.width());
    EXPECT_LE(tip->height(), screen.height());
    // Parsing the tip's text as HTML and reading back plain text gives what a user sees: if the
    // input was escaped, that is the original characters.
    QTextDocument document;
    document.setHtml(tip->text());
    const QString shown = document.toPlainText().remove(QChar(0x200b)); // the break opportunities
    // Only the first 200 characters are compared, because the shown text may be shortened; the
    // streamed values print both sides when they differ.
    EXPECT_TRUE(shown.startsWith(text.left(200))) << shown.left(200).toStdString() << "\n" << text.left(200).toStdString();
    // The 45038-character input must therefore come out cut to about the tooltip cap.
    EXPECT_LE(shown.size(), OutsideText::kMaxToolTipCharacters + 1);
    // A literal "<table>" in the plain text proves the tag was not taken as markup.
    EXPECT_TRUE(shown.contains(QStringLiteral("<table>")));
}

QByteArray bundleZip()
{
    // A zipped app bundle that serves as the download body for every feed.
    return ZipFixture::make(ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new"));
}

class OutsideTextWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running app reads as version 1.1.0, build 10; the feeds served below carry build 11.
        AppVersion::setInfoDictionaryOverride(QVariantMap{{QStringLiteral("version"), QStringLiteral("1.1.0")},
                                                         {QStringLiteral("build"), QStringLiteral("10")}});
        // The server's root URL ends in a slash, which is chopped so that paths such as
        // "/nimbrel/app/version.json" append to it cleanly.
        QString base = server.url(QStringLiteral("/")).toString();
        base.chop(1);
        qputenv("NIMBREL_UPDATE_HOST", base.toUtf8());
        // The updates folder sits inside the temporary directory, so InstallPending and
        // InstallFailed files written there vanish with it.
        updater.setUpdatesFolder(QDir(dir.path()).filePath(QStringLiteral("Updates")));
        // The window is shown, activated and exposed so that the badges placed in it can receive
        // real hover events.
        window.resize(600, 80);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Resets the process-wide state set in SetUp (environment variable, version override, open
        // tooltip) so that later tests start clean.
        QToolTip::hideText();
        qunsetenv("NIMBREL_UPDATE_HOST");
        AppVersion::setInfoDictionaryOverride(std::nullopt);
    }

    void serveFeed(const QString& version, const QString& notes)
    {
        // A feed with the given version and notes, build 11, and a download URL on the same
        // loopback server.
        QJsonObject feed{{QStringLiteral("version"), version},
                         {QStringLiteral("build"), 11},
                         {QStringLiteral("downloadURL"), server.url(QStringLiteral("/u.zip")).toString()},
                         {QStringLiteral("releaseNotes"), notes}};
        server.setBody(QStringLiteral("/nimbrel/app/version.json"), QJsonDocument(feed).toJson());
        server.setBody(QStringLiteral("/u.zip"), bundleZip());
    }

    // Declaration order is construction order: settings needs dir's path and updater takes
    // settings, so these three must stay in this order.
    QTemporaryDir dir;
    LoopbackHttpServer server;
    Settings settings{QDir(dir.path()).filePath(QStringLiteral("s.ini"))};
    UpdateManager updater{settings};
    QWidget window;
};

TEST_F(OutsideTextWidgetTest, TheUpdateBadgesTooltipsShowFeedAndServerTextLiterally)
{
    // The badge is parented to the window, which owns it and deletes it.
    auto* badge = new UpdateStatusBadge(updater, false, &window);
    badge->move(10, 10);

    // A feed's version quoted in the failed check's reason.
    serveFeed(hostileHtml(), {});
    updater.checkForUpdates(true, false);
    // The version string cannot be used, so the check ends in Error; the wait allows up to 10 s.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return updater.state().kind == Kind::Error; }, 10000));
    // The error reason quotes the feed's version, which is the outside text whose tooltip display
    // is being checked.
    EXPECT_TRUE(updater.state().message.contains(hostileHtml().left(100)));
    // The badge needs a size before hover can find a centre point on it.
    badge->adjustSize();
    expectShownLiterally(hover(badge->badge()), updater.state().message);

    // A failed install's reason, which quotes what the installer met.
    const QDir updates(updater.updatesFolder());
    // With an InstallPending record and an InstallFailed file holding the markup,
    // finishLastInstall reports a failure whose message quotes that file, as the next line checks
    // for its first 1000 characters.
    TestFiles::writeFile(updates.filePath(QStringLiteral("InstallPending")), R"({"version":"1.2","build":11})");
    TestFiles::writeFile(updates.filePath(QStringLiteral("InstallFailed")), hostileHtml().toUtf8());
    updater.finishLastInstall();
    ASSERT_TRUE(updater.state().message.contains(hostileHtml().left(1000)));
    badge->adjustSize();
    expectShownLiterally(hover(badge->badge()), updater.state().message);
}

TEST_F(OutsideTextWidgetTest, AnyBadgesTooltipIsPlainText)
{
    // The speech-model badge draws its server's reply through the same view.
    auto* badge = new BadgeView(&window);
    badge->move(10, 10);
    // A button-form look whose tooltip is the markup, as a server's reply would be.
    StatusBadgeRules::Look look;
    look.form = StatusBadgeRules::Form::button;
    look.text = QStringLiteral("Retry Model");
    look.toolTip = hostileHtml();
    badge->setLook(look);
    badge->adjustSize();
    expectShownLiterally(hover(badge), hostileHtml());
    // The accessible description carries the whole string, not the shortened tooltip.
    EXPECT_EQ(badge->accessibleDescription(), hostileHtml());
}

TEST_F(OutsideTextWidgetTest, TheRestartPromptShowsReleaseNotesLiterally)
{
    auto* badge = new UpdateStatusBadge(updater, false, &window);
    badge->move(10, 10);
    // The notes open with a link to a local path; a rich-text label that opened links would act on
    // it.
    const QString notes = QStringLiteral("<a href=\"file:///etc\">Open</a>") + hostileHtml();
    serveFeed(QStringLiteral("1.2"), notes);
    updater.checkForUpdates(true, false);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return updater.state().kind == Kind::ReadyToInstall; }, 10000))
        << updater.state().message.toStdString();
    badge->adjustSize();
    // In ReadyToInstall a click on the badge opens the restart alert.
    QTest::mouseClick(badge->badge(), Qt::LeftButton);
    QMessageBox* alert = badge->restartAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    const QList<QLabel*> labels = alert->findChildren<QLabel*>();
    bool notesShown = false;
    // Any label holding the notes must be plain text with links not opened; labels without
    // "<table>" are skipped.
    for (QLabel* label : labels) {
        if (!label->text().contains(QStringLiteral("<table>")))
            continue;
        notesShown = true;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
    }
    // Guards against the loop passing with no label matched.
    EXPECT_TRUE(notesShown);
    EXPECT_FALSE(alert->grab().isNull());
    // The nested tables would make the alert taller than the screen if they were laid out.
    EXPECT_LE(alert->height(), QGuiApplication::primaryScreen()->size().height());
    alert->reject();
}

TEST_F(OutsideTextWidgetTest, ACheckAskedForDuringADownloadSaysSoBesideTheBadge)
{
    auto* badge = new UpdateStatusBadge(updater, false, &window);
    badge->move(10, 10);
    // 1024 bytes every 50 ms keeps the download under way for the rest of the test.
    LoopbackHttpServer::Response slow;
    slow.body = bundleZip();
    slow.trickleIntervalMs = 50;
    slow.trickleChunkBytes = 1024;
    serveFeed(QStringLiteral("1.2"), {});
    server.setResponse(QStringLiteral("/u.zip"), slow);
    updater.checkForUpdates(true, false);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return updater.state().kind == Kind::Downloading; }, 10000));
    badge->adjustSize();
    // Cleared so that the wait below sees only a tip raised by the second check.
    QToolTip::hideText();
    // A second check asked for while the first is still downloading.
    updater.checkForUpdates(true, false);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return shownToolTip() != nullptr; }, 3000));
    QTextDocument document;
    document.setHtml(shownToolTip()->text());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("An update is already downloading."));
    // The second request leaves the running download in place.
    EXPECT_EQ(updater.state().kind, Kind::Downloading);
}

} // namespace
