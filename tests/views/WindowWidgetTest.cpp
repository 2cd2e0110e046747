/*
 * Tests the shown main window against the fixture's fakes: its size limits and splitter column
 * bounds, the launch flag that starts it hidden, which key presses reach playback rather than a
 * text field, where the keyboard rests after launch, the transient status message and its icon,
 * and that every symbol the view rules name draws something. Each test seeds the library as it
 * needs before makeWindow, then acts through Qt input events and checks the player fake, the
 * library view model and widget focus.
 */
#include "app/AppDelegate.h"
#include "app/MainWindowSetup.h"
#include "support/QtPrinters.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "views/logic/ActiveRowRules.h"
#include "views/logic/RecordingRowRules.h"
#include "views/logic/StatusMessageRules.h"
#include "views/logic/TransportRules.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"
#include "views/style/Icons.h"
#include "views/window/SpaceKeyFilter.h"
#include "views/window/StatusMessageView.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTest>

using Window = WindowFixture;

TEST_F(Window, KeepsItsMinimumSizeAndTheColumnLimits)
{
    makeWindow();
    // Asking for less than the minimum still leaves the window at least 960 by 560.
    m_window->resize(600, 300);
    QTest::qWait(20);
    EXPECT_GE(m_window->width(), 960);
    EXPECT_GE(m_window->height(), 560);

    m_window->resize(1400, 800);
    QTest::qWait(20);
    QSplitter* split = m_window->splitter();
    // Sizes past the columns' limits are bounded: a 1000 pixel sidebar ends at most 360 wide with
    // the detail area at least 550, and a 10 pixel sidebar grows to at least 220.
    split->setSizes({1000, 400});
    QTest::qWait(20);
    EXPECT_LE(sidebar().width(), 360);
    EXPECT_GE(m_window->detailArea()->width(), 550);
    split->setSizes({10, 1390});
    QTest::qWait(20);
    EXPECT_GE(sidebar().width(), 220);
}

TEST_F(Window, StartsHiddenWithTheMinimizedFlag)
{
    makeViewModel();
    // Only the bare flags --minimized and -minimized hide the window; a value joined with = does
    // not count, so --minimized=yes shows it.
    struct Case {
        QStringList options;
        bool visible;
    } cases[] = {
        {{}, true},
        {{"--minimized"}, false},
        {{"-minimized"}, false},
        {{"--minimized=yes"}, true},
    };
    for (const auto& c : cases) {
        // A fresh delegate per case reads its own arguments; presentMainWindow then shows the
        // window or keeps it hidden.
        AppDelegate delegate(QStringList{"nimbrel"} + c.options, *m_settings);
        delegate.applicationDidFinishLaunching();
        const auto window = MainWindowSetup::create(*m_vm);
        delegate.setMainWindow(window.get());
        delegate.presentMainWindow();
        pump(30);
        EXPECT_EQ(window->isVisible(), c.visible) << c.options.join(' ').toStdString();
        // As far as the screen allows once framed (the test screen may be smaller).
        const QSize room = window->screen()->availableGeometry().size() - (window->frameGeometry().size() - window->size());
        // A 1024 by 768 free area with a frame of 2 by 24 gives room 1022 by 744, and the minimum
        // stays 960 by 560; an 800 by 600 area gives room 798 by 576, so the minimum becomes 798
        // by 560.
        EXPECT_EQ(window->minimumSize(), QSize(960, 560).boundedTo(room));
        EXPECT_LE(window->width(), room.width());
    }
}

TEST_F(Window, SpacePlaysAndPausesOnlyWhenNobodyTypes)
{
    const auto standup = makeRecording("Standup", 5);
    seedLibrary({standup});
    makeWindow();
    QLineEdit* search = sidebar().searchBox()->field();

    // Sent to the window itself, not to the focused widget, so only a handler at window level can
    // act on it.
    const auto space = [&] { QTest::keyClick(m_window.get(), Qt::Key_Space); };
    // Leaves no widget with the keyboard and the library not search-focused, the state in which
    // Space plays.
    const auto releaseFocus = [&] {
        sidebar().releaseSearchFocus();
        m_window->setFocus();
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    };

    // The search field holds the focus: Space types a space.
    ASSERT_TRUE(clickIntoSearch());
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(search->text(), " ");
    search->clear();
    // Both the field and the view model's search text are emptied before the playback checks.
    m_vm->library().setSearchText(QString());

    releaseFocus();
    space();
    EXPECT_TRUE(m_player->isPlaying());
    space();
    EXPECT_FALSE(m_player->isPlaying());

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    } passes[] = {
        {"search focused", [&] { m_vm->library().setIsSearchFocused(true); },
         [&] { m_vm->library().setIsSearchFocused(false); }},
        {"renaming", [&] { m_vm->library().setIsRenamingActive(true); },
         [&] { m_vm->library().setIsRenamingActive(false); }},
        {"nothing selected", [&] { m_vm->library().setSelectedRecording(std::nullopt); },
         [&] { m_vm->library().setSelectedRecording(standup); }},
        {"a recording runs", [&] { startRecording(); },
         [&] {
             // Standup is selected again after the stop, so every later pass starts with it
             // selected.
             stopRecording(5, 4096);
             m_vm->library().selectRecording(standup);
         }},
    };
    // Each pass sets one condition that blocks playback, presses Space on the window, then undoes
    // it; the player is paused in between so a failed pass does not carry playing into the next.
    for (const auto& c : passes) {
        releaseFocus();
        c.arrange();
        space();
        EXPECT_FALSE(m_player->isPlaying()) << c.name;
        m_player->pause();
        c.undo();
    }
    releaseFocus();

    // Any line edit holding the keyboard gets the space, also outside the sidebar.
    QLineEdit other;
    // A separate top-level line edit, active and focused: the space it receives is typed, and
    // playback stays off.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(other.text(), " ");

    // Another window of the app, also without a text field: Space is that
    // window's own, never playback.
    QWidget plain;
    plain.show();
    plain.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
    QTest::keyClick(&plain, Qt::Key_Space);
    EXPECT_FALSE(m_player->isPlaying());

    // Off screen, the window lets Space alone.
    m_window->hide();
    // Playback is started by hand, so the check after Space shows the key left it running while
    // the window is hidden; the filter is out while hidden and back once shown.
    m_player->play();
    QTest::keyClick(&plain, Qt::Key_Space);
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_FALSE(m_window->spaceKeyFilter()->isInstalled());
    m_window->show();
    m_window->show();
    EXPECT_TRUE(m_window->spaceKeyFilter()->isInstalled());
}

// With a recording selected at the start, the keyboard rests on the list
// (where a screen reader can say so) and Space plays it at once; with
// nothing to play, the search field has the keyboard.
TEST_F(Window, AfterLaunchSpacePlaysTheSelectedRecording)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    pump(100); // past the search field's first focus
    QLineEdit* search = sidebar().searchBox()->field();
    EXPECT_FALSE(search->hasFocus());
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    // The list, not the search field, holds the keyboard, and its accessibility interface reports
    // it focused.
    ASSERT_EQ(QApplication::focusWidget(), sidebar().list());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sidebar().list())->state().focused);
    // Space on the list starts playback; the next Space, sent to the window, pauses it.
    QTest::keyClick(sidebar().list(), Qt::Key_Space);
    EXPECT_TRUE(m_player->isPlaying());
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    EXPECT_FALSE(m_player->isPlaying());
}

TEST_F(Window, AfterLaunchAnEmptyLibraryLeavesTheKeyboardToTheSearch)
{
    makeWindow();
    QLineEdit* search = sidebar().searchBox()->field();
    // The search takes the keyboard some time after the window shows; the pump after it checks
    // that it keeps it.
    ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }));
    pump(100);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_TRUE(m_vm->library().isSearchFocused());
}

TEST_F(Window, ClickInTheDetailAreaEndsTheSearchFocus)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    QLineEdit* search = sidebar().searchBox()->field();
    ASSERT_TRUE(clickIntoSearch());
    EXPECT_TRUE(m_vm->library().isSearchFocused());

    // The search-focused flag clears at once with the click; the field itself loses focus only
    // within the pump.
    QTest::mouseClick(m_window->detailArea(), Qt::LeftButton);
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    pump(20);
    EXPECT_FALSE(search->hasFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    EXPECT_TRUE(m_player->isPlaying());
}

TEST_F(Window, ReturnInTheSearchKeepsTheTextAndFreesSpace)
{
    seedLibrary({makeRecording("Standup", 5)});
    makeWindow();
    QLineEdit* search = sidebar().searchBox()->field();
    ASSERT_TRUE(clickIntoSearch());
    QTest::keyClicks(search, "stand");
    // Return keeps the typed text as the search while giving up the keyboard, so Space then plays.
    QTest::keyClick(search, Qt::Key_Return);
    pump(20);
    EXPECT_EQ(m_vm->library().searchText(), "stand");
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    EXPECT_FALSE(search->hasFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    EXPECT_TRUE(m_player->isPlaying());
}

TEST_F(Window, StatusMessageShowsItsTextWithTheRightIconAndGoes)
{
    // A 200 ms clear delay lets the message go well within the 2000 ms wait at the end.
    m_statusClearDelay = std::chrono::milliseconds(200);
    makeWindow();
    StatusMessageView* status = m_window->statusMessage();
    EXPECT_FALSE(status->isVisible());

    m_vm->processing().copyTranscript(QStringLiteral("some words"));
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->message(), "Transcript copied to clipboard!");
    EXPECT_EQ(status->symbol(), "checkmark.circle.fill");
    // The banner sits 56 pixels from the top, centred on the window to within one pixel.
    EXPECT_EQ(status->y(), 56);
    EXPECT_NEAR(status->x() + status->width() / 2, m_window->width() / 2, 1);

    // With both sources off, starting a recording replaces the shown message with a warning.
    m_vm->sources().setIsMicEnabled(false);
    m_vm->sources().setIsSystemAudioEnabled(false);
    m_vm->recorder().startNewRecording();
    EXPECT_EQ(status->message(), "Please enable at least one source (Mic or System Audio) to record.");
    EXPECT_EQ(status->symbol(), "exclamationmark.circle.fill");

    EXPECT_TRUE(waitFor([&] { return !status->isVisible(); }, 2000));
}

TEST_F(Window, AMessageFromTheLibrarysLoadShowsWithTheWindow)
{
    // The load runs while the view model is made, before there is a window.
    seedLibrary({makeRecording(QStringLiteral("Kept"), 5)});
    const QString folder = m_storage->storageDirectory();
    // Moving the storage folder away before makeWindow makes the library's load fail while the
    // view model is built; the window must still show that message once it exists.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    makeWindow();
    StatusMessageView* status = m_window->statusMessage();
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->message(), "The recordings folder cannot be read: No such file or directory");
    EXPECT_EQ(status->symbol(), "exclamationmark.circle.fill");
}

TEST_F(Window, EverySymbolOfTheViewsCanBeDrawn)
{
    QStringList symbols{"magnifyingglass", "waveform.badge.magnifyingglass", "xmark.circle.fill",
                        "checkmark.circle.fill", "exclamationmark.circle.fill", "text.quote", "sparkles",
                        "pencil", "arrow.down.circle", "arrow.down.circle.fill", "stop.circle.fill"};
    RecordingRowRules::State enhanced;
    enhanced.hasEnhancedFile = true;
    // Row menus for a plain and an enhanced recording, active-row menus paused or not, and
    // transport buttons for each recorder state with and without playback add their symbols; empty
    // ones are skipped and duplicates dropped.
    for (const auto& entry : RecordingRowRules::contextMenu({}) + RecordingRowRules::contextMenu(enhanced))
        symbols << entry.symbol;
    for (bool paused : {false, true}) {
        for (const auto& entry : ActiveRowRules::contextMenu(paused))
            symbols << entry.symbol;
    }
    for (RecorderState state : {RecorderState::idle, RecorderState::paused, RecorderState::recording}) {
        for (bool playing : {false, true}) {
            const auto bar = TransportRules::layout({state, true, playing});
            for (const auto& button : {bar.skipBack, bar.playPause, bar.skipForward, bar.pauseResume})
                if (!button.symbol.isEmpty())
                    symbols << button.symbol;
        }
    }
    symbols.removeDuplicates();
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(Icons::hasSymbol(symbol)) << symbol.toStdString();
        // Each symbol is rendered 24 pixels in red and counts as drawn once any pixel has nonzero
        // alpha; the scan stops at the first such pixel.
        const QImage image = Icons::pixmap(symbol, 24, Qt::red).toImage();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << symbol.toStdString();
    }
}
