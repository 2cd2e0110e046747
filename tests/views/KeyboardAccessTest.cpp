// The main window without a mouse: every control on the Tab chain in
// reading order, named for screen readers, and the window's keys.
#include "support/QtPrinters.h"
#include "FakePlayer.h"
#include "KeyboardWalk.h"
#include "WindowFixture.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecordingViewModel.h"
#include "views/common/FocusRing.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/WaveformVisualizerView.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/RecordingRowDelegate.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"
#include "views/sourcebar/SourceControlBar.h"
#include "views/transport/TransportControlsView.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <iostream>

using Keys = WindowFixture;
using namespace KeyboardWalk;

namespace {

// Returns the descendant with this object name, or null when none has it, since findChild returns
// nullptr on no match. Callers that need the widget assert on null before using it.
QWidget* child(QWidget* root, const char* name)
{
    return root->findChild<QWidget*>(QString::fromLatin1(name));
}

// Lets the window take in what the last step set off: window-system events,
// queued calls (the keyboard's release after a selection), layouts and the
// deletion of the panes it replaced. Each step here acts on the main thread,
// so nothing is left once the queue is empty.
void settleWindow()
{
    // Three rounds, because a queued call handled in one round can post further events or
    // deletions that only the next round delivers. Deferred deletions are flushed explicitly
    // because processEvents on its own does not run deleteLater deletions.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The entries of the popup menu that `open` shows, which is then closed. Nothing of it outlives the call, so a later test's
// menus are left alone.
QStringList menuThatOpens(const std::function<void()>& open)
{
    // The texts of the menu's non-separator actions, in menu order; the result stays empty if no
    // menu was caught.
    QStringList entries;
    // Set once a menu was read, so an open menu with only separators still counts as shown.
    bool shown = false;
    // The lambda's context is qApp, so it runs on the main thread, and the connection ends when
    // poll is destroyed at return.
    QTimer poll;
    // Polled: a menu opened with exec() runs its own loop until it closes.
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        // Until a menu is open the tick does nothing, and the next tick, 20 ms later, tries again.
        QMenu* menu = WindowFixture::openMenu();
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text();
        }
        shown = true;
        // Closing the menu ends the loop that exec() runs, so open() below can return.
        menu->close();
    });
    poll.start(20);
    // open() may block inside the menu's own loop; the timer keeps firing there, which is how the
    // entries are read before open() returns.
    open();
    // If no menu appears within 10 s the failure is recorded, but the call still returns, with an
    // empty list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 10000)) << "no menu showed";
    poll.stop();
    // Anything still up, such as a popup that opened after the poll stopped, is closed so the next
    // call starts with no popup.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 10000)) << "a menu stayed open";
    return entries;
}

} // namespace

// Checks two things: the Tab walk reaches every control that tabStops reports, and a fixed set of
// landmarks comes up in screen order.
TEST_F(Keys, TabVisitsEveryControlOfTheMainWindowInReadingOrder)
{
    const auto older = makeRecording("Standup", 30);
    const auto newer = makeRecording("Design Review", 5);
    seedLibrary({older, newer});
    makeWindow();
    m_vm->library().selectRecording(newer);
    settleWindow();

    // Each detail tab changes what the detail area holds, so every stop is checked on all three
    // tabs.
    for (const DetailViewTab tab : {DetailViewTab::waveform, DetailViewTab::transcript, DetailViewTab::recap}) {
        m_vm->library().setActiveDetailTab(tab);
        settleWindow();
        const QList<QWidget*> chain = tabChain(m_window.get());
        for (QWidget* stop : tabStops(m_window.get()))
            EXPECT_TRUE(chain.contains(stop)) << "never reached: " << describe(stop).toStdString();
    }

    // Top to bottom, left to right: the source bar, the menu button, the
    // library column, the detail area, the transport bar.
    m_vm->library().setActiveDetailTab(DetailViewTab::waveform);
    settleWindow();
    QList<QWidget*> chain = tabChain(m_window.get());
    // The walk is a circle: read it from the window's first control.
    const qsizetype first = chain.indexOf(child(m_window.get(), "microphoneToggle"));
    ASSERT_GE(first, 0);
    // Rotates the chain to begin at the toggle. For example, [a, b, mic, c] with first = 2 becomes
    // [mic, c] + [a, b] = [mic, c, a, b].
    chain = chain.mid(first) + chain.mid(0, first);
    // The waveform tab was made active just above, so the detail area is cast to the waveform view
    // to reach its tab picker.
    auto* picker = static_cast<WaveformVisualizerView*>(m_window->detailArea())->tabPicker();
    const QList<QWidget*> landmarks = {
        child(m_window.get(), "microphoneToggle"),
        m_window->menuButton(),
        sidebar().searchBox()->field(),
        sidebar().list(),
        picker->button(DetailViewTab::waveform),
        child(m_window.get(), "speedMenu"),
        child(m_window.get(), "skipBackButton"),
        child(m_window.get(), "playPauseButton"),
        child(m_window.get(), "skipForwardButton"),
        child(m_window.get(), "recordButton"),
        child(m_window.get(), "exportButton"),
    };
    // Starts at -1 so the first landmark may sit at index 0. Each landmark must then come strictly
    // after the one before it. A landmark missing from the chain has index -1 and fails this check
    // as well.
    qsizetype last = -1;
    for (QWidget* landmark : landmarks) {
        // A renamed or removed control stops the test here, instead of showing up as an order
        // failure.
        ASSERT_NE(landmark, nullptr);
        const qsizetype at = chain.indexOf(landmark);
        EXPECT_GT(at, last) << describe(landmark).toStdString();
        last = at;
    }
}

// The window's Tab walk from its first control, as a screen reader announces
// each stop. Print it with NIMBREL_PRINT_WALK=1 to see what changed.
QList<Announced> announcedWalk(QWidget* window)
{
    // Same rotation as in the tests: the walk is read from the microphone toggle.
    QList<QWidget*> chain = tabChain(window);
    const qsizetype first = chain.indexOf(window->findChild<QWidget*>(QStringLiteral("microphoneToggle")));
    // Rotates only when the toggle is found and not already first. If it is missing (-1), the
    // chain is kept as tabChain returned it.
    if (first > 0)
        chain = chain.mid(first) + chain.mid(0, first);
    QList<Announced> walk;
    // One announcement per stop, in walk order, so a comparison with a list checks order and count
    // as well as each field.
    for (QWidget* stop : chain)
        walk.append(announced(stop));
    // Printing happens only when the variable is set, so ordinary runs write nothing to standard
    // output.
    if (qEnvironmentVariableIsSet("NIMBREL_PRINT_WALK"))
        for (const Announced& said : walk)
            std::cout << said << "\n";
    return walk;
}

TEST_F(Keys, TabWalkAnnouncesEachControlByRoleNameAndValueInScreenOrder)
{
    const auto item = makeRecording("Design Review", 5);
    seedLibrary({makeRecording("Standup", 30), item});
    makeWindow();
    m_vm->library().selectRecording(item);
    m_vm->library().setActiveDetailTab(DetailViewTab::waveform);
    settleWindow();

    using R = QAccessible::Role;
    // The picker's value is read from the combo box itself, so the expected walk matches whatever
    // entry it currently shows.
    const QString mic = static_cast<QComboBox*>(child(m_window.get(), "microphonePicker"))->currentText();
    // The window at its opening size: the source bar is in its narrowest class.
    const QList<Announced> expected = {
        {"microphoneToggle", R::CheckBox, "Mic", ""},
        {"microphonePicker", R::ComboBox, "Microphone Device", mic},
        {"gainSlider", R::Slider, "Microphone volume gain (Current: 140%)", "140%"},
        {"systemAudioToggle", R::CheckBox, "System", ""},
        {"gainSlider", R::Slider, "System Audio volume gain (Current: 90%)", "90%"},
        {"echoGuardButton", R::Button, "Echo", ""},
        {"", R::Button, "Model", ""}, // the speech-model badge: no model yet
        {"menuButton", R::ButtonMenu, "Main Menu", ""},
        {"searchField", R::EditableText, "Search recordings", ""},
        {"recordingList", R::List, "Recordings", ""},
        // The detail area's header row sits above its tabs.
        {"enhanceButton", R::Button, "Enhance Voice", ""},
        {"trimButton", R::Button, "Trim", ""},
        {"tab_Audio Recording", R::PageTab, "Audio", ""},
        {"speedMenu", R::ComboBox, "Playback Speed", "1\u00d7"},
        {"skipBackButton", R::Button, "Skip 15 seconds backward", ""},
        {"playPauseButton", R::Button, "Play", ""},
        {"skipForwardButton", R::Button, "Skip 15 seconds forward", ""},
        {"recordButton", R::Button, "Start Recording", ""},
        {"exportButton", R::Button, "Export MP3", ""},
    };
    // List equality fails on any stop that is added, dropped, moved, or announced with a different
    // role, name or value.
    EXPECT_EQ(announcedWalk(m_window.get()), expected);
}

TEST_F(Keys, TheWindowIsAFrameNamedByItsTitleWithTheRecordingsTitleAsHeading)
{
    const auto item = makeRecording("Design Review", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    settleWindow();
    // The main window's own accessible interface: it must be a Window whose name is the
    // application name.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Nimbrel"));
    QWidget* title = child(m_window.get(), "playbackTitle");
    ASSERT_NE(title, nullptr);
    // The heading carries the selected recording's title, and here "Design Review" is the one
    // selected.
    EXPECT_EQ(announced(title), (Announced{"playbackTitle", QAccessible::Heading, "Design Review", ""}));
}

TEST_F(Keys, PaneButtonsComeBeforeTheTransportBarOnEveryTab)
{
    const auto item = makeRecording("Design Review", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    for (const DetailViewTab tab : {DetailViewTab::waveform, DetailViewTab::transcript, DetailViewTab::recap}) {
        m_vm->library().setActiveDetailTab(tab);
        settleWindow();
        // Each stop's region in screen order; the walk may only move forward through them.
        const QList<QWidget*> regions = {m_window->sourceControlBarSlot(), m_window->menuButton(), &sidebar(),
                                         m_window->detailArea(), &transport()};
        QList<QWidget*> chain = tabChain(m_window.get());
        const qsizetype first = chain.indexOf(child(m_window.get(), "microphoneToggle"));
        ASSERT_GE(first, 0);
        chain = chain.mid(first) + chain.mid(0, first);
        qsizetype region = 0;
        int inDetail = 0;
        for (QWidget* stop : chain) {
            // Starts at -1, and the loop keeps the last region that matches. A stop outside all
            // five regions stays at -1 and stops the test.
            qsizetype at = -1;
            for (qsizetype r = 0; r < regions.size(); ++r)
                if (regions[r] == stop || regions[r]->isAncestorOf(stop))
                    at = r;
            ASSERT_GE(at, 0) << describe(stop).toStdString();
            // region is the furthest region reached so far. For example, a transport button (4)
            // followed by a detail-pane button (3) fails here.
            EXPECT_GE(at, region) << int(tab) << " " << describe(stop).toStdString();
            region = std::max(region, at);
            // Counts the stops inside the detail area, which is index 3. The waveform tab needs at
            // least one such stop, and the other tabs need at least two.
            inDetail += at == 3;
        }
        EXPECT_GE(inDetail, tab == DetailViewTab::waveform ? 1 : 2) << int(tab);
    }
}

TEST_F(Keys, TheMenuButtonsOpenTheirMenusThroughTheirAction)
{
    const auto item = makeRecording("Design Review", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    settleWindow();
    // Gives the application menu at least one non-separator entry, so a menu opened through it
    // yields a non-empty list below.
    m_window->appMenu()->addAction(QStringLiteral("Settings..."));
    for (QWidget* button : {static_cast<QWidget*>(m_window->menuButton()), child(m_window.get(), "speedMenu")}) {
        // Both buttons must expose accessible actions; a null action interface stops the test
        // before doAction is called.
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
        ASSERT_NE(actions, nullptr);
        // Press and show-menu must each open a menu. menuThatOpens copes with doAction blocking in
        // the menu's loop.
        for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}) {
            ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
            EXPECT_FALSE(menuThatOpens([&] { actions->doAction(action); }).isEmpty())
                << describe(button).toStdString() << " " << action.toStdString();
        }
    }
}

TEST_F(Keys, ButtonsWhoseWordsSitInsideOrInATooltipAreNamedByThem)
{
    const auto source = makeRecording("Source", 30);
    const auto other = makeRecording("Other", 5);
    seedLibrary({source, other});
    makeWindow();
    m_vm->library().selectRecording(other);
    // Starting an enhancement of the selected recording is what makes its cancel button visible.
    // The button's name must then match its words.
    m_vm->processing().enhanceRecording(other);
    settleWindow();
    QWidget* cancel = child(m_window.get(), "cancelEnhancementButton");
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(announced(cancel), (Announced{"cancelEnhancementButton", QAccessible::Button, "Cancel Enhancement", ""}));

    // The inline rename field says what it edits.
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    // renameField is checked for null before hasFocus is asked, since the field only exists while
    // editing.
    ASSERT_TRUE(waitFor([&] { return renameField(other) && renameField(other)->hasFocus(); }));
    EXPECT_EQ(announced(renameField(other)).name, QStringLiteral("Recording Title"));
    // Escape ends the edit, and the wait lets the field go before the next step.
    QTest::keyClick(renameField(other), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !isEditing(other); }));

    // The merge button's words are a label inside it; the count follows the picks.
    m_vm->merge().startMergeMode(source);
    settleWindow();
    QWidget* merge = child(m_window.get(), "mergeButton");
    ASSERT_NE(merge, nullptr);
    // Entering merge mode with source already counts one pick, so the label reads "Merge (1)".
    EXPECT_EQ(announced(merge), (Announced{"mergeButton", QAccessible::Button, "Merge (1)", ""}));
    m_vm->merge().toggleMergeSelection(other);
    // Waited for rather than checked at once, because the label may change only after queued
    // events run.
    ASSERT_TRUE(waitFor([&] { return announced(merge).name == QStringLiteral("Merge (2)"); }));
}

TEST_F(Keys, AFocusReachedByTabIsRingedAndAClickLeavesNoRing)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    auto* ring = m_window->findChild<FocusRing*>();
    ASSERT_NE(ring, nullptr);
    QWidget* play = child(m_window.get(), "playPauseButton");
    // TabFocusReason gives the button keyboard focus as a Tab press would, without walking the
    // chain to reach it.
    play->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return ring->target() == play && ring->isVisible(); }));
    // The ring must cover the whole button. The button's rectangle is mapped to window coordinates
    // for the comparison.
    EXPECT_TRUE(ring->geometry().contains(QRect(play->mapTo(m_window.get(), QPoint()), play->size())));

    // Another window in front takes the ring away; coming back brings it back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Checked at once: losing activation must hide the ring with no further events needed.
    EXPECT_FALSE(ring->isVisible());
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // On return, focus must come back to the same button, with its ring.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == play && ring->isVisible(); }));

    // A mouse click moves focus into the search field, and the ring must then drop its target and
    // hide.
    clickIntoSearch();
    ASSERT_TRUE(waitFor([&] { return !ring->target() && !ring->isVisible(); }));
}

TEST_F(Keys, EveryControlOfTheWindowAndItsPanesHasAnAccessibleName)
{
    const auto item = makeRecording("Standup", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    for (const DetailViewTab tab : {DetailViewTab::waveform, DetailViewTab::transcript, DetailViewTab::recap}) {
        m_vm->library().setActiveDetailTab(tab);
        settleWindow();
        // An unnamed stop is reported with its description, on each of the three tabs.
        for (QWidget* stop : tabStops(m_window.get()))
            EXPECT_FALSE(accessibleName(stop).isEmpty()) << describe(stop).toStdString();
    }
    // Icon buttons say what their tooltip says.
    QWidget* play = child(m_window.get(), "playPauseButton");
    // The play button's name must equal its tooltip.
    EXPECT_EQ(accessibleName(play), play->toolTip());
    EXPECT_EQ(accessibleName(m_window->menuButton()), QStringLiteral("Main Menu"));
    EXPECT_EQ(accessibleName(sidebar().searchBox()->field()), QStringLiteral("Search recordings"));
}

TEST_F(Keys, PaneTabsAreReadAsTabsWithTheChosenOneSelected)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    settleWindow();
    auto* picker = static_cast<WaveformVisualizerView*>(m_window->detailArea())->tabPicker();
    // The picker reads as a tab list, and each of its buttons reads as a page tab.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->role(), QAccessible::PageTabList);
    for (const DetailViewTab tab : {DetailViewTab::waveform, DetailViewTab::transcript, DetailViewTab::recap}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker->button(tab));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::PageTab);
        // Only the transcript tab, which was made active above, may report itself as selected.
        EXPECT_EQ(face->state().selected, tab == DetailViewTab::transcript);
    }
    // Tab enters the tabs at the chosen one; the arrows move between them.
    picker->button(DetailViewTab::transcript)->setFocus(Qt::TabFocusReason);
    // Right moves from transcript to recap, and the view model follows the move.
    QTest::keyClick(picker->button(DetailViewTab::transcript), Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return m_vm->library().activeDetailTab() == DetailViewTab::recap; }));
    // Left is sent to whatever holds focus now, which need not be the button that received Right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return m_vm->library().activeDetailTab() == DetailViewTab::transcript; }));

    QAccessibleInterface* recap = QAccessible::queryAccessibleInterface(picker->button(DetailViewTab::recap));
    EXPECT_EQ(recap->text(QAccessible::Name), QStringLiteral("Recap"));
    // The accessible press action alone must switch tabs, with no key or click.
    recap->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitFor([&] { return m_vm->library().activeDetailTab() == DetailViewTab::recap; }));
}

TEST_F(Keys, F2RenamesAndDeleteDeletesTheSelectedRecording)
{
    const auto keep = makeRecording("Keep", 30);
    const auto gone = makeRecording("Gone", 5);
    seedLibrary({keep, gone});
    makeWindow();
    m_vm->library().selectRecording(gone);
    settleWindow();

    // F2 goes to the window, not to a control, and must open the selected row's rename field.
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return renameField(gone) && renameField(gone)->hasFocus(); }));
    QTest::keyClick(renameField(gone), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !isEditing(gone); }));

    // Delete in the search field deletes a character, never a recording.
    ASSERT_TRUE(clickIntoSearch());
    // "Go" is typed, Home moves the cursor to the start, and Delete removes "G", leaving "o".
    QTest::keyClicks(sidebar().searchBox()->field(), QStringLiteral("Go"));
    QTest::keyClick(sidebar().searchBox()->field(), Qt::Key_Home);
    QTest::keyClick(sidebar().searchBox()->field(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return sidebar().searchBox()->field()->text() == QStringLiteral("o"); }));
    // Both recordings remain: the field kept the key for itself.
    EXPECT_EQ(m_vm->library().recordings().size(), 2);
    QTest::keyClick(sidebar().searchBox()->field(), Qt::Key_Escape);
    // Escape in the field must clear the search text in the view model.
    ASSERT_TRUE(waitFor([&] { return m_vm->library().searchText().isEmpty(); }));

    // With search focus released, gone is selected again so the window's Delete has it as its
    // target.
    sidebar().releaseSearchFocus();
    m_vm->library().selectRecording(gone);
    settleWindow();
    QTest::keyClick(m_window.get(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 1; }));
    // The remaining recording must be keep, which confirms the selected one was the one deleted.
    EXPECT_EQ(m_vm->library().recordings().first().id, keep.id);
}

TEST_F(Keys, KeysDoNothingWhereTheRowsMenuGreysTheEntryOut)
{
    const auto source = makeRecording("Source", 30);
    const auto other = makeRecording("Other", 5);
    seedLibrary({source, other});
    makeWindow();
    m_vm->library().selectRecording(other);
    m_vm->merge().startMergeMode(source);
    settleWindow();
    // Merge mode must be active, because the keys below are expected to do nothing in it.
    ASSERT_TRUE(m_vm->merge().isMergeModeActive());
    sidebar().releaseSearchFocus();
    settleWindow();
    QTest::keyClick(m_window.get(), Qt::Key_Delete);
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    settleWindow();
    // Neither key may act: both recordings stay, and no rename field opens.
    EXPECT_EQ(m_vm->library().recordings().size(), 2);
    EXPECT_FALSE(isEditing(other));
    EXPECT_FALSE(isEditing(source));
}

TEST_F(Keys, CtrlFFocusesTheSearchAndEscapeClearsIt)
{
    seedLibrary({makeRecording("Standup", 5), makeRecording("Budget", 10)});
    makeWindow();
    sidebar().releaseSearchFocus();
    settleWindow();
    QLineEdit* search = sidebar().searchBox()->field();
    // Precondition: Ctrl+F must be what gives the field focus.
    ASSERT_FALSE(search->hasFocus());

    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }));
    EXPECT_TRUE(m_vm->library().isSearchFocused());
    QTest::keyClicks(search, QStringLiteral("bud"));
    EXPECT_EQ(m_vm->library().searchText(), QStringLiteral("bud"));
    // The lower-case "bud" leaves only "Budget", so the filter matches without regard to case.
    EXPECT_EQ(rowTitles(), QStringList{"Budget"});

    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(m_vm->library().searchText(), QString());
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(rowTitles().size(), 2);

    // Also from elsewhere in the window, and with the search selected whole by Ctrl+F.
    m_vm->library().setSearchText(QStringLiteral("stand"));
    sidebar().releaseSearchFocus();
    settleWindow();
    // Escape sent to the window, with the search unfocused, must still clear the search text.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_EQ(m_vm->library().searchText(), QString());
    m_vm->library().setSearchText(QStringLiteral("stand"));
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }));
    // Ctrl+F selects the existing text in full, so typing replaces it.
    EXPECT_EQ(search->selectedText(), QStringLiteral("stand"));
}

TEST_F(Keys, ShiftF10AndTheMenuKeyOpenTheSelectedRowsMenu)
{
    const auto item = makeRecording("Standup", 5);
    seedLibrary({item, makeRecording("Budget", 10)});
    makeWindow();
    m_vm->library().selectRecording(item);
    settleWindow();

    // The expected entries come from building the row's menu directly in a scratch QMenu. The menu
    // opened by each key is compared against them.
    const QStringList expected = [&] {
        QMenu menu;
        rowMenu(item, menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        return texts;
    }();
    ASSERT_FALSE(expected.isEmpty());

    // Nothing holds the keyboard, then the list does.
    EXPECT_EQ(menuThatOpens([&] { QTest::keyClick(m_window.get(), Qt::Key_F10, Qt::ShiftModifier); }), expected);
    sidebar().list()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(menuThatOpens([&] { QTest::keyClick(sidebar().list(), Qt::Key_F10, Qt::ShiftModifier); }), expected);
    // The Menu key arrives as a context menu event from the keyboard.
    EXPECT_EQ(menuThatOpens([&] {
                  // A Keyboard-reason event at (1, 1) inside the list, with the matching global
                  // position.
                  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), sidebar().list()->mapToGlobal(QPoint(1, 1)));
                  QApplication::sendEvent(sidebar().list(), &event);
              }),
              expected);

    // In the search field the field's own menu comes instead.
    ASSERT_TRUE(clickIntoSearch());
    const QStringList fieldMenu
        = menuThatOpens([&] { QTest::keyClick(sidebar().searchBox()->field(), Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_FALSE(fieldMenu.isEmpty());
    // The field's menu must differ from the row's menu, which shows the key went to the field.
    EXPECT_NE(fieldMenu, expected);
}

TEST_F(Keys, SpacePressesAButtonReachedByTabAndPlaysOtherwise)
{
    const auto item = makeRecording("Standup", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    sidebar().releaseSearchFocus();
    settleWindow();
    QWidget* skip = child(m_window.get(), "skipForwardButton");
    ASSERT_TRUE(skip->isVisible());

    // With focus from Tab, Space presses the focused skip button: the time must move and playback
    // must not start.
    skip->setFocus(Qt::TabFocusReason);
    const double before = m_player->currentTime();
    QTest::keyClick(skip, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return m_player->currentTime() != before; })) << "skipped";
    EXPECT_FALSE(m_player->isPlaying());

    // Still so after a visit to another window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Focus must return to the skip button after the other window is closed, so Space still
    // presses it.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == skip; }));
    const double skipped = m_player->currentTime();
    QTest::keyClick(skip, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return m_player->currentTime() != skipped; }));
    EXPECT_FALSE(m_player->isPlaying());

    // With no button focused, Space at the window starts playback instead.
    skip->clearFocus();
    ASSERT_TRUE(waitFor([&] { return !skip->hasFocus(); }));
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return m_player->isPlaying(); }));
}

TEST_F(Keys, ARowsDateStaysWholeWhileItsStatusShortens)
{
    const auto item = makeRecording("Standup", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->processing().transcribeRecording(item);
    m_vm->processing().enhanceRecording(item);
    settleWindow();
    const int row = sidebar().rowOf(item.id);
    ASSERT_GE(row, 0);
    RecordingRowDelegate* delegate = sidebar().list()->rowDelegate();
    // The date's full width for this row, which later measurements are compared against.
    const qreal date = delegate->dateWidth(row);

    bool shortened = false;
    qreal widest = 0;
    // Narrows the row from 420 to 60 in steps of 2, asking the delegate for its layout at each
    // width.
    for (int width = 420; width >= 60; width -= 2) {
        const auto parts = delegate->detailParts(QRectF(0, 0, width, 14), row);
        ASSERT_FALSE(parts.transcribing.isEmpty());
        ASSERT_FALSE(parts.enhancing.isEmpty());
        // Since widths only shrink, a later transcribing width below this maximum means the status
        // was shortened.
        widest = std::max(widest, parts.transcribing.width());
        // A status with any of its text still showing leaves the date whole.
        const bool textShows = parts.transcribing.width() > 13 || parts.enhancing.width() > 13;
        if (textShows) {
            EXPECT_DOUBLE_EQ(parts.date.width(), date) << width;
        }
        // Shortening counts only while status text still shows, so a status cut to nothing does
        // not count.
        if (textShows && parts.transcribing.width() < widest)
            shortened = true;
        if (parts.date.width() > 0) {
            // Whenever a date is shown, the enhancing status must end within the row, allowing
            // half a pixel for rounding.
            EXPECT_LE(parts.enhancing.right(), width + 0.5) << width;
        }
    }
    EXPECT_TRUE(shortened) << "the status gave way first";
}
