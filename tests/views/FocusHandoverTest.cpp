// Where the keyboard goes when the control holding it goes away: never to the
// window's first control and never onto a source switch, where the next Space
// would change what is being recorded.

#include "support/QtPrinters.h"
#include "KeyboardWalk.h"
#include "WindowFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/TrimSession.h"
#include "views/common/FocusRing.h"
#include "views/common/PlainButton.h"
#include "views/detail/DetailHeader.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/TrimHandle.h"
#include "views/detail/TrimOverlay.h"
#include "views/detail/WaveformVisualizerView.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/MergePanel.h"
#include "views/sidebar/SidebarView.h"
#include "views/sourcebar/SourceControlBar.h"
#include "views/transport/RecordButton.h"
#include "views/transport/TransportControlsView.h"
#include "views/window/MeetingAlertBanner.h"
#include "views/window/MeetingAlertBannerButton.h"
#include "views/window/MeetingAlertBanners.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// Every control the keyboard visits while it lives.
class FocusTrail : public QObject {
public:
    FocusTrail() { qApp->installEventFilter(this); }

    QList<QPointer<QWidget>> visited;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            visited.append(static_cast<QWidget*>(watched));
        return false;
    }
};

class KeyboardHandover : public WindowFixture {
protected:
    SourceControlBar& sourceBar() const { return *m_window->sourceControlBar(); }
    WaveformVisualizerView& detail() const { return *static_cast<WaveformVisualizerView*>(m_window->detailArea()); }
    PlaybackWaveformView* playback() const { return detail().playbackView(); }
    QWidget* startHandle() const
    {
        return playback() ? playback()->trimOverlay()->handle(TrimOverlay::Handle::start) : nullptr;
    }

    // The controls where a stray Space changes what is recorded, or where
    // the keyboard starts again from the top of the window.
    QString strayVisit(const FocusTrail& trail) const
    {
        for (const QPointer<QWidget>& widget : trail.visited) {
            if (widget && (widget == sourceBar().micToggle() || widget == sourceBar().systemToggle()
                           || sourceBar().isAncestorOf(widget)))
                return KeyboardWalk::describe(widget);
        }
        return {};
    }

    void chooseFromRowMenu(const RecordingItem& item, const QString& label)
    {
        QMenu menu;
        rowMenu(item, menu);
        for (QAction* action : menu.actions()) {
            if (action->text() == label) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << label.toStdString();
    }

    void resolveStart()
    {
        m_recorder->starts.resolveLast();
        ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
    }

    void resolveStop()
    {
        m_recorder->writeCaptureFile(4096);
        m_recorder->stops.resolveLast({5.0, {}});
        ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));
    }
};

} // namespace

// Tab to Record, Space: the recording starts and the keyboard waits for Stop,
// so the next Space stops and saves it, both sources on throughout.
TEST_F(KeyboardHandover, SpaceStartsARecordingAndTheNextSpaceStopsAndSavesIt)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    auto* ring = m_window->findChild<FocusRing*>();
    RecordButton* record = transport().recordButton();
    ASSERT_TRUE(tabTo(record));
    FocusTrail trail;

    pressKey(Qt::Key_Space);
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    // The recorder takes its time to start: the keyboard waits for Stop
    // somewhere no key changes anything.
    pump(100);
    EXPECT_NE(focused(), sourceBar().micToggle());
    resolveStart();
    ASSERT_TRUE(waitFor([&] { return focused() == transport().stopButton(); }))
        << KeyboardWalk::describe(focused()).toStdString();
    EXPECT_EQ(ring->target(), transport().stopButton()) << "ringed, as Tab left it";

    pressKey(Qt::Key_Space);
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    resolveStop();
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return focused() == record; })) << KeyboardWalk::describe(focused()).toStdString();

    EXPECT_EQ(strayVisit(trail), QString());
    EXPECT_TRUE(m_vm->sources().isMicEnabled());
    EXPECT_TRUE(m_vm->sources().isSystemAudioEnabled());
    EXPECT_TRUE(sourceBar().micToggle()->isChecked());
    EXPECT_TRUE(sourceBar().systemToggle()->isChecked());
    // What the recorder was asked to capture when the recording ended.
    EXPECT_TRUE(m_recorder->micEnabled);
    EXPECT_TRUE(m_recorder->systemAudioEnabled);
}

TEST_F(KeyboardHandover, AControlThatGoesHandsTheKeyboardToTheOneInItsPlace)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    struct Case {
        const char* name;
        // Brings the window there and puts the keyboard on the control: true when it holds it.
        std::function<bool()> reach;
        // What takes the control away.
        std::function<void()> act;
        // Where the keyboard should be then.
        std::function<QWidget*()> successor;
    };
    auto recordingWithSelection = [this, standup] {
        m_vm->library().selectRecording(standup);
        settle();
    };
    // Trim mode opened from its button: the keyboard on the range's start.
    auto inTrimMode = [&] {
        recordingWithSelection();
        if (!tabTo(detail().header()->trimButton()))
            return false;
        pressKey(Qt::Key_Space);
        return waitFor([&] { return startHandle() && focused() == startHandle(); });
    };
    auto inMergeMode = [this, standup, planning] {
        chooseFromRowMenu(standup, QStringLiteral("Merge with other recordings..."));
        m_vm->merge().toggleMergeSelection(planning);
        settle();
    };
    const Case cases[] = {
        {"Stop, pressed: Record once the recording is saved",
         [&] {
             startRecording();
             return tabTo(transport().stopButton());
         },
         [&] {
             pressKey(Qt::Key_Space);
             resolveStop();
         },
         [&] { return transport().recordButton(); }},
        {"Done, pressed: Record",
         [&] {
             startRecording();
             return tabTo(transport().doneButton());
         },
         [&] {
             pressKey(Qt::Key_Space);
             resolveStop();
         },
         [&] { return transport().recordButton(); }},
        {"Pause, greyed out while the recording is saved: Record",
         [&] {
             startRecording();
             return tabTo(transport().pauseResumeButton());
         },
         [&] {
             m_vm->recorder().stopRecording();
             resolveStop();
         },
         [&] { return transport().recordButton(); }},
        {"Play, as a recording starts from the tray: Stop",
         [&] {
             recordingWithSelection();
             return tabTo(transport().playPauseButton());
         },
         [&] {
             m_vm->recorder().startNewRecording();
             resolveStart();
         },
         [&] { return transport().stopButton(); }},
        {"Export, as the selection goes: Record",
         [&] {
             recordingWithSelection();
             return tabTo(transport().exportButton());
         },
         [&] { m_vm->library().setSelectedRecording(std::nullopt); },
         [&] { return transport().recordButton(); }},
        {"a detected meeting's Record: Stop",
         [&] {
             m_meetings->offer(DetectedMeeting{QStringLiteral("Zoom"), QStringLiteral("Design review"),
                                               QStringLiteral("Zoom Meeting"), QStringLiteral("us.zoom.xos"),
                                               Date::now()});
             settle();
             return tabTo(m_window->meetingBanners()->detectedBanner()->primaryButton());
         },
         [&] {
             pressKey(Qt::Key_Space);
             // The detector answers with its start request.
             m_meetings->onStart(*m_meetings->detected);
             resolveStart();
         },
         [&] { return transport().stopButton(); }},
        {"Trim: the range's start",
         [&] {
             recordingWithSelection();
             return tabTo(detail().header()->trimButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return startHandle(); }},
        {"Trim from the row's menu: the range's start",
         [&] {
             recordingWithSelection();
             return tabTo(sidebar().list());
         },
         [&] { chooseFromRowMenu(standup, QStringLiteral("Trim Recording...")); },
         [&] { return startHandle(); }},
        {"the range's start, as trim mode ends: Trim, which opened it",
         [&] { return inTrimMode(); },
         [&] { m_vm->trim().cancelTrimming(); },
         [&] { return detail().header()->trimButton(); }},
        {"the trim bar's Cancel, pressed: the list, which opened trim mode",
         [&] {
             recordingWithSelection();
             if (!tabTo(sidebar().list()))
                 return false;
             chooseFromRowMenu(standup, QStringLiteral("Trim Recording..."));
             return tabTo(playback()->trimBar()->cancelButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return sidebar().list(); }},
        {"Done of trim mode, pressed: Trim",
         [&] {
             return inTrimMode() && tabTo(detail().header()->doneButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return detail().header()->trimButton(); }},
        {"Trim & Save, as the cut runs: the cut's Cancel",
         [&] {
             return inTrimMode() && tabTo(playback()->trimBar()->saveButton());
         },
         [&] {
             m_vm->trim().setTrimStartTime(5.0);
             m_vm->trim().executeTrim(true);
         },
         [&] { return playback()->trimBar()->cancelButton(); }},
        {"the cut's Cancel, as the cut is saved as new: Trim",
         [&] {
             if (!inTrimMode())
                 return false;
             m_vm->trim().setTrimStartTime(5.0);
             m_vm->trim().executeTrim(true);
             settle();
             return tabTo(playback()->trimBar()->cancelButton());
         },
         [&] { m_trimmer->writeAndFinish(0, 2.0); },
         [&] { return detail().header()->trimButton(); }},
        {"Enhance Voice, pressed: the run's Cancel",
         [&] {
             recordingWithSelection();
             return tabTo(detail().header()->enhanceButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return detail().header()->cancelEnhancingButton(); }},
        {"the run's Cancel, pressed: Enhance Voice",
         [&] {
             recordingWithSelection();
             m_vm->processing().enhanceRecording(standup);
             settle();
             return tabTo(detail().header()->cancelEnhancingButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return detail().header()->enhanceButton(); }},
        {"Cancel of merge mode, pressed: the list",
         [&] {
             inMergeMode();
             return tabTo(sidebar().mergePanel()->cancelButton());
         },
         [&] { pressKey(Qt::Key_Space); },
         [&] { return sidebar().list(); }},
        {"Merge, greyed out while the merge runs: its Cancel",
         [&] {
             inMergeMode();
             return tabTo(sidebar().mergePanel()->mergeButton());
         },
         [&] { m_vm->merge().executeMerge(); },
         [&] { return sidebar().mergePanel()->cancelButton(); }},
        {"the merge's Cancel, as the merge is done: the list",
         [&] {
             inMergeMode();
             m_vm->merge().executeMerge();
             settle();
             return tabTo(sidebar().mergePanel()->cancelButton());
         },
         [&] { m_merger->writeAndFinish(0, 3.0); },
         [&] { return sidebar().list(); }},
        {"the rename field, Return: the list",
         [&] {
             recordingWithSelection();
             if (!tabTo(sidebar().list()))
                 return false;
             pressKey(Qt::Key_F2);
             return waitFor([&] { return renameField(standup) && renameField(standup)->isReady(); });
         },
         [&] {
             QTest::keyClicks(focused(), " notes");
             pressKey(Qt::Key_Return);
         },
         [&] { return sidebar().list(); }},
        {"the rename field, Escape: the list",
         [&] {
             recordingWithSelection();
             if (!tabTo(sidebar().list()))
                 return false;
             pressKey(Qt::Key_F2);
             return waitFor([&] { return renameField(standup) && renameField(standup)->isReady(); });
         },
         [&] { pressKey(Qt::Key_Escape); },
         [&] { return sidebar().list(); }},
        {"the chosen tab, as a recording starts: the list",
         [&] {
             recordingWithSelection();
             return tabTo(detail().tabPicker()->button(DetailViewTab::waveform));
         },
         [&] {
             m_vm->recorder().startNewRecording();
             resolveStart();
         },
         [&] { return sidebar().list(); }},
        {"the list, as its last recording is deleted: Record",
         [&] {
             const auto& listed = sidebar().listedRecordings();
             m_vm->library().selectRecording(listed.first());
             m_vm->library().deleteRecording(listed.last());
             settle();
             return tabTo(sidebar().list());
         },
         [&] { pressKey(Qt::Key_Delete); },
         [&] { return transport().recordButton(); }},
        {"a control destroyed while it holds the keyboard: its bar's Record",
         [&] {
             auto* extra = new QPushButton(QStringLiteral("Extra"), &transport());
             extra->setObjectName(QStringLiteral("extraButton"));
             extra->setFocusPolicy(Qt::TabFocus);
             extra->show();
             return tabTo(extra);
         },
         [&] { delete transport().findChild<QPushButton*>(QStringLiteral("extraButton")); },
         [&] { return transport().recordButton(); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        m_vm.reset();
        for (const RecordingItem& item : {standup, planning})
            writeFile(audioPath(item), item.fileSizeBytes);
        seedLibrary({standup, planning});
        makeWindow();
        if (!c.reach()) {
            ADD_FAILURE() << "never reached the control; the keyboard is on "
                          << KeyboardWalk::describe(focused()).toStdString();
            continue;
        }
        FocusTrail trail;
        c.act();
        EXPECT_TRUE(waitFor([&] { return c.successor() && focused() == c.successor(); }))
            << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
        EXPECT_EQ(strayVisit(trail), QString());
    }
}
