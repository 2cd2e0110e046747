// Selection and the player, deleting, renaming, searching and exporting.

#include "ViewModelFixture.h"
#include "support/UserTrash.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/StatusLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>

namespace {

// Seeds a library, builds the view model on it, and offers helpers to read the selection and to
// add enhanced copies.
class LibraryOperations : public ViewModelFixture {
protected:
    // "First" is the newest, then "Second", "Third"...
    QList<RecordingItem> setUpLibrary(int count)
    {
        const QStringList names{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                                QStringLiteral("Fourth")};
        QList<RecordingItem> items;
        for (int i = 0; i < count; ++i)
            items.append(makeRecording(names.at(i), 10 * (i + 1)));
        seedLibrary(items);
        makeViewModel();
        // Returns the recordings as the view model loaded them, so tests compare against the same
        // values it holds.
        return m_vm->library().recordings();
    }

    RecordingItem withEnhancedCopy(RecordingItem item)
    {
        // Writes a 3000-byte file where storage puts the enhanced copy, and names it on the item,
        // so the item has a real copy.
        const RecordingsStorage::FileLocation copy = m_storage->enhancedDestinationURL(item);
        writeFile(copy.url, 3000);
        item.enhancedFileName = copy.fileName;
        return item;
    }

    QString selectedTitle() const
    {
        // "(none)" lets an empty selection be checked against a string like any other.
        return m_vm->library().selectedRecording() ? m_vm->library().selectedRecording()->title
                                                   : QStringLiteral("(none)");
    }
};

// One row per case: library size, the index selected before the delete (-1 for none), the index
// deleted, and the title expected to be selected after.
struct DeleteCase {
    const char* name;
    int libraryCount;
    int selectedIndex; // -1: nothing selected
    int deletedIndex;
    QString expectedSelection;
};

class SelectionAfterDelete : public LibraryOperations, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(SelectionAfterDelete, FallsToTheFirstRemainingWhenNothingIsSelected)
{
    const DeleteCase& c = GetParam();
    const QList<RecordingItem> items = setUpLibrary(c.libraryCount);
    if (c.selectedIndex < 0)
        m_vm->library().setSelectedRecording(std::nullopt); // as while a recording runs
    else
        m_vm->library().selectRecording(items.at(c.selectedIndex));
    // Playing first lets the test check that deleting the selected recording stops the player.
    m_player->play();

    m_vm->library().deleteRecording(items.at(c.deletedIndex));
    EXPECT_EQ(selectedTitle(), c.expectedSelection);
    if (m_vm->library().selectedRecording()) {
        EXPECT_EQ(m_player->currentLoadedURL(), audioPath(*m_vm->library().selectedRecording()));
    }
    // When the selected recording was deleted, or nothing was selected, the player must be stopped
    // at 0.
    if (c.selectedIndex == c.deletedIndex || c.selectedIndex < 0) {
        EXPECT_FALSE(m_player->isPlaying());
        EXPECT_EQ(m_player->currentTime(), 0);
    }
}

// For example, with First, Second and Third: First selected and deleted gives Second; Third
// selected and First deleted keeps Third; nothing selected and Second deleted gives First; the
// only recording deleted gives "(none)".
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionAfterDelete,
    ::testing::Values(DeleteCase{"SelectedGoesFirstRemainingFollows", 3, 0, 0, QStringLiteral("Second")},
                      DeleteCase{"SelectedInTheMiddle", 3, 1, 1, QStringLiteral("First")},
                      DeleteCase{"OtherThanTheSelected", 3, 2, 0, QStringLiteral("Third")},
                      DeleteCase{"NothingSelected", 3, -1, 1, QStringLiteral("First")},
                      DeleteCase{"LastRecording", 1, 0, 0, QStringLiteral("(none)")}),
    [](const ::testing::TestParamInfo<DeleteCase>& row) { return row.param.name; });

TEST_F(LibraryOperations, DeleteTrashesTheFilesTheLibraryKnows)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    // This copy has no `enhancedFileName`; the enhancement below adds one only to the library's
    // own record.
    const RecordingItem stale = items.first(); // a copy held before the enhancement
    // The library learns of an enhanced copy after the view took its copy.
    m_vm->processing().enhanceRecording(stale);
    // Writes and resolves the first enhancement request.
    m_enhancer->writeAndFinish(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }));
    const QString enhanced = m_enhancer->destinations.first();
    ASSERT_TRUE(QFileInfo::exists(enhanced));

    // The delete is given the stale copy, yet the enhanced file must go too, so the files come
    // from the library's record.
    m_vm->library().deleteRecording(stale);
    EXPECT_FALSE(QFileInfo::exists(audioPath(stale)));
    EXPECT_FALSE(QFileInfo::exists(enhanced));
    // Each trashed file is found by its original path through its `.trashinfo`.
    EXPECT_FALSE(UserTrash::trashedCopyOf(audioPath(stale)).isEmpty());
    EXPECT_FALSE(UserTrash::trashedCopyOf(enhanced).isEmpty());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Moved to Trash"));
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    ASSERT_EQ(savedLibrary().size(), 1);
    EXPECT_EQ(savedLibrary().first().id, items.at(1).id);
}

TEST_F(LibraryOperations, WithoutATrashDeleteSaysWhereTheAudioWent)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    {
        // The trash is blocked only during the delete; the destructor restores it before the
        // checks.
        const UserTrash::Blocked noTrash;
        m_vm->library().deleteRecording(items.first());
    }
    const QString removed = m_storage->removedFolder();
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Moved to %1 (no trash can take it)").arg(removed));
    EXPECT_TRUE(QFileInfo::exists(QDir(removed).filePath(items.first().fileName)));
    EXPECT_FALSE(QFileInfo::exists(audioPath(items.first())));
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    // Waits until the saved index shows a single recording.
    ASSERT_TRUE(waitFor([&] { return savedLibrary().size() == 1; }));
}

TEST_F(LibraryOperations, AudioThatCanGoNowhereStaysInTheLibrary)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    ASSERT_EQ(selectedTitle(), QStringLiteral("First"));
    // No trash, and a file where "Removed" would be made.
    writeFile(m_storage->removedFolder(), 10);
    {
        // With no trash and the removed folder taken by a file, the audio can go nowhere.
        const UserTrash::Blocked noTrash;
        m_vm->library().deleteRecording(items.first());
    }
    const QString message = m_vm->status().exportMessage().value_or(QString());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Could not delete \"First\": "))) << message.toStdString();
    EXPECT_TRUE(message.contains(m_storage->removedFolder())) << message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(audioPath(items.first())));
    // The list, the selection and the loaded file all stay as they were.
    EXPECT_EQ(m_vm->library().recordings(), items);
    EXPECT_EQ(selectedTitle(), QStringLiteral("First"));
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(items.first()));
    // `settle` lets any queued save run, so the index check sees the final state, still two
    // recordings.
    settle();
    EXPECT_EQ(savedLibrary().size(), 2);
}

TEST_F(LibraryOperations, SelectingAlwaysReloadsWhileAssigningKeepsPlaying)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    m_player->play();
    m_player->advanceTo(20);
    // The load count before the two assignments, to see whether either opens the file again.
    const qsizetype loads = m_player->loads.size();

    // The same recording assigned again (a rename does this): untouched.
    m_vm->library().setSelectedRecording(items.first());
    EXPECT_EQ(m_player->loads.size(), loads);
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 20);

    // Chosen again in the sidebar: stopped at 0.
    m_vm->library().selectRecording(items.first());
    // A reload happened, and it left the player stopped at 0.
    EXPECT_GT(m_player->loads.size(), loads);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    // The keyboard release arrives later, so the loop settles before it is counted.
    settle();
    EXPECT_GE(m_focus->releases, 1);

    // Another recording: its file is opened once.
    const qsizetype before = m_player->loads.size();
    m_vm->library().selectRecording(items.at(1));
    // Exactly one load, of the other recording's own file.
    EXPECT_EQ(m_player->loads.mid(before), QStringList{audioPath(items.at(1))});
}

// A selection frees the keyboard for Space, the start's too; the library's
// own changes to the selected recording never take it from a field.
TEST_F(LibraryOperations, SelectionsReleaseTheKeyboardLibraryUpdatesDoNot)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    settle();
    // The view model's first selection at start-up releases the keyboard once.
    EXPECT_EQ(m_focus->releases, 1) << "the selection made at the start";

    // The user types in the search field while a transcription and a rename
    // change the selected recording.
    m_vm->library().setIsSearchFocused(true);
    m_vm->processing().transcribeRecording(items.first());
    m_transcriber->calls.resolveLast({QStringLiteral("the words"), {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    // A change of type on the selected recording is a library update, not a user selection.
    m_vm->library().updateRecordingType(*m_vm->library().selectedRecording(), RecordingType::lecture);
    settle();
    EXPECT_EQ(m_vm->library().selectedRecording()->transcript, QStringLiteral("the words"));
    EXPECT_TRUE(m_vm->library().isSearchFocused());
    // Still one: neither the transcript nor the type change released the keyboard.
    EXPECT_EQ(m_focus->releases, 1);

    const struct {
        const char* name;
        std::function<void()> select;
    } selections[] = {
        {"chosen in the list", [&] { m_vm->library().selectRecording(items.at(1)); }},
        {"moved to with the keys", [&] { m_vm->library().setSelectedRecording(items.first()); }},
    };
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection.name);
        // The field is focused again each round, and the count taken just before the selection.
        m_vm->library().setIsSearchFocused(true);
        const int before = m_focus->releases;
        selection.select();
        EXPECT_FALSE(m_vm->library().isSearchFocused());
        settle();
        EXPECT_EQ(m_focus->releases, before + 1);
    }
}

TEST_F(LibraryOperations, EnhancedPlaybackWithoutACopyKeepsTheOwnFileUntilTheNextSelection)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    m_player->play();
    m_player->advanceTo(30);
    // With no copy, the flag turns on, but the file, position and playing state stay the same.
    m_vm->library().setPlayingEnhanced(true);
    EXPECT_TRUE(m_vm->library().isPlayingEnhanced());
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(items.first()));
    EXPECT_EQ(m_player->currentTime(), 30);
    EXPECT_TRUE(m_player->isPlaying());

    m_vm->library().selectRecording(items.at(1));
    // The next selection clears the flag.
    EXPECT_FALSE(m_vm->library().isPlayingEnhanced());
}

TEST_F(LibraryOperations, SwitchingToAShorterCopyClampsThePosition)
{
    const QList<RecordingItem> items = setUpLibrary(1);
    // The view model is dropped before reseeding, so the new one loads the item together with its
    // copy.
    m_vm.reset();
    seedLibrary({withEnhancedCopy(items.first())});
    makeViewModel();
    const RecordingItem item = m_vm->library().recordings().first();
    ASSERT_TRUE(item.enhancedFileName);
    const QString copy = m_storage->enhancedFileURL(item).value();
    // The copy lasts 90 s and the own file 100 s.
    m_player->durations.insert(copy, 90);
    m_player->durations.insert(audioPath(item), 100);
    m_vm->library().selectRecording(item);

    m_player->play();
    m_player->advanceTo(95);
    m_vm->library().setPlayingEnhanced(true);
    EXPECT_EQ(m_player->currentLoadedURL(), copy);
    // At 95 s, switching to the 90 s copy leaves the position at 90.
    EXPECT_EQ(m_player->currentTime(), 90);

    m_player->pause();
    m_vm->library().setPlayingEnhanced(false);
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(item));
    EXPECT_EQ(m_player->currentTime(), 90);
    // Back on the 100 s file, 90 s is within range and is kept, and the paused player stays
    // paused.
    EXPECT_FALSE(m_player->isPlaying());
}

TEST_F(LibraryOperations, RenameTrimsAndKeepsTheFileName)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    // Blanks and the newline at both ends are trimmed.
    m_vm->library().renameRecording(items.first(), QStringLiteral("  Quarterly review\n"));
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Quarterly review"));
    EXPECT_EQ(m_vm->library().recordings().first().fileName, items.first().fileName);
    EXPECT_EQ(m_vm->library().selectedRecording()->title, QStringLiteral("Quarterly review"));
    EXPECT_EQ(savedLibrary().first().title, QStringLiteral("Quarterly review"));

    m_vm->library().renameRecording(items.at(1), QStringLiteral(" \t "));
    // A title of only blanks becomes empty.
    EXPECT_EQ(m_vm->library().recordings().at(1).title, QString());

    RecordingItem gone = items.first();
    gone.id = QUuid::createUuid();
    // An id the library does not hold changes nothing.
    m_vm->library().renameRecording(gone, QStringLiteral("Ghost"));
    EXPECT_EQ(m_vm->library().recordings().size(), 2);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Quarterly review"));
}

struct SearchCase {
    const char* name;
    QString query;
    QStringList expectedTitles;
};

class Search : public LibraryOperations, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, TitleTranscriptAndSegmentsButNotTheRecap)
{
    // Each term lives in one field: a title, a transcript, a segment, or only a summary.
    RecordingItem budget = makeRecording(QStringLiteral("Budget Planning"), 10);
    RecordingItem standup = makeRecording(QStringLiteral("Standup"), 20);
    standup.transcript = QStringLiteral("we talked about the roadmap");
    RecordingItem interview = makeRecording(QStringLiteral("Interview"), 30);
    TranscriptSegment segment;
    segment.id = QUuid::createUuid();
    segment.text = QStringLiteral("Salary expectations");
    interview.transcriptSegments = QList<TranscriptSegment>{segment};
    RecordingItem lecture = makeRecording(QStringLiteral("Lecture"), 40);
    lecture.summary = QStringLiteral("A recap about entropy");
    seedLibrary({budget, standup, interview, lecture});
    makeViewModel();

    int changes = 0;
    QObject::connect(&m_vm->library(), &LibraryViewModel::filteredRecordingsChanged, [&] { ++changes; });
    m_vm->library().setSearchText(GetParam().query);
    // An empty query sets nothing new, so there is no change; "   " differs from the empty text
    // and counts one, even though the list stays whole.
    EXPECT_EQ(changes, GetParam().query.isEmpty() ? 0 : 1);
    QStringList titles;
    for (const RecordingItem& item : m_vm->library().filteredRecordings())
        titles.append(item.title);
    EXPECT_EQ(titles, GetParam().expectedTitles);
}

// A match ignores case and outer blanks; the summary and the file name are never searched.
INSTANTIATE_TEST_SUITE_P(
    Queries, Search,
    ::testing::Values(
        SearchCase{"Empty", QString(),
                   {QStringLiteral("Budget Planning"), QStringLiteral("Standup"), QStringLiteral("Interview"),
                    QStringLiteral("Lecture")}},
        SearchCase{"BlanksOnly", QStringLiteral("   "),
                   {QStringLiteral("Budget Planning"), QStringLiteral("Standup"), QStringLiteral("Interview"),
                    QStringLiteral("Lecture")}},
        SearchCase{"TitleInOtherCaseWithBlanks", QStringLiteral("  bUdGeT "), {QStringLiteral("Budget Planning")}},
        SearchCase{"Transcript", QStringLiteral("ROADMAP"), {QStringLiteral("Standup")}},
        SearchCase{"SegmentText", QStringLiteral("salary"), {QStringLiteral("Interview")}},
        SearchCase{"RecapIsNotSearched", QStringLiteral("entropy"), {}},
        SearchCase{"FileNameIsNotSearched", QStringLiteral("1699"), {}}),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return row.param.name; });

struct ExportCase {
    const char* name;
    bool selected;
    bool playingEnhanced;
    bool hasCopy;
    QString expectedFile;
};

class ExportChoice : public LibraryOperations, public ::testing::WithParamInterface<ExportCase> {
protected:
    void SetUp() override
    {
        LibraryOperations::SetUp();
        // The reveal may fall back to opening the folder; nothing real is opened.
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + m_path);
    }
    void TearDown() override
    {
        LibraryOperations::TearDown();
        // The PATH saved in `SetUp` is restored.
        qputenv("PATH", m_path);
    }

    QByteArray m_path;
};

TEST_P(ExportChoice, WhatTheUserListensToForTheSelectionElseTheCopy)
{
    const ExportCase& c = GetParam();
    RecordingItem other = makeRecording(QStringLiteral("Other"), 60);
    RecordingItem item = makeRecording(QStringLiteral("Review"), 30);
    if (c.hasCopy)
        item = withEnhancedCopy(item);
    seedLibrary({item, other});
    makeViewModel();
    const RecordingItem loaded = m_vm->library().recordings().first();
    // When the exported item is not selected, "Other" is selected instead.
    if (c.selected)
        m_vm->library().selectRecording(loaded);
    else
        m_vm->library().selectRecording(m_vm->library().recordings().at(1));
    if (c.playingEnhanced)
        m_vm->library().setPlayingEnhanced(true);

    m_vm->library().exportToDownloads(loaded);
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage().has_value(); }));
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Exported '") + c.expectedFile + QStringLiteral("' to Downloads!"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Downloads/")) + c.expectedFile));
}

// The selected item exports what is playing, but only if the copy exists. An item that is not
// selected exports its copy when it has one, and its own file otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportChoice,
    ::testing::Values(ExportCase{"SelectedPlayingCopy", true, true, true, QStringLiteral("Review (Enhanced).mp3")},
                      ExportCase{"SelectedPlayingOwnFile", true, false, true, QStringLiteral("Review.mp3")},
                      ExportCase{"SelectedCopyMissing", true, true, false, QStringLiteral("Review.mp3")},
                      ExportCase{"NotSelectedWithCopy", false, false, true, QStringLiteral("Review (Enhanced).mp3")},
                      ExportCase{"NotSelectedWithoutCopy", false, false, false, QStringLiteral("Review.mp3")}),
    [](const ::testing::TestParamInfo<ExportCase>& row) { return row.param.name; });

TEST_F(LibraryOperations, ExportOfAMissingFileIsReported)
{
    const QList<RecordingItem> items = setUpLibrary(2);
    // The file is removed after the view model loaded the item, so the library still lists it.
    QFile::remove(audioPath(items.at(1)));
    m_vm->library().exportToDownloads(items.at(1));
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage().has_value(); }));
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Export failed: Source file not found at ") + audioPath(items.at(1)) + QLatin1Char('.'));
}

TEST_F(LibraryOperations, ALargeExportLeavesTheWindowLiveAndTwoOfOneFileTakeTwoNames)
{
    const QList<RecordingItem> items = setUpLibrary(1);
    // 64 MiB, large enough that a copy on the window's thread would visibly hold it up.
    constexpr qint64 kBytes = 64LL * 1024 * 1024;
    writeFile(audioPath(items.at(0)), kBytes);
    const std::optional<QString> before = m_vm->status().exportMessage();
    QStringList messages;
    QObject::connect(&m_vm->status(), &StatusLine::exportMessageChanged, [&] {
        if (m_vm->status().exportMessage())
            messages.append(*m_vm->status().exportMessage());
    });

    m_vm->library().exportToDownloads(items.at(0));
    // The same item twice, so the second export needs a name of its own.
    m_vm->library().exportToDownloads(items.at(0));
    // The event loop turns while the copies run: nothing has been said yet.
    bool answered = false;
    QStringList saidWhenAnswered;
    // A zero-delay timer runs at the next turn of the event loop; if the copies held up the
    // window, their messages would already have been recorded.
    QTimer::singleShot(0, [&] {
        answered = true;
        saidWhenAnswered = messages;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_TRUE(saidWhenAnswered.isEmpty()) << "the copy held up the window";

    ASSERT_TRUE(waitFor([&] { return messages.size() == 2; }, 60000));
    // The second copy takes the name with " (1)".
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Exported 'First.mp3' to Downloads!"),
                                     QStringLiteral("Exported 'First (1).mp3' to Downloads!")}));
    const QDir downloads(m_dir.filePath(QStringLiteral("Downloads")));
    for (const QString& name : {QStringLiteral("First.mp3"), QStringLiteral("First (1).mp3")})
        EXPECT_EQ(QFileInfo(downloads.filePath(name)).size(), kBytes) << name.toStdString();
    // Only the two finished copies are there, with no partial file beside them.
    EXPECT_EQ(downloads.entryList(QDir::Files | QDir::Hidden).size(), 2) << "a partial copy was left";
}

} // namespace
