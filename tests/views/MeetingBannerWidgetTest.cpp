// The meeting banners alone and over the main window, on the fake detector.
#include "support/QtPrinters.h"
#include "WindowFixture.h"

#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "views/common/ElidedLabel.h"
#include "views/window/MeetingAlertBanner.h"
#include "views/window/MeetingAlertBannerButton.h"
#include "views/window/MeetingAlertBanners.h"
#include "views/window/StatusMessageView.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the detection that the tests offer to the fake detector. With the default detail, the
// tests expect the banner title "Zoom - Design review" and the window title "Zoom Meeting - Design
// review".
DetectedMeeting zoomCall(const QString& detail = QStringLiteral("Design review"))
{
    return DetectedMeeting{QStringLiteral("Zoom"), detail, QStringLiteral("Zoom Meeting - ") + detail,
                           QStringLiteral("us.zoom.xos"), Date::now()};
}

} // namespace

using MeetingBanner = WindowFixture;

// Runs both banner kinds through the same clicks. Each click must raise only its own signal, and
// the banner must neither hide nor relabel itself.
TEST_F(MeetingBanner, EachButtonCallsOnlyItsOwnAction)
{
    for (const bool isEndPrompt : {false, true}) {
        // The flag chooses the end prompt ("Stop & Save" / "Keep Recording") over the detection
        // prompt ("Record" / "Dismiss").
        MeetingAlertBanner banner(isEndPrompt);
        banner.setMeeting(QStringLiteral("Zoom - Design review"), 12);
        // Sizes the banner to its own hinted height at a fixed width, so both buttons are laid out
        // before they are clicked.
        banner.resize(900, banner.sizeHint().height());
        banner.show();
        QSignalSpy primary(&banner, &MeetingAlertBanner::primaryActionTriggered);
        QSignalSpy dismiss(&banner, &MeetingAlertBanner::dismissTriggered);

        QTest::mouseClick(banner.primaryButton(), Qt::LeftButton);
        EXPECT_EQ(primary.count(), 1);
        EXPECT_EQ(dismiss.count(), 0);
        QTest::mouseClick(banner.secondaryButton(), Qt::LeftButton);
        EXPECT_EQ(primary.count(), 1);
        EXPECT_EQ(dismiss.count(), 1);
        // The banner itself does nothing else: it is still there, unchanged.
        EXPECT_TRUE(banner.isVisible());
        EXPECT_EQ(banner.primaryButton()->text(), isEndPrompt ? "Stop & Save" : "Record");
        EXPECT_EQ(banner.secondaryButton()->text(), isEndPrompt ? "Keep Recording" : "Dismiss");
    }
}

// Checks that the "&" in "Stop & Save" is plain text and not a mnemonic marker, both for assistive
// technology and for the keyboard.
TEST_F(MeetingBanner, AnAmpersandIsReadAsItselfAndMarksNoShortcut)
{
    MeetingAlertBanner banner(true);
    banner.setMeeting(QStringLiteral("Zoom - Design review"), 12);
    banner.resize(900, banner.sizeHint().height());
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(banner.primaryButton());
    EXPECT_EQ(face->role(), QAccessible::Button);
    // The accessible name must keep the ampersand. A mnemonic reading would drop it and underline
    // the next character instead.
    EXPECT_EQ(face->text(QAccessible::Name), "Stop & Save");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(banner.secondaryButton())->text(QAccessible::Name), "Keep Recording");
    // "& Save" would make Alt+Space (the window menu's key) stop the recording.
    QSignalSpy primary(&banner, &MeetingAlertBanner::primaryActionTriggered);
    QTest::keyClick(&banner, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(primary.count(), 0);
    // Presses the button the way a screen reader would, through the accessibility action interface
    // instead of the mouse.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressed as a click, drawn down for a moment first.
    EXPECT_TRUE(primary.count() == 1 || primary.wait(2000));
    EXPECT_EQ(primary.count(), 1);
}

// Puts a 367-character title (7 + 30 × 12) on a 700-pixel banner. The banner must keep the height
// it had with a short title.
TEST_F(MeetingBanner, ALongTitleNeverWrapsTheDetailLine)
{
    MeetingAlertBanner banner(true);
    banner.setMeeting(QStringLiteral("Zoom - Design review"), 30);
    banner.resize(700, banner.sizeHint().height());
    banner.show();
    // Records the banner and line heights with the short title, to compare against after the long
    // title is set.
    const int height = banner.sizeHint().height();
    const int lineHeight = banner.detailLabel()->fontMetrics().height();

    banner.setMeeting(QStringLiteral("Zoom - ") + QString(QStringLiteral("Quarterly planning and budget ")).repeated(12),
                      30);
    banner.resize(700, banner.sizeHint().height());
    // Lets the resize and relayout take effect before any geometry is read.
    QTest::qWait(10);
    EXPECT_EQ(banner.sizeHint().height(), height);
    // Each label may be at most one text line tall; the extra pixel allows for rounding.
    EXPECT_LE(banner.detailLabel()->height(), lineHeight + 1);
    EXPECT_LE(banner.titleLabel()->height(), banner.titleLabel()->fontMetrics().height() + 1);
    // Both lines stay inside the card, with the buttons at their full size.
    EXPECT_LE(banner.titleLabel()->geometry().right(), banner.primaryButton()->geometry().left());
    EXPECT_EQ(banner.primaryButton()->size(), banner.primaryButton()->sizeHint());
}

TEST_F(MeetingBanner, TheEndBannerFollowsTheCountdown)
{
    makeWindow();
    startRecording();
    MeetingAlertBanner* banner = m_window->meetingBanners()->endBanner();

    // Each step pairs an offered countdown with the detail text expected from it. With no
    // countdown, the text reads 30s.
    struct Step {
        std::optional<int> seconds;
        const char* detail;
    } steps[] = {
        {std::nullopt, "Call finished. Auto-stopping & saving in 30s..."},
        {7, "Call finished. Auto-stopping & saving in 7s..."},
        {6, "Call finished. Auto-stopping & saving in 6s..."},
    };
    // Each offer replaces the previous one, so the same banner's text must follow every step.
    for (const auto& step : steps) {
        m_meetings->offerToStop(zoomCall(), step.seconds);
        settle();
        ASSERT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->detailLabel()->text(), step.detail);
        EXPECT_EQ(banner->titleLabel()->text(), "Zoom - Design review");
        EXPECT_EQ(banner->headingLabel()->text(), "Meeting Ended");
    }
    // Offering no meeting and no countdown withdraws the end prompt, and the banner hides.
    m_meetings->offerToStop(std::nullopt, std::nullopt);
    settle();
    EXPECT_FALSE(banner->isVisible());
}

// Offers both a detection and an end prompt, then walks idle → recording → paused → stopped. In
// each state, only the banner that fits it may show.
TEST_F(MeetingBanner, TheWindowShowsEachBannerOnlyInItsStates)
{
    makeWindow();
    MeetingAlertBanner* detected = m_window->meetingBanners()->detectedBanner();
    MeetingAlertBanner* ended = m_window->meetingBanners()->endBanner();

    m_meetings->offer(zoomCall());
    m_meetings->offerToStop(zoomCall(), 20);
    settle();
    EXPECT_TRUE(detected->isVisible());
    EXPECT_FALSE(ended->isVisible()); // nothing is recorded
    EXPECT_EQ(detected->titleLabel()->text(), "Zoom - Design review");
    EXPECT_EQ(detected->detailLabel()->text(), "Start capturing meeting audio and generating transcripts & recap?");

    // Once recording starts, the detection prompt gives way to the end prompt.
    startRecording();
    settle();
    EXPECT_FALSE(detected->isVisible());
    EXPECT_TRUE(ended->isVisible());

    // Pausing is still a recording, so the end prompt stays. The second call resumes the recording
    // before it is stopped.
    m_vm->recorder().pauseResumeRecording();
    settle();
    EXPECT_TRUE(ended->isVisible());
    m_vm->recorder().pauseResumeRecording();

    // The detection still set when the recording ends shows again.
    stopRecording(5, 4096);
    settle();
    // After the stop, the detection that was never withdrawn shows again, and the end prompt
    // hides.
    EXPECT_TRUE(detected->isVisible());
    EXPECT_FALSE(ended->isVisible());
}

// Both banners' buttons are clicked before any settle. The fake detector must log one answer per
// click, in click order.
TEST_F(MeetingBanner, ButtonsInTheWindowAnswerTheDetector)
{
    makeWindow();
    m_meetings->offer(zoomCall());
    settle();
    MeetingAlertBanner* detected = m_window->meetingBanners()->detectedBanner();
    QTest::mouseClick(detected->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(detected->secondaryButton(), Qt::LeftButton);

    startRecording();
    m_meetings->offerToStop(zoomCall(), 9);
    settle();
    MeetingAlertBanner* ended = m_window->meetingBanners()->endBanner();
    ASSERT_TRUE(ended->isVisible());
    QTest::mouseClick(ended->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(ended->secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(m_meetings->answers, (QStringList{"confirmStartRecording", "dismissDetectedMeeting",
                                                "confirmStopRecording", "dismissMeetingEndPrompt"}));
}

// Checks the stacking: the banner sits at y 56 with 24-pixel side margins, and the status message
// sits 8 pixels below it.
TEST_F(MeetingBanner, BannersAndTheStatusMessageStackFromTheTop)
{
    makeWindow();
    startRecording();
    m_meetings->offerToStop(zoomCall(), 9);
    // Copying a transcript raises a status message, so a banner and the message are visible at the
    // same time.
    m_vm->processing().copyTranscript(QStringLiteral("words"));
    settle();
    MeetingAlertBanner* ended = m_window->meetingBanners()->endBanner();
    StatusMessageView* status = m_window->statusMessage();
    ASSERT_TRUE(ended->isVisible());
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(ended->y(), 56);
    EXPECT_EQ(ended->x(), 24);
    EXPECT_EQ(ended->width(), m_window->width() - 48);
    // geometry().bottom() is y + height − 1. For a banner at y 56 that is 80 pixels tall, bottom
    // is 135, so the status message belongs at 135 + 1 + 8 = 144.
    EXPECT_EQ(status->y(), ended->geometry().bottom() + 1 + 8);

    m_meetings->offerToStop(std::nullopt, std::nullopt);
    settle();
    // With the banner gone, the status message moves up to take the banner's top slot.
    EXPECT_EQ(status->y(), 56);
}
