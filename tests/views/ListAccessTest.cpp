// The library list and the detail tabs as a screen reader sees them: rows
// named by their recording, the buttons painted on a row offered as its
// children and pressed as a click presses them, and the one Tab stop of the
// tab picker on the chosen tab.
#include "support/QtPrinters.h"
#include "FakePlayer.h"
#include "KeyboardWalk.h"
#include "WindowFixture.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/StatusLine.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/WaveformVisualizerView.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"

#include <QAccessible>
#include <QFileInfo>
#include <QToolButton>

#include <ostream>

// Fixture for the list's accessibility tests. list() queries Qt's accessible interface of the
// sidebar's list widget afresh on each call, and row() takes that interface's child at the index
// sidebar().rowOf reports, so a row is found by where its recording stands now rather than by a
// stored pointer.
class ListAccess : public WindowFixture {
protected:
    QAccessibleInterface* list() const { return QAccessible::queryAccessibleInterface(sidebar().list()); }
    // The row of `item` as the list offers it.
    QAccessibleInterface* row(const RecordingItem& item) const { return list()->child(sidebar().rowOf(item.id)); }
};
using TabPickerKeys = WindowFixture;

namespace {

// A control as a screen reader is offered it.
struct Control {
    // Role, name and action names of one accessible child; a default Control (NoRole, empty name,
    // no actions) marks a child index that gave no interface.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QStringList actions;

    // Defaulted equality compares role, name and actions in order, so the QList<Control>
    // comparisons below check every child, in child order.
    friend bool operator==(const Control&, const Control&) = default;
};

// Printer used by gtest in failure messages: the role as a hex number, the name in quotes and the
// action names joined by '/'.
std::ostream& operator<<(std::ostream& out, const Control& control)
{
    return out << "{role 0x" << std::hex << int(control.role) << std::dec << ", \"" << control.name.toStdString()
               << "\", " << control.actions.join(QLatin1Char('/')).toStdString() << "}";
}

// Qt's standard action names, compared with what each child's action interface lists and passed to
// doAction.
const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();

// Builds one Control per child index from 0 to childCount-1; a null child still adds a default
// Control, so the list keeps the row's child count and a missing child shows up as a mismatch
// instead of vanishing.
QList<Control> controlsOf(QAccessibleInterface* row)
{
    QList<Control> controls;
    for (int i = 0; i < row->childCount(); ++i) {
        QAccessibleInterface* child = row->child(i);
        if (!child) {
            controls.append(Control{});
            continue;
        }
        // A child without an action interface is recorded with no actions rather than skipped.
        QAccessibleActionInterface* actions = child->actionInterface();
        controls.append({child->role(), child->text(QAccessible::Name), actions ? actions->actionNames() : QStringList{}});
    }
    return controls;
}

// First child whose Name equals `name` exactly, or nullptr; callers assert it is non-null before
// calling doAction.
QAccessibleInterface* controlNamed(QAccessibleInterface* row, const QString& name)
{
    for (int i = 0; i < row->childCount(); ++i) {
        if (row->child(i) && row->child(i)->text(QAccessible::Name) == name)
            return row->child(i);
    }
    return nullptr;
}

} // namespace

TEST_F(ListAccess, EachRowOffersTheButtonsItShowsAndNoMore)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    seedLibrary({standup, planning});
    makeWindow();
    // Events are processed so the rows are laid out before their interfaces, names and rectangles
    // are read.
    pump(20);

    QAccessibleInterface* list = this->list();
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Recordings"));
    EXPECT_EQ(list->text(QAccessible::Value), QString()) << "the list has no value of its own";
    ASSERT_EQ(list->childCount(), 2);

    // Rename before Export: controlsOf keeps child order, so the order of a row's buttons is part
    // of the check.
    const QList<Control> rowButtons = {{QAccessible::Button, "Rename recording", {press}},
                                       {QAccessible::Button, "Export MP3 to Downloads", {press}}};
    for (const auto& item : {standup, planning}) {
        QAccessibleInterface* face = row(item);
        ASSERT_NE(face, nullptr) << item.title.toStdString();
        EXPECT_EQ(face->role(), QAccessible::ListItem);
        EXPECT_TRUE(face->text(QAccessible::Name).startsWith(item.title + QStringLiteral(", ")));
        EXPECT_EQ(controlsOf(face), rowButtons) << item.title.toStdString();
        // For each child the tree must agree both ways (its parent is the row, indexOfChild gives
        // its index back) and hit testing must match geometry: the child's rect lies inside the
        // row's, and childAt at the child's centre returns that same child.
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* button = face->child(i);
            EXPECT_EQ(button->parent(), face);
            EXPECT_EQ(face->indexOfChild(button), i);
            EXPECT_TRUE(face->rect().contains(button->rect())) << button->text(QAccessible::Name).toStdString();
            EXPECT_EQ(face->childAt(button->rect().center().x(), button->rect().center().y()), button);
        }
        EXPECT_EQ(face->parent(), list);
        // The row's accessible index is the list's own row index for that recording.
        EXPECT_EQ(list->indexOfChild(face), sidebar().rowOf(item.id));
    }

    // Merge mode: the source's mark is no control; every other row has its
    // check box, ticked through its action.
    m_vm->merge().startMergeMode(standup);
    pump(20);
    // The merge source gets no children at all, while every other row offers exactly one check box
    // with only the toggle action.
    EXPECT_EQ(controlsOf(row(standup)), QList<Control>{});
    EXPECT_EQ(controlsOf(row(planning)), (QList<Control>{{QAccessible::CheckBox, "Select for merge", {toggle}}}));
    QAccessibleInterface* box = row(planning)->child(0);
    EXPECT_FALSE(box->state().checked);
    // Ticking goes through the accessibility action; the pick reaches the merge session
    // asynchronously, hence the wait.
    box->actionInterface()->doAction(toggle);
    ASSERT_TRUE(waitFor([&] { return m_vm->merge().mergeSelectedIDs().contains(planning.id); }));
    // The check box is fetched again from the row instead of reusing the earlier pointer, and it
    // must still be there.
    box = row(planning)->child(0);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->state().checked);
    // Once ticked, the box is named for what a second toggle would do.
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Deselect recording"));
    EXPECT_TRUE(row(planning)->state().checked);
    m_vm->merge().cancelMergeMode();
    pump(20);
    // After merge mode ends, the check box interface handed out while picking must report itself
    // invalid.
    EXPECT_FALSE(box->isValid()) << "a check box outside merge mode";
    EXPECT_EQ(controlsOf(row(planning)), rowButtons);

    // While a row's rename field is open its buttons are away; the field
    // with its Save and Cancel is the row's one child.
    clickRow(standup, RecordingList::Part::renameButton);
    ASSERT_TRUE(waitFor([&] { return isEditing(standup) && renameField(standup); }));
    // During a rename the row's two buttons give way to a single child, the editor.
    ASSERT_EQ(row(standup)->childCount(), 1);
    QAccessibleInterface* editor = row(standup)->child(0);
    EXPECT_EQ(editor->parent(), row(standup));
    EXPECT_EQ(row(standup)->indexOfChild(editor), 0);
    QStringList inside;
    for (int i = 0; i < editor->childCount(); ++i)
        inside << editor->child(i)->text(QAccessible::Name);
    EXPECT_EQ(inside, (QStringList{"Recording Title", "Save (Return)", "Cancel (Esc)"}));
    // The line edit's own interface names the editor as its parent, so the tree is consistent from
    // either end.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(renameField(standup))->parent(), editor);
    EXPECT_EQ(controlsOf(row(planning)), rowButtons);
}

TEST_F(ListAccess, PressingARowsButtonDoesWhatAClickDoes)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    seedLibrary({standup, planning});
    makeWindow();
    pump(20);

    QAccessibleInterface* rename = controlNamed(row(planning), QStringLiteral("Rename recording"));
    ASSERT_NE(rename, nullptr);
    // Pressing Rename through accessibility must open this row's field with the keyboard in it and
    // leave the other row alone; Escape then closes it.
    rename->actionInterface()->doAction(press);
    ASSERT_TRUE(waitFor([&] { return renameField(planning) && renameField(planning)->hasFocus(); }));
    EXPECT_FALSE(isEditing(standup));
    QTest::keyClick(renameField(planning), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !isEditing(planning); }));

    QAccessibleInterface* exporting = controlNamed(row(planning), QStringLiteral("Export MP3 to Downloads"));
    ASSERT_NE(exporting, nullptr);
    // The export writes into the fixture directory's Downloads folder; only the pressed row's file
    // may appear there.
    exporting->actionInterface()->doAction(press);
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage().has_value(); }));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Exported 'Planning.mp3' to Downloads!"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Downloads/Planning.mp3"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Downloads/Standup.mp3"))));

    // The row itself is pressed as it is clicked: it becomes the selection.
    row(standup)->actionInterface()->doAction(press);
    ASSERT_TRUE(waitFor([&] {
        return m_vm->library().selectedRecording() && m_vm->library().selectedRecording()->id == standup.id;
    }));

    // The recording in progress: its rename and stop buttons.
    startRecording();
    pump(20);
    // The recording in progress is offered as the list's first row, with its own pair of buttons.
    QAccessibleInterface* active = list()->child(0);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(controlsOf(active), (QList<Control>{{QAccessible::Button, "Rename recording in progress", {press}},
                                                  {QAccessible::Button, "Stop & save recording", {press}}}));
    controlNamed(active, QStringLiteral("Stop & save recording"))->actionInterface()->doAction(press);
    // Pressing Stop through accessibility must move the recorder into its stopping state.
    EXPECT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::stopping; }));
}

TEST_F(ListAccess, RowsFollowTheirRecordingsAsTheListChanges)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    const auto retro = makeRecording("Retro", 40);
    seedLibrary({standup, planning, retro});
    makeWindow();
    pump(20);

    QAccessibleInterface* list = this->list();
    // Unique ids are taken before the deletion so the same interfaces can be looked up afterwards.
    const QAccessible::Id first = QAccessible::uniqueId(row(standup));
    const QAccessible::Id last = QAccessible::uniqueId(row(retro));
    const QAccessible::Id lastExport = QAccessible::uniqueId(row(retro)->child(1));

    m_vm->library().deleteRecording(standup);
    ASSERT_TRUE(waitFor([&] { return rowTitles() == QStringList{"Planning", "Retro"}; }));

    // The gone row's interface says so; the others are named and counted
    // where they stand now, each once.
    QAccessibleInterface* gone = QAccessible::accessibleInterface(first);
    // The deleted row's id may either no longer resolve or resolve to an invalid interface; both
    // pass.
    EXPECT_TRUE(!gone || !gone->isValid());
    ASSERT_EQ(list->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* face = list->child(i);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->text(QAccessible::Name).startsWith(rowTitles()[i] + QStringLiteral(", ")));
        EXPECT_EQ(list->indexOfChild(face), i);
    }
    // An index one past the last row gives no interface.
    EXPECT_EQ(list->child(2), nullptr);
    // Retro moves from index 2 to index 1 yet keeps its unique id, as does its Export child: the
    // interfaces follow the recording rather than being made anew for each position.
    EXPECT_EQ(QAccessible::uniqueId(list->child(1)), last) << "Retro's row is still the one handed out";
    EXPECT_EQ(QAccessible::uniqueId(list->child(1)->child(1)), lastExport);
}

TEST_F(ListAccess, TheRowUnderTheKeysIsFocusedOnlyWhileTheListHasThem)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    seedLibrary({standup, planning});
    makeWindow();
    m_vm->library().selectRecording(planning);
    pump(20);
    // The keyboard starts in the search field, away from the list.
    ASSERT_TRUE(clickIntoSearch());

    // Selection is reported whether or not the list has the keyboard; focus is not.
    EXPECT_TRUE(row(planning)->state().selected);
    EXPECT_FALSE(row(standup)->state().selected);
    EXPECT_FALSE(row(planning)->state().focused) << "the keys are not on the list";

    // TabFocusReason gives the list the keyboard as a Tab would.
    sidebar().list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return sidebar().list()->hasFocus(); }));
    EXPECT_TRUE(row(planning)->state().focused);
    EXPECT_FALSE(row(standup)->state().focused);
    // The list reports the selected row as its focused child.
    EXPECT_EQ(list()->focusChild(), row(planning));
}

// The library is read after the window shows: once it is, the keyboard
// rests on the list's selected row, where a screen reader reports it.
TEST_F(ListAccess, TheKeyboardRestsOnTheListOnceTheLibraryIsRead)
{
    // Lets makeWindow return before the library is read, so the test sees the load finish after
    // the window is shown.
    m_awaitLibrary = false;
    const auto standup = makeRecording("Standup", 5);
    seedLibrary({standup});
    makeWindow();
    ASSERT_TRUE(waitFor([&] { return m_vm->library().isLibraryLoaded(); }));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == sidebar().list(); }));
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    EXPECT_TRUE(list()->state().focused);
    EXPECT_TRUE(row(standup)->state().focused);
}

// Merge mode by keys from the start: the list has the keyboard without a
// Tab, and Space on a row picks it rather than playing.
TEST_F(ListAccess, InMergeModeSpaceOnTheListPicksHoweverTheListGotTheKeyboard)
{
    const auto standup = makeRecording("Standup", 5);
    const auto planning = makeRecording("Planning", 20);
    const auto retro = makeRecording("Retro", 40);
    seedLibrary({standup, planning, retro});
    makeWindow();
    // The list must already have the keyboard from the load alone before merge mode starts; no Tab
    // is pressed.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == sidebar().list(); }));
    m_vm->merge().startMergeMode(standup);
    pump(20);

    // Down moves from the source row, Standup, to Planning, the row the expected pick names.
    QTest::keyClick(sidebar().list(), Qt::Key_Down);
    QTest::keyClick(sidebar().list(), Qt::Key_Space);
    EXPECT_EQ(m_vm->merge().mergeSelectedIDs(), QSet<QUuid>{planning.id});
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_TRUE(row(planning)->state().checked);

    // Again: the same row is unpicked.
    QTest::keyClick(sidebar().list(), Qt::Key_Space);
    // The second Space on the same row unpicks it, leaving the set empty, and still does not play.
    EXPECT_EQ(m_vm->merge().mergeSelectedIDs(), QSet<QUuid>{});
    EXPECT_FALSE(m_player->isPlaying());
}

TEST_F(TabPickerKeys, TheOneTabStopIsTheChosenTabAndTheArrowsChoose)
{
    const auto item = makeRecording("Design Review", 5);
    seedLibrary({item});
    makeWindow();
    m_vm->library().selectRecording(item);
    pump(20);
    DetailTabPicker* picker = static_cast<WaveformVisualizerView*>(m_window->detailArea())->tabPicker();
    // Accessible names of the picker's Tab stops; each check expects exactly one name, the chosen
    // tab.
    const auto tabStopsOfPicker = [&] {
        QStringList stops;
        for (QWidget* stop : KeyboardWalk::tabStops(picker))
            stops << KeyboardWalk::accessibleName(stop);
        return stops;
    };

    // Chosen elsewhere (a click, the view model): the stop moves with it.
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    pump(20);
    EXPECT_EQ(tabStopsOfPicker(), QStringList{"Transcript"});
    QToolButton* transcript = picker->button(DetailViewTab::transcript);
    const KeyboardWalk::Announced said = KeyboardWalk::announced(transcript);
    EXPECT_EQ(said.role, QAccessible::PageTab);
    EXPECT_EQ(said.name, QStringLiteral("Transcript"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(transcript)->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(picker->button(DetailViewTab::waveform))->state().selected);

    // The arrows move the choice and the keyboard together.
    transcript->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return transcript->hasFocus(); }));
    // Right from Transcript reaches Recap, then Left twice returns through Transcript to the
    // waveform tab, which is announced as "Audio".
    const struct {
        Qt::Key key;
        DetailViewTab tab;
        const char* name;
    } steps[] = {
        {Qt::Key_Right, DetailViewTab::recap, "Recap"},
        {Qt::Key_Left, DetailViewTab::transcript, "Transcript"},
        {Qt::Key_Left, DetailViewTab::waveform, "Audio"},
    };
    for (const auto& step : steps) {
        // Each key goes to whichever widget has the keyboard at that moment, since every step
        // moves it to the newly chosen tab.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        ASSERT_TRUE(waitFor([&] { return m_vm->library().activeDetailTab() == step.tab; })) << step.name;
        EXPECT_EQ(QApplication::focusWidget(), picker->button(step.tab)) << step.name;
        EXPECT_EQ(tabStopsOfPicker(), QStringList{step.name});
    }
}
