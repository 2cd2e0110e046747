// Merging and trimming without a mouse: the row's menu, the picks with Space
// and Return, the Merge button and its question, the trim handles and the
// trim's question, each reached and worked by keys alone.

#include "support/QtPrinters.h"
#include "WindowFixture.h"

#include "audio/ToneFiles.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/TrimSession.h"
#include "views/common/FocusRing.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/TrimConfirmDialog.h"
#include "views/detail/TrimHandle.h"
#include "views/detail/TrimOverlay.h"
#include "views/sidebar/MergePanel.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class KeyboardEditing : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_useRealTrimmer = true;
        m_useRealMerger = true;
    }

    // A recording of one tone, `seconds` long.
    RecordingItem toneRecording(const QString& title, int minutesAgo, double seconds, double hz)
    {
        RecordingItem item = makeRecording(title, minutesAgo);
        ToneFiles::write(audioPath(item), {{seconds, hz}});
        item.duration = seconds;
        return item;
    }

    // Opens the selected row's menu with Shift+F10 and walks it with Down to
    // `label`, then Return; false when the entry is never reached.
    bool chooseFromRowMenu(const QString& label)
    {
        bool chosen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
            QMenu* menu = openMenu();
            if (!menu)
                return;
            poll.stop();
            for (int press = 0; press < 20; ++press) {
                QTest::keyClick(menu, Qt::Key_Down);
                if (menu->activeAction() && menu->activeAction()->text() == label) {
                    chosen = true;
                    break;
                }
            }
            QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
        });
        poll.start(20);
        pressKey(Qt::Key_F10, Qt::ShiftModifier);
        settle();
        return chosen;
    }

    // A dialog that opened takes the keyboard, as the window manager sees to
    // on a desktop (the offscreen platform leaves the window below active).
    bool toFront(QWidget* dialog)
    {
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog) && waitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); });
    }
    // The main window back in front once a dialog closed.
    bool backToWindow()
    {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    QAccessible::State rowAccessibleState(const RecordingItem& item) const
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar().list());
        QAccessibleInterface* row = list ? list->child(sidebar().rowOf(item.id)) : nullptr;
        return row ? row->state() : QAccessible::State();
    }

    PlaybackWaveformView* playbackView() const { return m_window->findChild<PlaybackWaveformView*>(); }
};

} // namespace

TEST_F(KeyboardEditing, AMergeOfThreeAndATrimToANewRangeByKeysAlone)
{
    const auto source = toneRecording("Standup", 5, 2.0, 440);
    const auto planning = toneRecording("Planning", 20, 1.0, 660);
    const auto retro = toneRecording("Retro", 40, 1.0, 880);
    seedLibrary({source, planning, retro});
    makeWindow();
    m_vm->library().selectRecording(source);
    settle();

    // Into the list: Ctrl+F to the search field, Tab to the list.
    pressKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return sidebar().searchBox()->field()->hasFocus(); }));
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sidebar().list());

    ASSERT_TRUE(chooseFromRowMenu(QStringLiteral("Merge with other recordings...")));
    ASSERT_TRUE(m_vm->merge().isMergeModeActive());
    ASSERT_EQ(m_vm->merge().mergeSourceRecording()->id, source.id);
    ASSERT_EQ(QApplication::focusWidget(), sidebar().list());
    MergePanel& panel = *sidebar().mergePanel();

    // Space picks the next row, Return the one after; Space on the source picks nothing.
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(m_vm->merge().mergeSelectedIDs().isEmpty());
    EXPECT_FALSE(m_player->isPlaying()) << "Space in merge mode picks, it does not play";
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(m_vm->merge().mergeSelectedIDs(), (QSet<QUuid>{planning.id}));
    EXPECT_TRUE(rowAccessibleState(planning).checkable);
    EXPECT_TRUE(rowAccessibleState(planning).checked);
    EXPECT_EQ(panel.countText(), "1 of 5 selected");
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(m_vm->merge().mergeSelectedIDs(), (QSet<QUuid>{planning.id, retro.id}));
    EXPECT_EQ(panel.mergeButtonText(), "Merge (3)");
    // A second press takes the pick back, and a third gives it again.
    pressKey(Qt::Key_Space);
    EXPECT_FALSE(rowAccessibleState(retro).checked);
    EXPECT_EQ(panel.countText(), "1 of 5 selected");
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(rowAccessibleState(retro).checked);
    EXPECT_FALSE(rowAccessibleState(source).checkable) << "the source is no check box";

    // Back to the Merge button above the list, Space on it, Return in the question.
    ASSERT_TRUE(tabTo(panel.mergeButton(), true));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return sidebar().mergeConfirmation() && sidebar().mergeConfirmation()->isVisible(); }));
    QMessageBox* question = sidebar().mergeConfirmation();
    ASSERT_TRUE(toFront(question));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !m_vm->merge().isMergeModeActive(); }, 20000));

    const RecordingItem merged = m_vm->library().recordings().first();
    EXPECT_EQ(merged.title, "Standup (Merged)");
    EXPECT_EQ(m_vm->library().recordings().size(), 4);
    ASSERT_NEAR(merged.duration, 4.0, 0.05);
    ASSERT_TRUE(m_vm->library().selectedRecording());
    EXPECT_EQ(m_vm->library().selectedRecording()->id, merged.id);
    // Oldest first: Retro, Planning, then the source.
    const auto joined = ToneFiles::decode(audioPath(merged));
    const auto toneAt = [](const ToneFiles::Decoded& audio, double from, double seconds) {
        return ToneFiles::frequencyAt(audio.samples, audio.channels, audio.sampleRate, from, seconds);
    };
    EXPECT_NEAR(toneAt(joined, 0.2, 0.6), 880, 15);
    EXPECT_NEAR(toneAt(joined, 1.2, 0.6), 660, 15);
    EXPECT_NEAR(toneAt(joined, 2.2, 1.6), 440, 15);

    // Trim the merge to 1.5 s ... 2.8 s from its row's menu and the handles.
    ASSERT_TRUE(backToWindow());
    ASSERT_TRUE(tabTo(sidebar().list()));
    ASSERT_TRUE(chooseFromRowMenu(QStringLiteral("Trim Recording...")));
    ASSERT_TRUE(m_vm->trim().isTrimmingActive());
    settle();
    PlaybackWaveformView* pane = playbackView();
    ASSERT_TRUE(pane);
    TrimHandle* start = pane->trimOverlay()->handle(TrimOverlay::Handle::start);
    TrimHandle* end = pane->trimOverlay()->handle(TrimOverlay::Handle::end);
    ASSERT_TRUE(tabTo(start));
    for (int i = 0; i < 5; ++i)
        pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimStartTime(), 1.5);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), end);
    pressKey(Qt::Key_Left, Qt::ShiftModifier);
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(m_vm->trim().trimEndTime(), 2.8);

    ASSERT_TRUE(tabTo(pane->trimBar()->saveButton()));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return pane->trimConfirmation() && pane->trimConfirmation()->isVisible(); }));
    ASSERT_TRUE(toFront(pane->trimConfirmation()));
    EXPECT_EQ(pane->trimConfirmation()->message(),
              "Selected length: 0:01 (from 0:01 to 0:02). Save as a new recording or replace original?");
    pressKey(Qt::Key_Return); // Save as New Recording
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 5; }, 20000));
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }));
    ASSERT_TRUE(backToWindow());

    const RecordingItem cut = m_vm->library().recordings().first();
    EXPECT_NE(cut.id, merged.id);
    EXPECT_NEAR(cut.duration, 1.3, 0.05);
    ASSERT_TRUE(m_vm->library().selectedRecording());
    EXPECT_EQ(m_vm->library().selectedRecording()->id, cut.id);
    // The cut holds the end of Planning's tone, then the source's.
    const auto kept = ToneFiles::decode(audioPath(cut));
    EXPECT_NEAR(toneAt(kept, 0.1, 0.3), 660, 15);
    EXPECT_NEAR(toneAt(kept, 0.7, 0.5), 440, 15);
    // The merge itself is untouched.
    EXPECT_NEAR(m_vm->library().recordings().at(1).duration, merged.duration, 1e-9);
}

// A menu opened from the keyboard and closed again leaves the keyboard where
// it was and as it came: the ring stays, and Space still presses the control.
TEST_F(KeyboardEditing, AMenuLeavesTheRingAndSpaceOnTheControl)
{
    const auto item = toneRecording("Standup", 5, 2.0, 440);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    settle();
    auto* skip = m_window->findChild<QWidget*>(QStringLiteral("skipForwardButton"));
    auto* ring = m_window->findChild<FocusRing*>();
    ASSERT_TRUE(skip && ring);
    ASSERT_TRUE(tabTo(skip));
    ASSERT_EQ(ring->target(), skip);

    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        if (QMenu* menu = openMenu()) {
            opened = true;
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    poll.start(20);
    pressKey(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return opened && !QApplication::activePopupWidget(); }));
    poll.stop();
    ASSERT_EQ(QApplication::focusWidget(), skip);
    EXPECT_EQ(ring->target(), skip);
    EXPECT_TRUE(ring->isVisible());

    const double before = m_player->currentTime();
    pressKey(Qt::Key_Space);
    settle();
    EXPECT_FALSE(m_player->isPlaying()) << "Space pressed the button, it did not play";
    EXPECT_NE(m_player->currentTime(), before);
}
