// Trim mode in the Audio pane: the header's buttons, the range line, the
// handles on the waveform, the trim bar and the confirmation.

#include "PaneFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/StatusLine.h"
#include "viewmodels/TrimSession.h"
#include "views/detail/DetailHeader.h"
#include "views/detail/PlaybackWaveformCanvas.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/TrimConfirmDialog.h"
#include "views/detail/TrimHandle.h"
#include "views/detail/TrimInfoLine.h"
#include "views/detail/TrimOverlay.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Seeds one recording, opens the detail area and enters trim mode through the header's button. It
// then drives the overlay with real mouse and key events, and checks the results on the view
// model, the fake player and the fake trimmer.
class TrimSelection : public PaneFixture {
protected:
    // A selected recording of `duration` seconds, in trim mode through the header.
    PlaybackWaveformView& trimming(double duration)
    {
        RecordingItem item = makeRecording(QStringLiteral("Interview"), 3);
        // The duration is set per test to fix the time scale: on the 720-point canvas, 72 s gives
        // 10 points per second.
        item.duration = duration;
        seedLibrary({item});
        makeDetailArea();
        // Settling lets queued updates reach the widgets before the trim button is clicked.
        settle();
        QTest::mouseClick(m_area->header()->trimButton(), Qt::LeftButton);
        settle();
        return *m_area->playbackView();
    }

    // Presses at `from` on the waveform and drags to `to`.
    void drag(TrimOverlay* overlay, double from, double to)
    {
        // Presses and moves go at half the overlay's height, the same y throughout the drag.
        const int y = overlay->height() / 2;
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(int(from), y));
        // Two moves are sent, halfway and then at the target, as QMouseEvents that report the left
        // button held, so the overlay sees a drag and not a hover.
        for (const double x : {from + (to - from) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), overlay->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(overlay, &move);
        }
        // The release is clamped to 0 through 719, inside the 720-point canvas. Only the moves
        // carry an x outside it, such as 900.
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(int(std::clamp(to, 0.0, 719.0)), y));
        settle();
    }
};

} // namespace

TEST_F(TrimSelection, HeaderEntersAndLeavesTrimMode)
{
    PlaybackWaveformView& pane = trimming(90);
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_TRUE(m_area->header()->doneButton()->isVisible());
    EXPECT_TRUE(pane.trimInfoLine()->isVisible());
    EXPECT_TRUE(pane.trimOverlay()->isVisible());
    EXPECT_TRUE(pane.trimBar()->isVisible());
    // A fresh range covers the whole 90 s, so start, end and length read 0:00, 1:30 and 1:30.
    EXPECT_EQ(pane.trimInfoLine()->startText(), "0:00");
    EXPECT_EQ(pane.trimInfoLine()->endText(), "1:30");
    EXPECT_EQ(pane.trimInfoLine()->durationText(), "1:30");

    // Done leaves trim mode, hides the overlay and the bar, and shows the trim button again.
    QTest::mouseClick(m_area->header()->doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
    EXPECT_FALSE(pane.trimOverlay()->isVisible());
    EXPECT_FALSE(pane.trimBar()->isVisible());
    EXPECT_TRUE(m_area->header()->trimButton()->isVisible());
}

TEST_F(TrimSelection, HandlesMoveTheRangeAndClicksBesideThemDoNothing)
{
    PlaybackWaveformView& pane = trimming(72);
    TrimOverlay* overlay = pane.trimOverlay();
    // The x values below rely on this width: 10 points per second for 72 s.
    ASSERT_EQ(pane.canvas()->width(), 720);
    // Over the waveform in the pane, with room for the end handle past its trailing edge.
    EXPECT_EQ(overlay->parentWidget(), &pane);
    EXPECT_FALSE(overlay->isWindow());
    // The overlay is the canvas widened by 7 points on the right, so the end handle, drawn at 720
    // − 7 = 713, can stand at the trailing edge.
    EXPECT_EQ(overlay->geometry(), pane.canvas()->geometry().adjusted(0, 0, 7, 0));

    // Pressing at 713 grabs the end handle. Dragging it to 900 holds the end at the 72 s duration.
    drag(overlay, 713, 900); // the end handle beyond the trailing edge
    EXPECT_EQ(m_vm->trim().trimEndTime(), 72);
    // 360 / 720 × 72 = 36 s.
    drag(overlay, 713, 360);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimEndTime(), 36);
    // Pressing at 3 grabs the start handle at x 0. At 120 the start reads 12 s, which leaves 36 −
    // 12 = 24 s.
    drag(overlay, 3, 120);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimStartTime(), 12);
    EXPECT_EQ(pane.trimInfoLine()->durationText(), "0:24");
    // Past the end handle, the start stops 16 points before it.
    drag(overlay, 120 + 3, 700);
    // The end handle stands at 360, so the start stops at 344 points: 344 / 720 × 72 = 34.4 s.
    EXPECT_DOUBLE_EQ(m_vm->trim().trimStartTime(), (360.0 - 16) / 720 * 72);

    // A click at 600, away from both handles, must neither seek the player nor move the range.
    const double position = m_player->currentTime();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(600, overlay->height() / 2));
    settle();
    EXPECT_EQ(m_player->currentTime(), position);
    EXPECT_EQ(m_vm->trim().trimEndTime(), 36);
}

TEST_F(TrimSelection, PreviewButtonFollowsThePreview)
{
    PlaybackWaveformView& pane = trimming(60);
    QPushButton* preview = pane.trimBar()->previewButton();
    EXPECT_EQ(preview->text(), "Play Selection");
    // With the end at 10 s the preview plays up to 10 s. Moving the player to 10.2, past the end,
    // must turn the button back to "Play Selection".
    m_vm->trim().setTrimEndTime(10);
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(preview->text(), "Stop Preview");
    m_player->advanceTo(10.2);
    // waitFor polls because the text may change only after the event loop runs.
    ASSERT_TRUE(waitFor([&] { return preview->text() == "Play Selection"; }));
}

TEST_F(TrimSelection, ConfirmationNamesTheRangeAndStartsTheCut)
{
    PlaybackWaveformView& pane = trimming(200);
    // 65 to 130.5 selects 65.5 s. The message reads it as 1:05 and the end as 2:10, so seconds are
    // truncated.
    m_vm->trim().setTrimStartTime(65);
    m_vm->trim().setTrimEndTime(130.5);
    QTest::mouseClick(pane.trimBar()->saveButton(), Qt::LeftButton);
    TrimConfirmDialog* dialog = pane.trimConfirmation();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Trim Recording");
    EXPECT_EQ(dialog->message(),
              "Selected length: 1:05 (from 1:05 to 2:10). Save as a new recording or replace original?");

    // Cancel closes the dialog and leaves the trimmer uncalled.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !pane.trimConfirmation(); }));
    EXPECT_EQ(m_trimmer->calls.count(), 0);

    QTest::mouseClick(pane.trimBar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pane.trimConfirmation());
    // Save as new closes the dialog and calls the trimmer once, with the range exactly as set and
    // not rounded.
    QTest::mouseClick(pane.trimConfirmation()->saveAsNewButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !pane.trimConfirmation(); }));
    ASSERT_EQ(m_trimmer->calls.count(), 1);
    EXPECT_EQ(m_trimmer->requests.first().start, 65);
    EXPECT_EQ(m_trimmer->requests.first().end, 130.5);
}

TEST_F(TrimSelection, TheCutShowsItsFigureInTheBarWhoseCancelStopsIt)
{
    PlaybackWaveformView& pane = trimming(60);
    TrimBar* bar = pane.trimBar();
    EXPECT_TRUE(bar->progressText().isEmpty());
    m_vm->trim().setTrimStartTime(5);
    // executeTrim starts the cut without the dialog. While it runs, the bar hides save and preview
    // and shows a progress text.
    m_vm->trim().executeTrim(true);
    settle();
    EXPECT_EQ(bar->progressText(), QStringLiteral("Cropping audio..."));
    EXPECT_FALSE(bar->saveButton()->isVisible());
    EXPECT_FALSE(bar->previewButton()->isVisible());

    // The fake trimmer's callback takes a fraction, so 0.42 must read 42%.
    m_trimmer->requests.first().onProgress(0.42);
    ASSERT_TRUE(waitFor([&] { return bar->progressText() == QStringLiteral("Cropping audio... 42%"); }));

    // Cancel in the bar marks the call cancelled. Resolving it afterwards lets the cut finish: the
    // status reads "Trim cancelled", trim mode ends and the library still holds one recording.
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(m_trimmer->calls.isCancelled(0));
    m_trimmer->calls.resolve(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage() == QStringLiteral("Trim cancelled"); }));
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(m_vm->library().recordings().size(), 1);
}

// Each handle is a control of its own: Tab reaches it, the arrows move it a
// tenth (Shift: a second), Home and End as far as a drag could, and a screen
// reader reads its time.
TEST_F(TrimSelection, HandlesMoveByKeysAndAreReadAsSliders)
{
    PlaybackWaveformView& pane = trimming(72);
    ASSERT_EQ(pane.canvas()->width(), 720);
    TrimOverlay* overlay = pane.trimOverlay();
    TrimHandle* start = overlay->handle(TrimOverlay::Handle::start);
    TrimHandle* end = overlay->handle(TrimOverlay::Handle::end);
    ASSERT_TRUE(start->isVisible());
    // The window must be active for key clicks to reach the focused handle.
    m_area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_area.get()));

    using Which = TrimOverlay::Handle;
    // The rows run in order, each starting where the last left off. Both ends are checked after
    // every key, so a key on one handle must never move the other.
    const struct {
        Which handle;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double startTime, endTime;
    } steps[] = {
        {Which::start, Qt::Key_Right, Qt::NoModifier, 0.1, 72},
        {Which::start, Qt::Key_Right, Qt::ShiftModifier, 1.1, 72},
        {Which::start, Qt::Key_Left, Qt::NoModifier, 1.0, 72},
        // As far as the end handle's 16 points allow: 704 of 720 points...
        {Which::start, Qt::Key_End, Qt::NoModifier, 70.4, 72},
        // ...where it holds the end handle just as far away.
        {Which::end, Qt::Key_Left, Qt::NoModifier, 70.4, 72},
        {Which::start, Qt::Key_Home, Qt::NoModifier, 0, 72},
        {Which::end, Qt::Key_Right, Qt::NoModifier, 0, 72},
        {Which::end, Qt::Key_Left, Qt::ShiftModifier, 0, 71},
        {Which::end, Qt::Key_Home, Qt::NoModifier, 0, 1.6},
        {Which::end, Qt::Key_End, Qt::NoModifier, 0, 72},
        // Other modifiers leave the handle alone.
        {Which::end, Qt::Key_Left, Qt::ControlModifier, 0, 72},
    };
    // For example, Home on the end handle with the start at 0 gives 16 points at 10 points per
    // second, 1.6 s. Right on an end already at 72 stays at 72.
    for (const auto& step : steps) {
        TrimHandle* handle = overlay->handle(step.handle);
        handle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(handle, step.key, step.modifiers);
        EXPECT_NEAR(m_vm->trim().trimStartTime(), step.startTime, 1e-9) << step.key;
        EXPECT_NEAR(m_vm->trim().trimEndTime(), step.endTime, 1e-9) << step.key;
    }
    settle();

    // The controls stand where their handles are drawn.
    m_vm->trim().setTrimStartTime(12);
    m_vm->trim().setTrimEndTime(36);
    // The pure overlay() rules, given the same width, duration and range, must place each handle
    // widget's left edge at its drawn x, truncated to int.
    const auto drawn = TrimHandleRules::overlay(720, 72, 12, 36);
    EXPECT_EQ(start->geometry().left(), int(drawn.startHandleX));
    EXPECT_EQ(end->geometry().left(), int(drawn.endHandleX));
    EXPECT_EQ(pane.trimInfoLine()->durationText(), "0:24");

    // In the Tab order between the waveform and the trim bar.
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), end);
    QTest::keyClick(end, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane.trimBar()->cancelButton());

    // The start handle's maximum is the end at 360 points minus 16, 34.4 s. Setting 20.04 lands on
    // the tenth 20, and 99 is held at that maximum.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(start);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Slider);
    EXPECT_EQ(face->text(QAccessible::Name), "Trim Start");
    EXPECT_EQ(face->text(QAccessible::Value), "0:12.0");
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 12);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), (360.0 - 16) / 720 * 72);
    value->setCurrentValue(20.04);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimStartTime(), 20);
    value->setCurrentValue(99);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimStartTime(), (360.0 - 16) / 720 * 72);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(end)->text(QAccessible::Name), "Trim End");
}
