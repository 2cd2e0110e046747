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
    // The filter is installed on the whole application, so focus entering any widget in any window
    // is recorded. Qt drops the filter when this object is destroyed, so a trail records only
    // during its own scope.
    FocusTrail() { qApp->installEventFilter(this); }

    // QPointer entries read null once their widget is deleted. Both strayVisit and visitsIn skip
    // null entries.
    QList<QPointer<QWidget>> visited;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            visited.append(static_cast<QWidget*>(watched));
        // Returning false lets every event still reach its widget; the trail only watches.
        return false;
    }
};

// Window accessors plus helpers that release the fake recorder's held start and stop and wait
// until the view model reports the new state.
class KeyboardHandover : public WindowFixture {
protected:
    SourceControlBar& sourceBar() const { return *m_window->sourceControlBar(); }
    // The static_cast relies on the main window's detail area being a WaveformVisualizerView.
    WaveformVisualizerView& detail() const { return *static_cast<WaveformVisualizerView*>(m_window->detailArea()); }
    PlaybackWaveformView* playback() const { return detail().playbackView(); }
    QWidget* startHandle() const
    {
        // Returns null while no playback pane exists, so waitFor predicates can test for it before
        // comparing it with focused().
        return playback() ? playback()->trimOverlay()->handle(TrimOverlay::Handle::start) : nullptr;
    }

    // The controls where a stray Space changes what is recorded, or where
    // the keyboard starts again from the top of the window.
    QString strayVisit(const FocusTrail& trail) const
    {
        // Returns the first offending entry's description. An empty string therefore means no
        // stray visit, which is what the tests compare against.
        for (const QPointer<QWidget>& widget : trail.visited) {
            // The two toggles are matched by identity, and any other widget inside the source bar
            // by ancestry.
            if (widget && (widget == sourceBar().micToggle() || widget == sourceBar().systemToggle()
                           || sourceBar().isAncestorOf(widget)))
                return KeyboardWalk::describe(widget);
        }
        return {};
    }

    // The controls of the main window that gained the keyboard, in order.
    QStringList visitsIn(const FocusTrail& trail) const
    {
        QStringList visits;
        for (const QPointer<QWidget>& widget : trail.visited) {
            // Focus in other top-level windows, such as the extra window one case opens, is left
            // out, so only the main window's own steps are compared.
            if (widget && widget->window() == m_window.get())
                visits.append(KeyboardWalk::describe(widget));
        }
        return visits;
    }

    void chooseFromRowMenu(const RecordingItem& item, const QString& label)
    {
        // The menu is filled by rowMenu but never shown. Triggering the matching action runs it
        // without a popup, and a missing entry fails the test instead of silently doing nothing.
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
        // A 4096-byte capture file is written before the stop resolves, so the recorder has audio
        // to hand back when it goes idle.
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
    // The focus ring is looked up once, so a later check can confirm it moved to Stop together
    // with the keyboard.
    auto* ring = m_window->findChild<FocusRing*>();
    RecordButton* record = transport().recordButton();
    ASSERT_TRUE(tabTo(record));
    // The trail starts after Tab reached Record, so it records only the focus moves that Space
    // causes.
    FocusTrail trail;

    pressKey(Qt::Key_Space);
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    // The recorder takes its time to start: the keyboard waits for Stop
    // somewhere no key changes anything.
    pump(100);
    // Checked after the 100 ms pump, while the start is still pending, which is exactly when the
    // keyboard must not land on a source switch.
    EXPECT_NE(focused(), sourceBar().micToggle());
    resolveStart();
    ASSERT_TRUE(waitFor([&] { return focused() == transport().stopButton(); }))
        << KeyboardWalk::describe(focused()).toStdString();
    EXPECT_EQ(ring->target(), transport().stopButton()) << "ringed, as Tab left it";
    // In one step: nothing else gained the keyboard on the way.
    EXPECT_EQ(visitsIn(trail), QStringList{KeyboardWalk::describe(transport().stopButton())});

    // A second trail for the stop half. The first trail is still alive and keeps recording.
    FocusTrail back;
    pressKey(Qt::Key_Space);
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    resolveStop();
    // Two recordings: the seeded one plus the one just saved.
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return focused() == record; })) << KeyboardWalk::describe(focused()).toStdString();
    // The pump gives any late focus change time to happen before the trail is read.
    pump(50);
    EXPECT_EQ(visitsIn(back), QStringList{KeyboardWalk::describe(record)});

    // trail has covered both halves of the test, because it lives until the end.
    EXPECT_EQ(strayVisit(trail), QString());
    EXPECT_TRUE(m_vm->sources().isMicEnabled());
    EXPECT_TRUE(m_vm->sources().isSystemAudioEnabled());
    // The view model and the toggles' checked state are both checked, because a Space on a toggle
    // would flip both.
    EXPECT_TRUE(sourceBar().micToggle()->isChecked());
    EXPECT_TRUE(sourceBar().systemToggle()->isChecked());
    // What the recorder was asked to capture when the recording ended.
    EXPECT_TRUE(m_recorder->micEnabled);
    EXPECT_TRUE(m_recorder->systemAudioEnabled);
}

// Tab while the keyboard waits for Stop: it moves on from where Record was,
// and stays where the user put it once the recording runs.
TEST_F(KeyboardHandover, TabWhileTheKeyboardWaitsMovesOnFromThere)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    RecordButton* record = transport().recordButton();
    ASSERT_TRUE(tabTo(record));
    pressKey(Qt::Key_Space);
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    pump(50);
    // The chain is taken while the start is pending, so the control Tab reaches is checked against
    // the chain as it stood at that moment.
    const QList<QWidget*> chain = KeyboardWalk::tabStops(m_window.get());

    pressKey(Qt::Key_Tab);
    QWidget* stepped = focused();
    ASSERT_NE(stepped, nullptr);
    EXPECT_TRUE(chain.contains(stepped)) << KeyboardWalk::describe(stepped).toStdString();
    resolveStart();
    pump(50);
    // Once the recording runs, the keyboard stays where Tab moved it and is not pulled to Stop.
    EXPECT_EQ(focused(), stepped) << KeyboardWalk::describe(focused()).toStdString();
}

TEST_F(KeyboardHandover, AControlThatGoesHandsTheKeyboardToTheOneInItsPlace)
{
    // Every case rebuilds the window with both recordings, so each setup starts from the same
    // library.
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);

    // Where the window is brought before the keyboard goes to the control;
    // false when it could not be.
    using Setup = std::function<bool()>;
    const Setup idle = [] { return true; };
    // startRecording is the fixture's helper; the case then puts the keyboard on a transport
    // control of the running recording.
    const Setup recording = [&] {
        startRecording();
        return true;
    };
    const Setup selected = [&] {
        m_vm->library().selectRecording(standup);
        settle();
        return true;
    };
    // Trim mode opened from its button, the keyboard on the range's start.
    const Setup trimming = [&] {
        selected();
        if (!tabTo(detail().header()->trimButton()))
            return false;
        pressKey(Qt::Key_Space);
        // The handle exists only once trim mode has opened, so the predicate checks for it before
        // comparing it with the focused widget.
        return waitFor([&] { return startHandle() && focused() == startHandle(); });
    };
    // Trim mode opened from the list's menu, which moves the keyboard to the range.
    const Setup trimmingFromList = [&] {
        selected();
        if (!tabTo(sidebar().list()))
            return false;
        chooseFromRowMenu(standup, QStringLiteral("Trim Recording..."));
        return waitFor([&] { return startHandle() && focused() == startHandle(); });
    };
    // Runs a cut from trim mode and leaves it pending; the case itself finishes it through
    // m_trimmer->writeAndFinish.
    const Setup cutting = [&] {
        if (!trimming())
            return false;
        m_vm->trim().setTrimStartTime(5.0);
        m_vm->trim().executeTrim(true);
        settle();
        return true;
    };
    // Opens merge mode from the row menu and adds planning to the selection, so the Merge button
    // has something to merge.
    const Setup picking = [&] {
        chooseFromRowMenu(standup, QStringLiteral("Merge with other recordings..."));
        m_vm->merge().toggleMergeSelection(planning);
        settle();
        return true;
    };
    // Starts the merge and leaves it pending until m_merger->writeAndFinish.
    const Setup merging = [&] {
        picking();
        m_vm->merge().executeMerge();
        settle();
        return true;
    };
    const Setup renaming = [&] {
        selected();
        if (!tabTo(sidebar().list()))
            return false;
        pressKey(Qt::Key_F2);
        // F2 opens the field, but the keyboard is handed to it only once isReady reports true.
        return waitFor([&] { return renameField(standup) && renameField(standup)->isReady(); });
    };
    const Setup enhancing = [&] {
        selected();
        m_vm->processing().enhanceRecording(standup);
        settle();
        return true;
    };
    const Setup meetingOffered = [&] {
        // Offers a detected meeting through the fake detector, which brings up the meeting banner
        // with its primary button.
        m_meetings->offer(DetectedMeeting{QStringLiteral("Zoom"), QStringLiteral("Design review"),
                                          QStringLiteral("Zoom Meeting"), QStringLiteral("us.zoom.xos"), Date::now()});
        settle();
        return true;
    };
    // With planning deleted, standup is the only recording, so a Delete on the list removes its
    // last entry.
    const Setup oneRecordingSelected = [&] {
        m_vm->library().deleteRecording(planning);
        return selected();
    };

    using Act = std::function<void()>;
    const Act space = [&] { pressKey(Qt::Key_Space); };
    const Act spaceThenSaved = [&] {
        pressKey(Qt::Key_Space);
        resolveStop();
    };
    const Act savedFromTheTray = [&] {
        // Stopping through the view model, as the tray does, presses no window control, so the
        // handover must come from the state change alone.
        m_vm->recorder().stopRecording();
        resolveStop();
    };
    const Act startedFromTheTray = [&] {
        m_vm->recorder().startNewRecording();
        resolveStart();
    };
    const Act meetingAccepted = [&] {
        pressKey(Qt::Key_Space);
        // The detector answers with its start request.
        m_meetings->onStart(*m_meetings->detected);
        resolveStart();
    };

    using Widget = std::function<QWidget*()>;
    const Widget record = [&] { return transport().recordButton(); };
    const Widget stop = [&] { return transport().stopButton(); };
    const Widget list = [&] { return sidebar().list(); };
    const Widget trim = [&] { return detail().header()->trimButton(); };
    const Widget cutCancel = [&] { return playback() ? playback()->trimBar()->cancelButton() : nullptr; };
    const Widget mergeButton = [&] { return sidebar().mergePanel()->mergeButton(); };
    const Widget mergeCancel = [&] { return sidebar().mergePanel()->cancelButton(); };
    const Widget editor = [&] { return static_cast<QWidget*>(renameField(standup)); };
    const Widget enhance = [&] { return detail().header()->enhanceButton(); };
    const Widget enhanceCancel = [&] { return detail().header()->cancelEnhancingButton(); };

    // One case puts the keyboard on control, runs act, and expects the keyboard on successor in a
    // single step with no stray visit.
    struct Case {
        const char* name;
        Setup setup;
        Widget control; // where the keyboard is put, by Tab
        Act act;        // what takes the control away
        // successor is evaluated only after act, because several successors, such as the range's
        // start handle, exist only from then on.
        Widget successor;
    };
    const Case cases[] = {
        {"Stop, pressed: Record once the recording is saved", recording, stop, spaceThenSaved, record},
        {"Done, pressed: Record", recording, [&] { return transport().doneButton(); }, spaceThenSaved, record},
        {"Stop, as the tray saves the recording while another window is in front: Record, once back", recording,
         stop,
         [&] {
             // The other window takes activation, so the save happens while the main window is
             // inactive.
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
             savedFromTheTray();
             EXPECT_FALSE(transport().recordButton()->hasFocus()) << "nothing moves while the window is behind";
             m_window->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
         },
         record},
        {"Pause, greyed out while the recording is saved: Record", recording,
         [&] { return transport().pauseResumeButton(); }, savedFromTheTray, record},
        {"Play, as a recording starts from the tray: Stop", selected,
         [&] { return transport().playPauseButton(); }, startedFromTheTray, stop},
        {"Export, as the selection goes: Record", selected, [&] { return transport().exportButton(); },
         [&] { m_vm->library().setSelectedRecording(std::nullopt); }, record},
        {"a detected meeting's Record: Stop", meetingOffered,
         [&] { return m_window->meetingBanners()->detectedBanner()->primaryButton(); }, meetingAccepted, stop},
        {"Trim: the range's start", selected, trim, space, [&] { return startHandle(); }},
        {"the list, trimming from its menu: the range's start", selected, list,
         [&] { chooseFromRowMenu(standup, QStringLiteral("Trim Recording...")); }, [&] { return startHandle(); }},
        {"the range's start, as trim mode ends: Trim, which opened it", trimming, [&] { return startHandle(); },
         [&] { m_vm->trim().cancelTrimming(); }, trim},
        {"the trim bar's Cancel, pressed: the list, which opened trim mode", trimmingFromList, cutCancel, space,
         list},
        {"Done of trim mode, pressed: Trim", trimming, [&] { return detail().header()->doneButton(); }, space, trim},
        {"Trim & Save, as the cut runs: the cut's Cancel", trimming,
         [&] { return playback()->trimBar()->saveButton(); },
         [&] {
             m_vm->trim().setTrimStartTime(5.0);
             m_vm->trim().executeTrim(true);
         },
         cutCancel},
        {"the cut's Cancel, as the cut is saved as new: Trim", cutting, cutCancel,
         [&] { m_trimmer->writeAndFinish(0, 2.0); }, trim},
        {"Enhance Voice, pressed: the run's Cancel", selected, enhance, space, enhanceCancel},
        {"the run's Cancel, pressed: Enhance Voice", enhancing, enhanceCancel, space, enhance},
        {"Cancel of merge mode, pressed: the list", picking, mergeCancel, space, list},
        {"Merge, greyed out while the merge runs: its Cancel", picking, mergeButton,
         [&] { m_vm->merge().executeMerge(); }, mergeCancel},
        {"the merge's Cancel, as the merge is done: the list", merging, mergeCancel,
         [&] { m_merger->writeAndFinish(0, 3.0); }, list},
        {"the rename field, Return: the list", renaming, editor,
         [&] {
             QTest::keyClicks(focused(), " notes");
             pressKey(Qt::Key_Return);
         },
         list},
        {"the rename field, Escape: the list", renaming, editor, [&] { pressKey(Qt::Key_Escape); }, list},
        {"the chosen tab, as a recording starts: the list", selected,
         [&] { return detail().tabPicker()->button(DetailViewTab::waveform); }, startedFromTheTray, list},
        {"the list, as its last recording is deleted: Record", oneRecordingSelected, list,
         [&] { pressKey(Qt::Key_Delete); }, record},
        {"a control destroyed while it holds the keyboard: its bar's Record", idle,
         [&] {
             // control() can be called twice per case, once in the comparison and again in tabTo.
             // Reusing an existing button keeps it from making a second one.
             auto* extra = transport().findChild<QPushButton*>(QStringLiteral("extraButton"));
             if (!extra) {
                 extra = new QPushButton(QStringLiteral("Extra"), &transport());
                 extra->setObjectName(QStringLiteral("extraButton"));
                 // TabFocus lets tabTo reach the button without a click.
                 extra->setFocusPolicy(Qt::TabFocus);
                 extra->show();
             }
             return extra;
         },
         [&] { delete transport().findChild<QPushButton*>(QStringLiteral("extraButton")); }, record},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is rebuilt for every case, so focus, modes and pending runs never carry over
        // from one case to the next.
        remakeWindow({standup, planning});
        // The keyboard is on the control already when the setup ends there.
        if (!c.setup() || !(focused() == c.control() || tabTo(c.control()))) {
            ADD_FAILURE() << "never reached the control; the keyboard is on "
                          << KeyboardWalk::describe(focused()).toStdString();
            // A case that never reached its control is reported and skipped, and the remaining
            // cases still run.
            continue;
        }
        // The trail is created after the control holds the keyboard, so focus moves made during
        // setup are not counted.
        FocusTrail trail;
        c.act();
        // successor() may be null until the act's effects arrive, so the predicate checks it
        // before comparing.
        EXPECT_TRUE(waitFor([&] { return c.successor() && focused() == c.successor(); }))
            << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
        EXPECT_EQ(strayVisit(trail), QString());
        // One step: a screen reader hears the control it lands on, and only that.
        pump(50);
        EXPECT_EQ(visitsIn(trail), QStringList{KeyboardWalk::describe(c.successor())});
    }
}
