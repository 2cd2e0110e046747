// The detail area's choice of header, picker and pane, with the real panes.

#include "PaneFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/TrimSession.h"
#include "views/common/ElidedLabel.h"
#include "views/detail/DetailHeader.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/EmptyRecapView.h"
#include "views/detail/EmptyTranscriptView.h"
#include "views/detail/EmptyWaveformView.h"
#include "views/detail/LiveRecordingWaveformView.h"
#include "views/detail/PlaybackWaveformCanvas.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/RecapContentView.h"
#include "views/detail/SegmentButton.h"
#include "views/detail/TranscriptContentView.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Adds two helpers to PaneFixture: one changes the selection while a chosen state is still in
// place on the first recording's pane, and the other picks a tab the way a user does.
class DetailArea : public PaneFixture {
protected:
    // Selects the second of two recordings after `underWay` ran on the
    // first one's pane; the pane then shows the second either way.
    void selectSecondWhile(const std::function<void(PlaybackWaveformView&)>& underWay, bool reused)
    {
        // The two recordings differ in sample count and level (120 at 0.9 against 60 at 0.2). The
        // shownSamples check below can then pass only if the canvas holds the second recording's
        // samples and nothing left over from the first.
        RecordingItem first = makeRecording(QStringLiteral("First"), 3);
        first.waveformSamples = QList<float>(120, 0.9f);
        RecordingItem second = makeRecording(QStringLiteral("Second"), 4);
        second.waveformSamples = QList<float>(60, 0.2f);
        seedLibrary({first, second});
        makeDetailArea();
        // A pane that is not reused is deleted later: the two never share an address.
        QPointer<PlaybackWaveformView> before = m_area->playbackView();
        ASSERT_TRUE(before);
        ASSERT_EQ(before->recordingId(), first.id);
        // underWay runs before the selection changes and is not undone. Whatever it leaves behind,
        // such as a held mouse press or an open trim session, is still active when the second
        // recording is chosen.
        underWay(*before);
        settle();

        // The recording is taken from the library's own list by index 1, so the selected item is
        // the one the library holds after seeding.
        m_vm->library().setSelectedRecording(m_vm->library().recordings().at(1));
        settle();
        PlaybackWaveformView* after = m_area->playbackView();
        ASSERT_TRUE(after);
        // If the old pane has already been deleted, before.data() reads null and still differs
        // from after. The non-reused case therefore holds whether or not the deletion has happened
        // yet.
        EXPECT_EQ(after == before.data(), reused);
        EXPECT_EQ(after->recordingId(), second.id);
        EXPECT_EQ(after->findChild<ElidedLabel*>(QStringLiteral("playbackTitle"))->text(), "Second");
        EXPECT_EQ(after->canvas()->shownSamples(), second.waveformSamples);
        // A drag begun on the first pane must not show on the pane that displays the second
        // recording, whether that pane was reused or rebuilt.
        EXPECT_FALSE(after->canvas()->isDragging());
    }

    // Clicks the picker's button instead of setting the tab on the view model, so the
    // click-to-view-model path is exercised too. settle lets the area swap panes before the caller
    // checks.
    void chooseTab(DetailViewTab tab)
    {
        QTest::mouseClick(m_area->tabPicker()->button(tab), Qt::LeftButton);
        settle();
    }
};

} // namespace

TEST_F(DetailArea, WithoutSelectionEachTabShowsItsPlaceholder)
{
    makeDetailArea();
    // Clears the selection explicitly, so the test does not depend on what makeDetailArea selects.
    m_vm->library().setSelectedRecording(std::nullopt);
    settle();

    EXPECT_TRUE(m_area->tabPicker()->isVisible());
    EXPECT_FALSE(m_area->header()->isVisible());
    // Without a selection the header hides but the picker stays, so the user can still move
    // between the three placeholders.
    EXPECT_TRUE(qobject_cast<EmptyWaveformView*>(m_area->currentPane()));

    chooseTab(DetailViewTab::transcript);
    // The click reaches the library's activeDetailTab, and the area follows that value.
    EXPECT_EQ(m_vm->library().activeDetailTab(), DetailViewTab::transcript);
    ASSERT_EQ(m_area->currentPane(), m_area->transcriptView());
    // The transcript and recap tabs keep their content view as the current pane and show the
    // placeholder as its child. The waveform tab instead puts the placeholder itself in as the
    // pane.
    EXPECT_TRUE(m_area->transcriptView()->findChild<EmptyTranscriptView*>()->isVisible());

    chooseTab(DetailViewTab::recap);
    ASSERT_EQ(m_area->currentPane(), m_area->recapView());
    EXPECT_TRUE(m_area->recapView()->findChild<EmptyRecapView*>()->isVisible());
}

// Wrapped or not, every line of a placeholder's texts shows: each label is
// as wide as the pane and as tall as its lines.
TEST_F(DetailArea, PlaceholderTextsShowWholeAtEveryWidth)
{
    // These are factories, not instances, so each width gets a newly built view and no layout from
    // an earlier width carries over.
    const std::function<PlaceholderView*()> views[] = {
        [] { return new EmptyWaveformView; },
        [] { return new EmptyTranscriptView; },
        [] { return new EmptyRecapView; },
    };
    for (const auto& make : views) {
        for (const int width : {180, 320, 550, 900}) {
            // The unique_ptr deletes each view before the next one is built, and the trace names
            // the view and width when a check fails.
            std::unique_ptr<PlaceholderView> view(make());
            SCOPED_TRACE(view->objectName().toStdString() + " at " + std::to_string(width));
            view->resize(width, 500);
            view->show();
            settle();
            for (const char* name : {"placeholderTitle", "placeholderSubtitle"}) {
                auto* label = view->findChild<QLabel*>(QLatin1String(name));
                ASSERT_TRUE(label) << name;
                // The label must span the layout's whole column: the contents width minus the
                // layout's left and right margins. For example, at width 320 with no frame and
                // margins of 20 on each side, the label must be 280 wide.
                EXPECT_EQ(label->width(), view->contentsRect().width() - view->layout()->contentsMargins().left()
                                              - view->layout()->contentsMargins().right())
                    << name;
                // heightForWidth gives the height the label needs at its actual width. A shorter
                // label would cut off its last wrapped line.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << name << " view " << view->width() << "x" << view->height() << " label " << label->width();
                // A label that sticks out of the view's rect would be cut off at the view's edge,
                // even if it is tall enough.
                EXPECT_TRUE(view->rect().contains(label->geometry())) << name;
            }
        }
    }
}

TEST_F(DetailArea, HeaderBelongsToTheAudioTabOfASelectedRecording)
{
    seedLibrary({makeRecording(QStringLiteral("Standup"), 3)});
    makeDetailArea();

    // The test never selects anything itself, so this shows that a seeded recording is already
    // selected once the area exists.
    ASSERT_TRUE(m_vm->library().selectedRecording());
    EXPECT_TRUE(m_area->header()->isVisible());
    // With no enhanced file, the enhance button shows and the switch between original and enhanced
    // stays hidden. The next test covers the opposite case.
    EXPECT_TRUE(m_area->header()->enhanceButton()->isVisible());
    EXPECT_FALSE(m_area->header()->enhancedSwitch()->isVisible());
    EXPECT_TRUE(m_area->header()->trimButton()->isVisible());
    auto* playback = qobject_cast<PlaybackWaveformView*>(m_area->currentPane());
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->recordingId(), m_vm->library().selectedRecording()->id);

    chooseTab(DetailViewTab::transcript);
    EXPECT_FALSE(m_area->header()->isVisible());
    EXPECT_TRUE(m_area->tabPicker()->isVisible());
    // playbackView reads null once another tab is chosen, so the playback pane is not kept hidden
    // behind the transcript.
    EXPECT_EQ(m_area->playbackView(), nullptr) << "leaving the tab drops the playback pane's state";
}

TEST_F(DetailArea, EnhancementSlotShowsTheSwitchBeforeAnyRunningEnhancement)
{
    RecordingItem enhanced = makeRecording(QStringLiteral("Enhanced"), 3);
    // The recording names an enhanced file, and a 4096-byte file of that name is written in the
    // audio file's folder, so an enhancement exists before the area is built.
    enhanced.enhancedFileName = QStringLiteral("Enhanced_enhanced.mp3");
    writeFile(QFileInfo(audioPath(enhanced)).dir().filePath(*enhanced.enhancedFileName), 4096);
    seedLibrary({enhanced});
    makeDetailArea();

    // An enhancement is started on a recording that already has one. The header still shows the
    // switch, not the running badge.
    m_vm->processing().enhanceRecording(*m_vm->library().selectedRecording());
    settle();
    EXPECT_TRUE(m_area->header()->enhancedSwitch()->isVisible());
    EXPECT_FALSE(m_area->header()->enhancingBadge()->isVisible());
    EXPECT_FALSE(m_area->header()->enhanceButton()->isVisible());

    // Clicking the enhanced segment switches the library to the enhanced audio, as
    // isPlayingEnhanced reports.
    QTest::mouseClick(m_area->header()->enhancedSegment(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_vm->library().isPlayingEnhanced());
}

TEST_F(DetailArea, RunningEnhancementShowsItsBadge)
{
    seedLibrary({makeRecording(QStringLiteral("Plain"), 3)});
    makeDetailArea();

    // The click goes through the header's button to processing. The badge then takes the button's
    // place while the recording's id is in enhancingRecordingIDs.
    QTest::mouseClick(m_area->header()->enhanceButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_vm->processing().enhancingRecordingIDs().contains(m_vm->library().selectedRecording()->id));
    EXPECT_TRUE(m_area->header()->enhancingBadge()->isVisible());
    EXPECT_FALSE(m_area->header()->enhanceButton()->isVisible());
}

TEST_F(DetailArea, ARecordingReplacesAnyTabWithTheLivePaneUntilIdleAgain)
{
    seedLibrary({makeRecording(QStringLiteral("Earlier"), 30)});
    makeDetailArea();
    // The transcript tab is chosen first, so the test shows that the live pane replaces any tab
    // and that the waveform tab is active again afterwards.
    chooseTab(DetailViewTab::transcript);

    // The fake recorder holds the start until starts.resolveLast, so the checks below see the
    // starting state.
    m_vm->recorder().startNewRecording();
    settle();
    EXPECT_TRUE(qobject_cast<LiveRecordingWaveformView*>(m_area->currentPane())) << "from the starting state on";
    EXPECT_FALSE(m_area->tabPicker()->isVisible());
    EXPECT_FALSE(m_area->header()->isVisible());

    m_recorder->starts.resolveLast();
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
    // A 4096-byte capture file is written before stopping, so the stop has audio to hand back.
    m_recorder->writeCaptureFile(4096);
    m_vm->recorder().stopRecording();
    settle();
    EXPECT_TRUE(qobject_cast<LiveRecordingWaveformView*>(m_area->currentPane())) << "while stopping";

    // Resolves the held stop with a duration of 12.0 and 120 samples at 0.4.
    m_recorder->stops.resolveLast({12.0, QList<float>(120, 0.4f)});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));
    settle();
    // Once idle, the live pane is gone, the picker is back, and the playback pane shows whichever
    // recording is now selected.
    EXPECT_EQ(m_area->liveView(), nullptr);
    EXPECT_TRUE(m_area->tabPicker()->isVisible());
    EXPECT_EQ(m_vm->library().activeDetailTab(), DetailViewTab::waveform);
    ASSERT_TRUE(m_area->playbackView());
    EXPECT_EQ(m_area->playbackView()->recordingId(), m_vm->library().selectedRecording()->id);
}

// Another selection is shown in the pane that is there when nothing is under
// way in it; a drag or trim mode never carries over to the other recording.
TEST_F(DetailArea, AnotherSelectionReusesAnIdlePlaybackPane)
{
    // Nothing is under way, so the same pane object must show the second recording.
    selectSecondWhile([](PlaybackWaveformView&) {}, true);
}

TEST_F(DetailArea, AnotherSelectionDuringADragBuildsAFreshPlaybackPane)
{
    selectSecondWhile(
        [](PlaybackWaveformView& pane) {
            // The press is never released, so the canvas is still mid-drag when the selection
            // changes.
            QTest::mousePress(pane.canvas(), Qt::LeftButton, {}, pane.canvas()->rect().center());
            ASSERT_TRUE(pane.canvas()->isDragging());
        },
        false);
}

TEST_F(DetailArea, AnotherSelectionInTrimModeBuildsAFreshPlaybackPane)
{
    // Trim mode is opened on the first recording, which is the one selected at that point.
    selectSecondWhile([this](PlaybackWaveformView&) { m_vm->trim().startTrimming(*m_vm->library().selectedRecording()); },
                      false);
    // Cancelling after the checks leaves no trim session open when the fixture tears down.
    m_vm->trim().cancelTrimming();
}
