// The keyboard of the main window after a dialog or the settings window
// closes: back on the control that held it, or where that control's place is
// taken when it went meanwhile; never on an unnamed part of the window.
#include "support/QtPrinters.h"
#include "support/QuietSettingsServices.h"
#include "KeyboardWalk.h"
#include "WindowFixture.h"

#include "app/AboutPanel.h"
#include "app/SettingsContent.h"
#include "app/SettingsWindowController.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/TrimSession.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/WaveformVisualizerView.h"
#include "views/settings/SettingsServices.h"
#include "views/sidebar/MergePanel.h"
#include "views/sidebar/SidebarView.h"
#include "views/transport/RecordButton.h"
#include "views/transport/TransportControlsView.h"

#include <QPushButton>

namespace {

class KeyboardReturn : public WindowFixture {
protected:
    WaveformVisualizerView& detail() const { return *static_cast<WaveformVisualizerView*>(m_window->detailArea()); }
    PlaybackWaveformView* playback() const { return detail().playbackView(); }

    // The window the dialog or settings window opened as, once it is in front.
    QWidget* inFront()
    {
        QWidget* front = nullptr;
        waitFor([&] {
            front = QApplication::activeWindow();
            return front && front != m_window.get();
        });
        return front != m_window.get() ? front : nullptr;
    }

    // As the desktop does when the window in front closes.
    bool backInFront()
    {
        if (!m_window->isActiveWindow())
            m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }
};

} // namespace

TEST_F(KeyboardReturn, ClosingADialogOrTheSettingsGivesTheKeyboardBackWhereItWas)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);

    using Widget = std::function<QWidget*()>;
    using Open = std::function<QWidget*()>; // opens the window in front, with the keyboard on the control
    using Close = std::function<void(QWidget* front)>;

    QuietSettingsServices services;
    SettingsWindowController settings(*m_settings);
    settings.setContentFactory(SettingsContent::factory(*m_settings, services));
    const Open openSettings = [&] {
        settings.show(*m_vm);
        return inFront();
    };
    const Close closeSettings = [&](QWidget*) { settings.close(); };
    // A recording started and saved from the tray while the settings are in front.
    const Open openSettingsAcrossARecording = [&] {
        QWidget* front = openSettings();
        m_vm->recorder().startNewRecording();
        m_recorder->starts.resolveLast();
        waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; });
        m_vm->recorder().stopRecording();
        m_recorder->writeCaptureFile(4096);
        m_recorder->stops.resolveLast({5.0, {}});
        waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; });
        return front;
    };
    const Open openAbout = [&] {
        AboutPanel::showAboutPanel();
        return inFront();
    };
    const Close closeWindow = [&](QWidget* front) { front->close(); };
    const Close escape = [&](QWidget*) { pressKey(Qt::Key_Escape); };
    // Return presses the window's default button, its Done.
    const Close returnKey = [&](QWidget*) { pressKey(Qt::Key_Return); };
    const Open pressed = [&] {
        pressKey(Qt::Key_Space);
        return inFront();
    };

    const Widget record = [&] { return transport().recordButton(); };
    const Widget list = [&] { return sidebar().list(); };
    const Widget trimSave = [&] { return playback() ? playback()->trimBar()->saveButton() : nullptr; };
    const Widget mergeButton = [&] { return sidebar().mergePanel()->mergeButton(); };

    // Where the window is brought before the keyboard goes to the control.
    using Setup = std::function<void()>;
    const Setup idle = [] {};
    const Setup trimming = [&] {
        m_vm->trim().startTrimming(standup);
        settle();
    };
    const Setup picking = [&] {
        m_vm->merge().startMergeMode(standup);
        m_vm->merge().toggleMergeSelection(planning);
        settle();
    };

    struct Case {
        const char* name;
        Setup setup;
        Widget control; // where the keyboard is, by Tab
        Open open;
        Close close;
        Widget back; // where the keyboard is once the main window is in front again
        // Space there presses the control, as when Tab put the keyboard on it;
        // null where Space plays (the list).
        std::function<bool()> pressed = nullptr;
    };
    const auto recordingStarts = [&] {
        pressKey(Qt::Key_Space);
        return waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::starting; });
    };
    const auto dialogOpensAgain = [&] {
        pressKey(Qt::Key_Space);
        QWidget* front = inFront();
        if (front)
            pressKey(Qt::Key_Escape);
        return front != nullptr;
    };
    const Case cases[] = {
        {"Settings, closed: Record", idle, record, openSettings, closeSettings, record, recordingStarts},
        {"Settings, closed by Return on Done: Record", idle, record, openSettings, returnKey, record, recordingStarts},
        {"Settings, closed by its window's close: the list", idle, list, openSettings, closeWindow, list},
        {"Settings, as a recording started and stopped from the tray meanwhile: Record", idle, record,
         openSettingsAcrossARecording,
         closeSettings, record, recordingStarts},
        {"Settings, as trim mode went under it with a recording started and stopped from the tray: the list, "
         "which opened trim mode",
         trimming, trimSave,
         openSettingsAcrossARecording,
         closeSettings, list},
        {"About, closed: the list", idle, list, openAbout, closeWindow, list},
        {"the trim confirmation, cancelled by Escape: Trim & Save", trimming, trimSave, pressed, escape, trimSave,
         dialogOpensAgain},
        {"the merge confirmation, cancelled by Escape: Merge", picking, mergeButton, pressed, escape, mergeButton,
         dialogOpensAgain},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remakeWindow({standup, planning});
        c.setup();
        if (!tabTo(c.control())) {
            ADD_FAILURE() << "never reached the control; the keyboard is on "
                          << KeyboardWalk::describe(focused()).toStdString();
            continue;
        }
        QWidget* front = c.open();
        if (!front) {
            ADD_FAILURE() << "nothing came to the front";
            continue;
        }
        c.close(front);
        ASSERT_TRUE(backInFront());
        EXPECT_TRUE(waitFor([&] { return focused() == c.back(); }))
            << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
        EXPECT_FALSE(KeyboardWalk::accessibleName(focused()).isEmpty());
        if (c.pressed) {
            EXPECT_TRUE(c.pressed()) << "Space did not press " << KeyboardWalk::describe(focused()).toStdString();
        }
    }
}
