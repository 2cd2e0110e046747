/*
 * Checks that the recordings list model shows each list it is given in that list's order, and that
 * it reports each change with the smallest signal that fits. Reports range from an insert or
 * remove block, to a dataChanged on just the touched rows and roles, to a reset only when nothing
 * smaller fits. Every test runs the model under QAbstractItemModelTester. `apply` wraps
 * `setRecordings` in fresh signal spies and counts what one call emitted. `takeChangedRows` drains
 * a spy that spans several flag calls. Recordings are told apart by their random ids, so a list
 * can be rebuilt from the same items and still match rows.
 */
#include "views/logic/RecordingListModel.h"

#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each call draws a new random id, so two calls with the same title give two different recordings;
// the duration is fixed at 65 seconds.
RecordingItem recording(const QString& title, const std::optional<QString>& transcript = std::nullopt)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.fileName = title + QStringLiteral(".mp3");
    item.duration = 65;
    item.transcript = transcript;
    return item;
}

// Position i gets the title "Recording i", so a title says which library slot a row came from.
QList<RecordingItem> library(int count)
{
    QList<RecordingItem> items;
    for (int i = 0; i < count; ++i)
        items.append(recording(QStringLiteral("Recording %1").arg(i)));
    return items;
}

// Reads the default (display) role of every row, the in-progress row included when there is one.
QStringList titles(const RecordingListModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.data(model.index(row)).toString();
    return shown;
}

// Keeps the order of `positions`, so a reversed or thinned list can be built from one library;
// each position must be a valid index into `items`.
QList<RecordingItem> pick(const QList<RecordingItem>& items, const QList<int>& positions)
{
    QList<RecordingItem> picked;
    for (int position : positions)
        picked.append(items[position]);
    return picked;
}

// The model under Qt's own checker, with a count of every kind of change it announced.
class ListModel : public ::testing::Test {
protected:
    // Fatal reporting makes any breach of the item-model rules abort the test at once instead of
    // only being logged.
    void SetUp() override
    {
        m_tester = std::make_unique<QAbstractItemModelTester>(&m_model,
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    struct Changes {
        int inserts = 0;
        int removes = 0;
        int resets = 0;
        // Every row covered by each dataChanged, in emission order, unsorted and possibly
        // repeated.
        QList<int> changedRows;
    };

    // The spies are made inside the call, so the counts cover only this one `setRecordings` and
    // nothing emitted earlier.
    Changes apply(const QList<RecordingItem>& next)
    {
        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
        m_model.setRecordings(next);
        // QSignalSpy::count returns a size type, hence the narrowing casts.
        Changes changes{static_cast<int>(inserted.count()), static_cast<int>(removed.count()),
                        static_cast<int>(reset.count()), {}};
        for (const auto& signal : changed) {
            // Arguments 0 and 1 of dataChanged are the top-left and bottom-right indexes; a signal
            // for rows 2 to 4 adds 2, 3 and 4.
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
                changes.changedRows << row;
        }
        return changes;
    }

    // The rows that the changes caught so far named, in order; forgets them.
    static QList<int> takeChangedRows(QSignalSpy& changed)
    {
        QList<int> rows;
        for (const auto& signal : changed) {
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
                rows << row;
        }
        // Clearing means the next call sees only signals emitted after this one.
        changed.clear();
        // Sorting makes the check independent of emission order, e.g. moving the selection from 3
        // to 7 yields {3, 7} whichever row is announced first.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Declared before the tester so it is destroyed after it; the tester holds a pointer to it.
    RecordingListModel m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace

// Each new list comes out in its order; rows that stay are never rebuilt, so
// a few rows in or out are told as such, and only a list thinned in many
// places at once (a search) is told as a reset.
TEST_F(ListModel, FollowsInsertRemoveAndSearch)
{
    const QList<RecordingItem> items = library(400);
    // Each step names the next list by library positions and the exact number of insert, remove
    // and reset signals it must cause relative to the previous step.
    struct Step {
        const char* name;
        QList<int> positions;
        int inserts;
        int removes;
        int resets;
    };
    QList<int> all;
    for (int i = 0; i < 400; ++i)
        all << i;
    QList<int> everyThird;
    for (int i = 0; i < 400; i += 3)
        everyThird << i;
    QList<int> firstTwenty = all.mid(0, 20);
    // Traced: 399 rows into an empty model is one insert; restoring row 0 on top is one insert;
    // dropping row 200 is one remove; keeping the first twenty is one tail remove; every third
    // (134 rows) thins 266 scattered rows and so is one reset; its first ten is again a tail
    // remove.
    const Step steps[] = {
        {"first load", all.mid(1), 1, 0, 0},
        {"a new recording on top", all, 1, 0, 0},
        {"one deleted in the middle", QList<int>(all.mid(0, 200)) + all.mid(201), 0, 1, 0},
        {"a search keeping the first twenty", firstTwenty, 0, 1, 0},
        {"the search cleared", all, 1, 0, 0},
        {"a search keeping every third", everyThird, 0, 0, 1},
        {"a narrower search", everyThird.mid(0, 10), 0, 1, 0},
        {"nothing matches", {}, 0, 1, 0},
        {"back to the library", all, 1, 0, 0},
    };
    for (const Step& step : steps) {
        const QList<RecordingItem> next = pick(items, step.positions);
        const Changes changes = apply(next);
        QStringList expected;
        for (const RecordingItem& item : next)
            expected << item.title;
        EXPECT_EQ(titles(m_model), expected) << step.name;
        EXPECT_EQ(changes.inserts, step.inserts) << step.name;
        EXPECT_EQ(changes.removes, step.removes) << step.name;
        EXPECT_EQ(changes.resets, step.resets) << step.name;
        // `rowOf` must map each id to its new row after every step; ASSERT stops at the first
        // wrong row so later steps don't pile up failures.
        for (int row = 0; row < next.size(); ++row)
            ASSERT_EQ(m_model.rowOf(next[row].id), row) << step.name;
    }
}

TEST_F(ListModel, ARenameChangesOnlyItsRowAndKeepsTheRowBeingEdited)
{
    QList<RecordingItem> items = library(50);
    apply(items);
    // Marks row 30 as being edited; the persistent index then tracks where that row goes.
    m_model.setEditingId(items[30].id);
    const QPersistentModelIndex edited = m_model.index(30);

    items[30].title = QStringLiteral("Renamed");
    // Same ids and only one title changed, so only row 30 may get dataChanged and no structural
    // signal may fire.
    Changes changes = apply(items);
    EXPECT_EQ(changes.changedRows, (QList<int>{30}));
    EXPECT_EQ(changes.inserts + changes.removes + changes.resets, 0);
    EXPECT_EQ(m_model.data(m_model.index(30)).toString(), "Renamed");

    // A new recording on top and the recording in progress above it move the row; its index follows.
    apply(QList<RecordingItem>{recording(QStringLiteral("Newest"))} + items);
    // The active row sits above all saved rows, so the edited row goes 30 to 31 for "Newest" and
    // then to 32; the third field is the paused flag.
    m_model.setActiveRow(RecordingListModel::ActiveRow{QStringLiteral("New Recording 3"), 4.2, false, false});
    EXPECT_EQ(edited.row(), 32);
    EXPECT_TRUE(m_model.state(32).isEditing);
    EXPECT_EQ(m_model.data(m_model.index(0)).toString(), "New Recording 3");
    // 4.2 seconds is shown as "00:04": the seconds are cut, not rounded up.
    EXPECT_EQ(m_model.data(m_model.index(0), RecordingListModel::DetailRole).toString(), "00:04");
    // The in-progress row has no saved recording behind it, so it has no id.
    EXPECT_EQ(m_model.idAt(0), std::nullopt);

    // Unchanged copies of the library change nothing.
    changes = apply(QList<RecordingItem>{m_model.recording(1)} + items);
    EXPECT_TRUE(changes.changedRows.isEmpty());

    // Removing the in-progress row shifts every saved row up by one, and the persistent index
    // follows.
    m_model.setActiveRow(std::nullopt);
    EXPECT_EQ(edited.row(), 31);
    EXPECT_EQ(m_model.rowOf(items[30].id), 31);
}

TEST_F(ListModel, FlagsTouchOnlyTheRowsTheyConcern)
{
    const QList<RecordingItem> items = library(20);
    apply(items);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    const auto changedRows = [&] { return takeChangedRows(changed); };

    m_model.setSelectedId(items[3].id);
    EXPECT_EQ(changedRows(), (QList<int>{3}));
    m_model.setSelectedId(items[7].id);
    // Moving the selection touches only the row that loses it and the row that gains it.
    EXPECT_EQ(changedRows(), (QList<int>{3, 7}));
    EXPECT_TRUE(m_model.state(7).isSelected);
    EXPECT_FALSE(m_model.state(3).isSelected);

    m_model.setTranscribingIds({items[1].id, items[2].id});
    EXPECT_EQ(changedRows(), (QList<int>{1, 2}));
    // Row 2 stays transcribing, so only row 1 (leaving) and row 5 (joining) are announced.
    m_model.setTranscribingIds({items[2].id, items[5].id});
    EXPECT_EQ(changedRows(), (QList<int>{1, 5}));
    EXPECT_TRUE(m_model.listsBusyRecordings());
    // An id that matches no shown row leaves no shown recording busy.
    m_model.setTranscribingIds({QUuid::createUuid()});
    // Drains the spy so the next check starts empty.
    changedRows();
    EXPECT_FALSE(m_model.listsBusyRecordings());

    m_model.setEnhancingIds({items[9].id});
    EXPECT_EQ(changedRows(), (QList<int>{9}));
    EXPECT_TRUE(m_model.state(9).isEnhancing);
}

// The elapsed time ticks ten times a second; the row is drawn again only
// when its text changes, once a second, or when the pause changes.
TEST_F(ListModel, TheRowInProgressChangesWhenItsTextDoes)
{
    apply(library(3));
    // Starts at 4.0 seconds, which shows as "00:04", so the first two steps keep that text.
    m_model.setActiveRow(RecordingListModel::ActiveRow{QStringLiteral("New Recording 1"), 4.0, false, false});
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    // Roles lists what the single dataChanged for that step must carry; empty means no signal at
    // all.
    const struct {
        double duration;
        bool isPaused;
        QList<int> roles;
    } steps[] = {
        {4.1, false, {}},
        {4.9, false, {}},
        {5.0, false, {RecordingListModel::DetailRole}},
        {5.3, true, {RecordingListModel::PausedRole, Qt::AccessibleTextRole}},
        {65.0, true, {RecordingListModel::DetailRole}},
    };
    for (const auto& step : steps) {
        m_model.setActiveRow(RecordingListModel::ActiveRow{QStringLiteral("New Recording 1"), step.duration,
                                                           step.isPaused, false});
        // Argument 2 of dataChanged is its list of roles.
        const QList<int> roles = changed.isEmpty() ? QList<int>{} : changed.takeFirst().at(2).value<QList<int>>();
        EXPECT_EQ(roles, step.roles) << step.duration;
        // At most one signal per update.
        EXPECT_TRUE(changed.isEmpty());
        // What is drawn next is the newest time, whether or not it was announced.
        EXPECT_EQ(m_model.activeRow()->duration, step.duration);
    }
}

TEST_F(ListModel, MergeModeFlagsEveryRowOnceThenOnlyThePicks)
{
    const QList<RecordingItem> items = library(6);
    apply(items);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    const auto changedRows = [&] { return takeChangedRows(changed); };

    m_model.setMergeState(true, items[2].id, {});
    // Entering merge mode changes a flag on every row, so all six are announced.
    EXPECT_EQ(changedRows(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(m_model.state(2).isMergeSource);
    EXPECT_TRUE(m_model.state(4).isMergeModeActive);
    EXPECT_EQ(m_model.data(m_model.index(2), RecordingListModel::MergeRole).toString(), QStringLiteral("source"));

    m_model.setMergeState(true, items[2].id, {items[4].id});
    // Only row 4 changed its pick, yet the source row 2 is announced along with it.
    EXPECT_EQ(changedRows(), (QList<int>{2, 4}));
    EXPECT_TRUE(m_model.state(4).isMergeSelected);
    EXPECT_EQ(m_model.data(m_model.index(4), RecordingListModel::MergeRole).toString(), QStringLiteral("picked"));
    EXPECT_EQ(m_model.data(m_model.index(5), RecordingListModel::MergeRole).toString(), QStringLiteral("unpicked"));

    m_model.setMergeState(false, std::nullopt, {});
    EXPECT_EQ(changedRows(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(m_model.state(4).isMergeSelected);
    EXPECT_FALSE(m_model.state(2).isMergeSource);
    // Outside merge mode the merge role has no value at all, not an empty string.
    EXPECT_FALSE(m_model.data(m_model.index(2), RecordingListModel::MergeRole).isValid());
}

TEST_F(ListModel, QuotationFollowsTheSearchAndTheTranscript)
{
    QList<RecordingItem> items{recording(QStringLiteral("Budget"), QStringLiteral("We went over the budget today.")),
                               recording(QStringLiteral("Standup")), recording(QStringLiteral("Budget notes"))};
    apply(items);
    EXPECT_FALSE(m_model.hasQuote(0));

    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    // The search text is matched after trimming and without regard to case, so "  BUDGET " finds
    // "budget".
    m_model.setSearchText(QStringLiteral("  BUDGET "));
    // The quote update comes as a single dataChanged that carries only the quote role.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), (QList<int>{RecordingListModel::QuoteRole}));
    EXPECT_TRUE(m_model.hasQuote(0));
    EXPECT_EQ(m_model.quote(0), "We went over the budget today.");
    // A title match without a transcript, or without the word in it, quotes nothing.
    EXPECT_FALSE(m_model.hasQuote(2));
    EXPECT_EQ(m_model.data(m_model.index(2), RecordingListModel::QuoteRole), QVariant());

    items[2].transcript = QStringLiteral("The budget for next year.");
    changed.clear();
    // A new transcript under an active search must refresh that row's quote alongside its other
    // roles.
    apply(items);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][2].value<QList<int>>().contains(RecordingListModel::QuoteRole));
    EXPECT_EQ(m_model.quote(2), "The budget for next year.");

    // A search of blanks counts as no search and clears the quotes.
    m_model.setSearchText(QStringLiteral("   "));
    EXPECT_FALSE(m_model.hasQuote(0));
}

// A list that reorders what stays (not something the library does, but a
// caller might) is still shown in its own order.
TEST_F(ListModel, AReorderedListIsShownInItsOrder)
{
    const QList<RecordingItem> items = library(5);
    apply(items);
    const Changes changes = apply(pick(items, {4, 3, 2, 1, 0}));
    EXPECT_EQ(titles(m_model), (QStringList{"Recording 4", "Recording 3", "Recording 2", "Recording 1", "Recording 0"}));
    // Rows that stay but change order cannot be told as inserts or removes, so the model resets.
    EXPECT_EQ(changes.resets, 1);
}

// Screen readers read a row's name and check state from the model and hear of
// a change only when the name or the pick did change.
TEST_F(ListModel, NamesAndPicksAreAnnouncedOnlyWhenTheyChange)
{
    const QList<RecordingItem> items = library(4);
    apply(items);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    // Each announcement as row and whether it carried the name and the pick.
    const auto announced = [&] {
        QStringList seen;
        for (const auto& signal : changed) {
            const auto roles = signal.at(2).value<QList<int>>();
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
                seen << QStringLiteral("%1%2%3")
                            .arg(row)
                            .arg(roles.contains(Qt::AccessibleTextRole) ? QStringLiteral(" name") : QString())
                            .arg(roles.contains(Qt::CheckStateRole) ? QStringLiteral(" pick") : QString());
        }
        changed.clear();
        seen.sort();
        return seen;
    };
    const auto name = [&](int row) { return m_model.data(m_model.index(row), Qt::AccessibleTextRole).toString(); };
    const auto checkable = [&](int row) { return bool(m_model.flags(m_model.index(row)) & Qt::ItemIsUserCheckable); };
    const auto check = [&](int row) { return m_model.data(m_model.index(row), Qt::CheckStateRole); };

    EXPECT_TRUE(name(1).startsWith(QStringLiteral("Recording 1, ")));
    // Outside merge mode rows cannot be checked and the check state has no value.
    EXPECT_FALSE(checkable(1));
    EXPECT_FALSE(check(1).isValid());

    m_model.setTranscribingIds({items[1].id});
    EXPECT_EQ(announced(), QStringList{"1 name"});
    EXPECT_TRUE(name(1).endsWith(QStringLiteral(", Transcribing")));
    // The figure moves the badge, not the name.
    m_model.setTranscriptionProgress({{items[1].id, 40}});
    EXPECT_EQ(announced(), QStringList{"1"});

    m_model.setMergeState(true, items[0].id, {});
    // Merge mode changes both name and pick on every row.
    EXPECT_EQ(announced(), (QStringList{"0 name pick", "1 name pick", "2 name pick", "3 name pick"}));
    EXPECT_FALSE(checkable(0)) << "the source takes no pick";
    EXPECT_FALSE(check(0).isValid());
    EXPECT_TRUE(name(0).endsWith(QStringLiteral(", Base recording (source)")));
    EXPECT_TRUE(checkable(2));
    EXPECT_EQ(check(2), QVariant(Qt::Unchecked));

    m_model.setMergeState(true, items[0].id, {items[2].id});
    // The new pick renames row 2; row 0, the source, gets only a pick update.
    EXPECT_EQ(announced(), (QStringList{"0 pick", "2 name pick"}));
    EXPECT_TRUE(name(2).endsWith(QStringLiteral(", Selected for merge")));
    EXPECT_EQ(check(2), QVariant(Qt::Checked));
    // Another source renames both.
    m_model.setMergeState(true, items[3].id, {items[2].id});
    // Row 2 stays picked and is not announced; only the old and new source change.
    EXPECT_EQ(announced(), (QStringList{"0 name pick", "3 name pick"}));

    auto renamed = items;
    renamed[2].title = QStringLiteral("Renamed");
    apply(renamed);
    // A rename touches the name but not the pick.
    EXPECT_EQ(announced(), QStringList{"2 name"});
    EXPECT_TRUE(name(2).startsWith(QStringLiteral("Renamed, ")));
}

TEST_F(ListModel, TheRowThatLooksSelected)
{
    const QList<RecordingItem> items = library(3);
    apply(items);
    // -1 means no row looks selected.
    EXPECT_EQ(m_model.lookedSelectedRow(), -1);
    m_model.setSelectedId(items[2].id);
    EXPECT_EQ(m_model.lookedSelectedRow(), 2);
    m_model.setActiveRow(RecordingListModel::ActiveRow{QStringLiteral("New Recording"), 1, false, false});
    // The in-progress row is inserted above, so the selected row moves from 2 to 3.
    EXPECT_EQ(m_model.lookedSelectedRow(), 3);
    // While recording no saved row looks selected: the recording in progress does.
    m_model.setSelectedId(std::nullopt);
    EXPECT_EQ(m_model.lookedSelectedRow(), 0);
    EXPECT_EQ(m_model.data(m_model.index(0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("New Recording, Recording in progress"));
    m_model.setActiveRow(std::nullopt);
    // A selection the search hides.
    m_model.setSelectedId(items[1].id);
    // The selected id is no longer in the list, so nothing looks selected although the selection
    // is kept.
    apply({items[0]});
    EXPECT_EQ(m_model.lookedSelectedRow(), -1);
}
