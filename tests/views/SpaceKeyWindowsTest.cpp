// What Space does in each window of the app, on each kind of control, however
// the control got the keyboard: in the main window it plays and pauses unless
// a control reached by Tab or a field has the keyboard; in a dialog and in the
// settings window it presses the focused control, as everywhere on the desktop.

#include "support/QtPrinters.h"
#include "support/QuietSettingsServices.h"
#include "WindowFixture.h"

#include "app/SettingsContent.h"
#include "app/SettingsWindowController.h"
#include "common/SettingsKeys.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/TrimSession.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/TrimConfirmDialog.h"
#include "views/settings/SettingsServices.h"
#include "views/sidebar/MergePanel.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// Each case opens a window, puts the keyboard on a control by one of these routes, presses Space
// and checks one of these outcomes.
enum class Window { main, trimDialog, mergeConfirmation, settings };
enum class Reached { tab, click, windowDefault };
enum class Space { pressesControl, playsRecording, typesIntoField };

struct Case {
    const char* name;
    Window window;
    // The control to put the keyboard on; null for the window's default.
    std::function<QWidget*(QWidget* window)> control;
    Reached reached;
    Space expected;
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// Finds a child by object name; null when none matches.
template <typename T>
T* named(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

// Returns the first button whose text matches exactly, or null.
QAbstractButton* buttonLabelled(QWidget* window, const QString& text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

class SpaceKeyWindows : public WindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        // The settings window is closed and its controller destroyed before the base fixture tears
        // down the view model it was shown over.
        if (m_settingsWindows)
            m_settingsWindows->close();
        m_settingsWindows.reset();
        WindowFixture::TearDown();
    }

    // The window of the case, open and in front with the keyboard in it.
    QWidget* open(Window window)
    {
        switch (window) {
        case Window::main:
            return m_window.get();
        case Window::trimDialog: {
            // Moving the trim start to 5 brings up the trim bar's save button; the short wait
            // gives the view time to react before the poll.
            m_vm->trim().startTrimming(m_standup);
            m_vm->trim().setTrimStartTime(5);
            QTest::qWait(20);
            auto* pane = m_window->findChild<PlaybackWaveformView*>();
            // Null is returned when the pane is missing or the button never shows, and the test's
            // assertion on the window reports it.
            if (!pane || !waitFor([&] { return pane->trimBar()->saveButton()->isVisible(); }))
                return nullptr;
            click(pane->trimBar()->saveButton());
            return toFront(pane->trimConfirmation());
        }
        case Window::mergeConfirmation:
            m_vm->merge().startMergeMode(m_standup);
            // Selecting a second recording in merge mode enables the merge button, whose click
            // opens the confirmation.
            m_vm->merge().toggleMergeSelection(m_budget);
            if (!waitFor([&] { return sidebar().mergePanel()->mergeButton()->isEnabled(); }))
                return nullptr;
            click(sidebar().mergePanel()->mergeButton());
            return toFront(sidebar().mergeConfirmation());
        case Window::settings:
            m_settingsWindows = std::make_unique<SettingsWindowController>(*m_settings);
            // The quiet services stand behind the settings content.
            m_settingsWindows->setContentFactory(SettingsContent::factory(*m_settings, m_services));
            m_settingsWindows->show(*m_vm);
            return toFront(m_settingsWindows->window());
        }
        // Reached only for a value outside the enum.
        return nullptr;
    }

    // A window that opened takes the keyboard, as the window manager sees to
    // on a desktop (the offscreen platform leaves the window below active).
    QWidget* toFront(QWidget* window)
    {
        // Null when the window is missing or never shows, or when it does not become active.
        if (!window || !waitFor([&] { return window->isVisible(); }))
            return nullptr;
        // Activated by hand, since the offscreen platform leaves the window below active.
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

    // Puts the keyboard on `control` as the case says.
    bool reach(QWidget* control, Reached how)
    {
        switch (how) {
        case Reached::tab:
            return tabTo(control);
        case Reached::click:
            // The list is reached by clicking a recording's row, as a user would, not at a fixed
            // point.
            if (control == sidebar().list()) {
                clickRow(m_standup);
            } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QLineEdit*>(control)) {
                // A check box or field is clicked 8 px in, at mid-height.
                QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(8, control->height() / 2));
            } else {
                // A button the pointer went down on and slid off: it holds the
                // keyboard and was not pressed.
                QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
                // Released at (-40, -40), outside the button, so the press gives it the keyboard
                // without clicking it.
                QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-40, -40), control->mapToGlobal(QPointF(-40, -40)),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(control, &away);
            }
            // Succeeds only once the application's focus is on this control.
            return waitFor([&] { return QApplication::focusWidget() == control; });
        case Reached::windowDefault:
            // Nothing is moved; the keyboard stays where the window put it.
            return true;
        }
        return false;
    }

    RecordingItem m_standup;
    RecordingItem m_budget;
    QuietSettingsServices m_services;
    std::unique_ptr<SettingsWindowController> m_settingsWindows;
};

} // namespace

TEST_P(SpaceKeyWindows, SpaceDoesWhatTheFocusedControlShows)
{
    const Case& c = GetParam();
    m_standup = makeRecording(QStringLiteral("Standup"), 5);
    m_budget = makeRecording(QStringLiteral("Budget"), 20);
    seedLibrary({m_standup, m_budget});
    makeWindow();
    // A selected recording gives Space something to play in the main window.
    m_vm->library().selectRecording(m_standup);
    settle();

    QWidget* window = open(c.window);
    ASSERT_TRUE(window) << "the window opens and takes the keyboard";
    // Lets the opened window's own focus handling run before the keyboard is moved.
    pump(30);
    if (c.control) {
        ASSERT_TRUE(reach(c.control(window), c.reached)) << "the control takes the keyboard";
    }
    // Whatever holds the keyboard is the target, and it must belong to the opened window, not to
    // the one below.
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target && target->window() == window) << "a control of the window holds the keyboard";

    auto* button = qobject_cast<QAbstractButton*>(target);
    std::unique_ptr<QSignalSpy> pressed;
    // Clicks are counted only when the target is a button; otherwise pressed stays null.
    if (button)
        pressed = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
    auto* field = qobject_cast<QLineEdit*>(target);
    const QString textBefore = field ? field->text() : QString();
    // Playback must be stopped beforehand, so playing afterwards can only come from Space.
    ASSERT_FALSE(m_player->isPlaying());

    QTest::keyClick(target, Qt::Key_Space);
    settle();

    switch (c.expected) {
    case Space::pressesControl:
        ASSERT_TRUE(pressed) << "a button holds the keyboard";
        EXPECT_EQ(pressed->count(), 1) << "Space pressed " << target->objectName().toStdString();
        EXPECT_FALSE(m_player->isPlaying()) << "Space went to the control, not to playback";
        break;
    case Space::playsRecording:
        EXPECT_TRUE(m_player->isPlaying());
        // Where the focus is on a button, playback must not also click it.
        if (pressed) {
            EXPECT_EQ(pressed->count(), 0);
        }
        break;
    case Space::typesIntoField:
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), textBefore + QLatin1Char(' '));
        EXPECT_FALSE(m_player->isPlaying());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SpaceKeyWindows,
    ::testing::Values(
        Case{"main: a transport button reached by Tab", Window::main,
             [](QWidget* w) { return named<QWidget>(w, "skipForwardButton"); }, Reached::tab, Space::pressesControl},
        Case{"main: the list after a click on a row", Window::main,
             [](QWidget* w) { return static_cast<QWidget*>(w->findChild<RecordingList*>()); }, Reached::click,
             Space::playsRecording},
        Case{"main: where the window puts the keyboard", Window::main, nullptr, Reached::windowDefault,
             Space::playsRecording},
        Case{"main: the search field after a click", Window::main,
             [](QWidget* w) { return static_cast<QWidget*>(w->findChild<SearchBox*>()->field()); }, Reached::click,
             Space::typesIntoField},
        Case{"trim dialog: its default button", Window::trimDialog, nullptr, Reached::windowDefault,
             Space::pressesControl},
        Case{"trim dialog: Replace reached by Tab", Window::trimDialog,
             [](QWidget* w) { return named<QWidget>(w, "trimReplaceButton"); }, Reached::tab, Space::pressesControl},
        Case{"trim dialog: Cancel taken by the pointer", Window::trimDialog,
             [](QWidget* w) { return named<QWidget>(w, "trimDialogCancelButton"); }, Reached::click,
             Space::pressesControl},
        Case{"merge confirmation: its default button", Window::mergeConfirmation, nullptr, Reached::windowDefault,
             Space::pressesControl},
        Case{"merge confirmation: Cancel reached by Tab", Window::mergeConfirmation,
             [](QWidget* w) { return static_cast<QWidget*>(buttonLabelled(w, QStringLiteral("Cancel"))); },
             Reached::tab, Space::pressesControl},
        Case{"merge confirmation: Cancel taken by the pointer", Window::mergeConfirmation,
             [](QWidget* w) { return static_cast<QWidget*>(buttonLabelled(w, QStringLiteral("Cancel"))); },
             Reached::click, Space::pressesControl},
        Case{"settings: a switch clicked", Window::settings,
             [](QWidget* w) { return named<QWidget>(w, qPrintable(SettingsKeys::autoDetectMeetings)); },
             Reached::click, Space::pressesControl},
        Case{"settings: a switch reached by Tab", Window::settings,
             [](QWidget* w) { return named<QWidget>(w, qPrintable(SettingsKeys::autoDetectMeetings)); }, Reached::tab,
             Space::pressesControl},
        Case{"settings: where the window puts the keyboard", Window::settings, nullptr, Reached::windowDefault,
             Space::pressesControl}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_': "main: a" gives "main__a".
        std::string name = param.param.name;
        for (char& letter : name)
            if (!std::isalnum(static_cast<unsigned char>(letter)))
                letter = '_';
        return name;
    });
