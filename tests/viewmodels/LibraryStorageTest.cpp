// What the library's storage reports reaches the status line: every save that
// fails (while the library stays as it is in memory) and what a load set
// aside or left alone.

#include "ViewModelFixture.h"

#include "common/FileUtils.h"
#include "models/IndexCodec.h"
#include "support/TestFiles.h"
#include "support/WithoutFilePrivileges.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/StatusLine.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Fixture for tests that change the app folder's permissions with chmod and then check what the
// status line, standard error and the saved index show; the metadata file sits directly in that
// folder, so its mode decides whether a save can be written.
class LibraryStorage : public ViewModelFixture {
protected:
    // Derived from the metadata file's path, so it names whatever folder the current m_storage
    // writes its index into, including a storage a test creates itself.
    QString appFolder() const { return QFileInfo(m_storage->metadataFile()).path(); }

    // Every status message the view model shows, in order.
    void recordMessages()
    {
        // The view model is the connection's context, so the connection goes away with it; m_vm
        // must already exist, so call this after makeViewModel. A change to no message, such as
        // the line clearing, is skipped, and only shown texts are kept.
        QObject::connect(&m_vm->status(), &StatusLine::exportMessageChanged, m_vm.get(), [this] {
            if (m_vm->status().exportMessage())
                m_messages.append(*m_vm->status().exportMessage());
        });
    }

    // ASSERT_TRUE in a void helper returns only from the helper: a save that never finishes fails
    // the test, but the caller goes on with its next step.
    void renameAndWrite(const RecordingItem& item, const QString& title)
    {
        m_vm->library().renameRecording(item, title);
        ASSERT_TRUE(m_storage->waitForSaves());
        settle(); // the write's report is queued to the view model
    }

    // Filled by recordMessages, oldest first; tests compare the whole list or a tail of it taken
    // with mid().
    QStringList m_messages;
};

} // namespace

// While the folder is read-only, each failed save reports how many changes are not on disk,
// counting up 1, 2, 3. The in-memory library keeps every edit, and one later successful save
// writes them all.
TEST_F(LibraryStorage, EveryFailingSaveIsShownAndTheNextChangeSavesThemAll)
{
    // The storage's writer thread starts under an ordinary user's permissions.
    WithoutFilePrivileges user;
    // Created after WithoutFilePrivileges so the storage's writer thread starts under those
    // permissions; it replaces the fixture's storage before the view model is made from it.
    m_storage = std::make_unique<RecordingsStorage>(m_dir.filePath(QStringLiteral("support")),
                                                    m_dir.filePath(QStringLiteral("Downloads")));
    const RecordingItem first = makeRecording(QStringLiteral("First"), 10);
    const RecordingItem second = makeRecording(QStringLiteral("Second"), 20);
    seedLibrary({first, second});
    // A short clear delay lets the wait after the first failure see the message go away within the
    // test's time.
    m_statusClearDelay = std::chrono::milliseconds(20);
    makeViewModel();
    ASSERT_TRUE(m_storage->waitForSaves()); // the load's own save
    settle();
    // Recording starts after the load and its save, so only messages from the failing saves are
    // collected.
    recordMessages();
    // The count text is the number of changes not yet on disk; after two failing renames it reads
    // "2 changes".
    const auto failure = [](const char* count) {
        return QStringLiteral("Could not save the library (%1 not saved): Permission denied").arg(QLatin1String(count));
    };

    ::chmod(QFile::encodeName(appFolder()), 0555);
    renameAndWrite(first, QStringLiteral("Board meeting"));
    // The message clearing in between does not reset the count: the next failure still reports two
    // changes.
    ASSERT_TRUE(waitFor([&] { return !m_vm->status().exportMessage(); }));
    renameAndWrite(second, QStringLiteral("Standup"));
    // A second rename of the same recording counts as a change of its own, so this failure reports
    // three, not two.
    renameAndWrite(first, QStringLiteral("Board meeting, again"));
    EXPECT_EQ(m_messages, (QStringList{failure("1 change"), failure("2 changes"), failure("3 changes")}));
    EXPECT_EQ(m_vm->library().recordings().at(0).title, QStringLiteral("Board meeting, again"));
    EXPECT_EQ(m_vm->library().recordings().at(1).title, QStringLiteral("Standup"));
    // savedLibrary reads the index back from disk, which still holds the title from before the
    // failures.
    EXPECT_EQ(savedLibrary().at(0).title, QStringLiteral("First")) << "the previous index stays";

    // Writable again: the next change writes the three before it too.
    ::chmod(QFile::encodeName(appFolder()), 0755);
    // The fourth change; its save succeeds now and carries the three unsaved renames with it.
    m_vm->library().updateRecordingType(second, RecordingType::lecture);
    ASSERT_TRUE(m_storage->waitForSaves());
    settle();
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
    EXPECT_EQ(savedLibrary().at(0).title, QStringLiteral("Board meeting, again"));
    EXPECT_EQ(savedLibrary().at(1).title, QStringLiteral("Standup"));
    EXPECT_EQ(savedLibrary().at(1).recordingType, RecordingType::lecture);
    EXPECT_EQ(m_messages.size(), 3) << "a save that succeeds says nothing";

    // A later failure counts only what is not on disk.
    ::chmod(QFile::encodeName(appFolder()), 0555);
    // The successful save above cleared the pending count, so this failure reports one change
    // only.
    renameAndWrite(second, QStringLiteral("Standup, last"));
    ::chmod(QFile::encodeName(appFolder()), 0755);
    EXPECT_EQ(m_messages.mid(3), QStringList{failure("1 change")});
}

// waitForLibrarySaves, as called at quit, tries one last write. It prints nothing if that write
// succeeds, or lists the unsaved changes on standard error once if it fails.
TEST_F(LibraryStorage, AQuitTriesOnceMoreAndSaysWhatCouldNotBeSaved)
{
    WithoutFilePrivileges user;
    m_storage = std::make_unique<RecordingsStorage>(m_dir.filePath(QStringLiteral("support")),
                                                    m_dir.filePath(QStringLiteral("Downloads")));
    const RecordingItem first = makeRecording(QStringLiteral("First"), 10);
    const RecordingItem second = makeRecording(QStringLiteral("Second"), 20);
    seedLibrary({first, second});
    makeViewModel();
    ASSERT_TRUE(m_storage->waitForSaves());
    settle();

    // Writable again by the time the app quits: what is in memory is written then, silently.
    ::chmod(QFile::encodeName(appFolder()), 0555);
    renameAndWrite(first, QStringLiteral("Board meeting"));
    ::chmod(QFile::encodeName(appFolder()), 0755);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_vm->library().waitForLibrarySaves(std::chrono::seconds(10)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
    EXPECT_EQ(savedLibrary().at(0).title, QStringLiteral("Board meeting"));

    // Still read-only at the quit: what is not on disk is said on standard error.
    ::chmod(QFile::encodeName(appFolder()), 0555);
    // Two changes pending while read-only: a rename and, next, a deletion of the library's current
    // copy of the second recording.
    renameAndWrite(first, QStringLiteral("Board meeting, moved"));
    m_vm->library().deleteRecording(m_vm->library().item(second.id).value());
    // The quit comes before the failure's report reaches the view model.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_vm->library().waitForLibrarySaves(std::chrono::seconds(10)));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    ::chmod(QFile::encodeName(appFolder()), 0755);
    EXPECT_TRUE(said.contains(m_storage->metadataFile())) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Permission denied"))) << said.toStdString();
    // The list names a rename by its new title and a removal by the title of the deleted
    // recording, in the order the changes were made.
    EXPECT_TRUE(said.endsWith(
        QStringLiteral("Not saved: changes to \"Board meeting, moved\"; the removal of \"Second\".\n")))
        << said.toStdString();
    // Disk still holds both records and the title from the last save that succeeded.
    EXPECT_EQ(savedLibrary().size(), 2);
    EXPECT_EQ(savedLibrary().at(0).title, QStringLiteral("Board meeting"));
    // Asked again by the same quit, it says nothing more.
    testing::internal::CaptureStderr();
    // The pending changes were already reported by the previous call, so a repeat call writes
    // nothing to standard error.
    EXPECT_TRUE(m_vm->library().waitForLibrarySaves(std::chrono::seconds(10)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LibraryStorage, APrivateIndexStaysPrivateAcrossSaves)
{
    const RecordingItem first = makeRecording(QStringLiteral("First"), 10);
    seedLibrary({first});
    makeViewModel();
    ASSERT_TRUE(m_storage->waitForSaves());
    // The mode is set after the load's own save has finished, so only the rename's save can keep
    // or lose it.
    ASSERT_EQ(::chmod(QFile::encodeName(m_storage->metadataFile()).constData(), 0600), 0);

    renameAndWrite(first, QStringLiteral("Salary review"));
    EXPECT_EQ(savedLibrary().first().title, QStringLiteral("Salary review"));
    EXPECT_EQ(FileUtils::permissionsOf(m_storage->metadataFile()), 0600);
}

// A record that cannot be read is dropped from the library at load, and the whole index is copied
// aside under a corrupt-suffixed name that the status line names.
TEST_F(LibraryStorage, ARecordSetAsideAtLoadIsSaidOnTheStatusLine)
{
    const RecordingItem kept = makeRecording(QStringLiteral("Kept"), 10);
    seedLibrary({kept});
    QByteArray index = TestFiles::readFile(m_storage->metadataFile());
    // Inserts an object just before the index's last character; the test relies on that character
    // closing the list of records, so the bad record becomes one more entry.
    index.insert(index.size() - 1, R"(,{"id":"not an id"})");
    TestFiles::writeFile(m_storage->metadataFile(), index);

    makeViewModel();
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Kept"));
    // Exactly one set-aside copy must exist; its file name, without the folder, ends the expected
    // message.
    const QStringList aside = QDir(appFolder()).entryList({QStringLiteral("recordings.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("1 recording in the library cannot be read; it was kept in ") + aside.first());
}

TEST_F(LibraryStorage, AFolderThatCannotBeReadLeavesTheIndexAndIsSaid)
{
    const RecordingItem first = makeRecording(QStringLiteral("First"), 10);
    const RecordingItem second = makeRecording(QStringLiteral("Second"), 20);
    seedLibrary({first, second});
    const QByteArray index = TestFiles::readFile(m_storage->metadataFile());
    // The disk that held the recordings is not there.
    const QString folder = m_storage->storageDirectory();
    // Renaming the folder away makes it absent at load without touching the index next to it.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));

    makeViewModel();
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("The recordings folder cannot be read: No such file or directory"));
    // The records stay in memory, in order, even though their files cannot be reached.
    EXPECT_EQ(m_vm->library().recordings(), (QList<RecordingItem>{first, second}));
    ASSERT_TRUE(m_storage->waitForSaves());
    // Once saves have settled, the index bytes match the seeded file, so the unreadable folder did
    // not lead to a rewrite that drops records.
    EXPECT_EQ(TestFiles::readFile(m_storage->metadataFile()), index);
    // Loading did not create an empty recordings folder in place of the missing one.
    EXPECT_FALSE(QFileInfo::exists(folder));
}
