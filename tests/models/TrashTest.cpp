// Deleting a recording by the desktop's trash rules, each case judged by the
// desktop's own tools: `gio trash --list` sees where the file came from, and
// GVfs gives it back, byte for byte, where it was, so the next load finds it. Where no trash can take the file it goes beside the
// index; where the trash fails (a full disk) it stays, with its recording.
#include "Mp3Fixture.h"

#include "models/RecordingsStorage.h"
#include "support/GioTrash.h"
#include "support/MountedFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

using TestFiles::readFile;

namespace {

enum class Disk {
    home,       // the home folder's file system: the home trash
    secondDisk, // a disk of its own: the trash at its top
    fullDisk,   // the same, with no block left for the trash's entry
    systemDisk, // a tmpfs, where GIO keeps no trash
    plantedLink // another user's ".Trash-<uid>" link at the top of a world-writable disk
};

struct TrashCase {
    const char* name;
    QString title;
    Disk disk;
    TrashCan::Where expected;
};

const uid_t kOtherUser = 65534;

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class TrashRules : public ::testing::TestWithParam<TrashCase> {
protected:
    QString ownTrashAtTop() const
    {
        return QDir(m_disk->path()).filePath(QStringLiteral(".Trash-") + QString::number(::getuid()));
    }

    // Another user's folder, and a link to it where this user's trash would be.
    QString plantTrash() const
    {
        const QString theirs = m_disk->filePath(QStringLiteral("theirs"));
        const QByteArray link = QFile::encodeName(ownTrashAtTop());
        if (!QDir().mkpath(theirs) || ::chmod(m_disk->path().toLocal8Bit(), 01777) != 0
            || ::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser) != 0
            || ::symlink("theirs", link.constData()) != 0 || ::lchown(link.constData(), kOtherUser, kOtherUser) != 0)
            return {};
        return theirs;
    }

    std::unique_ptr<MountedFolder> m_disk;
};

TEST_P(TrashRules, DeleteLeavesAWayBack)
{
    const TrashCase& c = GetParam();
    QTemporaryDir onHome;
    QTemporaryDir downloads;
    QString support = onHome.path();
    if (c.disk != Disk::home) {
        m_disk = std::make_unique<MountedFolder>(
            c.disk == Disk::systemDisk ? MountedFolder::Kind::tmpfs : MountedFolder::Kind::ext4, 1024);
        if (!m_disk->isMounted())
            GTEST_SKIP() << "no disk of its own can be mounted here: " << m_disk->problem().toStdString();
        support = m_disk->path();
    }
    RecordingsStorage storage(support, downloads.path());
    const RecordingsStorage::FileLocation file = storage.newRecordingFileURL(c.title);
    Mp3Fixture::writeTone(file.url, 2);
    const QByteArray bytes = readFile(file.url);
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = c.title;
    item.fileName = file.fileName;
    item.duration = 2;
    QList<RecordingItem> library{item};

    QString theirs;
    if (c.disk == Disk::plantedLink) {
        theirs = plantTrash();
        ASSERT_FALSE(theirs.isEmpty()) << "cannot plant the trash";
    }
    if (c.disk == Disk::fullDisk) {
        // The trash exists; only its entry finds no room.
        for (const char* part : {"files", "info"})
            ASSERT_TRUE(QDir().mkpath(QDir(ownTrashAtTop()).filePath(QLatin1String(part))));
        ASSERT_TRUE(m_disk->fill());
    }

    const RecordingsStorage::Deletion deletion = storage.deleteItem(item, library);
    ASSERT_EQ(deletion.files.size(), 1);
    const TrashCan::Outcome& outcome = deletion.files.first();
    EXPECT_EQ(outcome.where, c.expected) << outcome.detail.toStdString();
    ASSERT_TRUE(storage.waitForSaves());
    const QList<GioTrash::Item> listed = GioTrash::itemsFrom(file.url);

    switch (c.expected) {
    case TrashCan::Where::trash: {
        EXPECT_TRUE(library.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(file.url));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(GioTrash::restore(listed.first()), QString());
        EXPECT_EQ(readFile(file.url), bytes);
        // A new start finds it again, under its title.
        const QList<RecordingItem> loaded = storage.loadRecordings();
        ASSERT_EQ(loaded.size(), 1);
        EXPECT_EQ(loaded.first().fileName, file.fileName);
        EXPECT_EQ(loaded.first().title, RecordingsStorage::sanitizeFilename(c.title));
        break;
    }
    case TrashCan::Where::folder:
        EXPECT_TRUE(library.isEmpty());
        EXPECT_TRUE(listed.isEmpty());
        EXPECT_EQ(outcome.detail, QDir(storage.removedFolder()).filePath(file.fileName));
        EXPECT_EQ(readFile(outcome.detail), bytes);
        break;
    case TrashCan::Where::stayed: {
        EXPECT_EQ(library.size(), 1);
        EXPECT_EQ(readFile(file.url), bytes);
        EXPECT_TRUE(listed.isEmpty());
        // No entry without a file, or without a way back, is left behind.
        EXPECT_TRUE(isEmptyFolder(ownTrashAtTop() + QStringLiteral("/info")));
        EXPECT_TRUE(isEmptyFolder(ownTrashAtTop() + QStringLiteral("/files")));
        break;
    }
    }
    if (!theirs.isEmpty()) {
        EXPECT_TRUE(isEmptyFolder(theirs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrashRules,
    ::testing::Values(
        TrashCase{"PercentSign", QStringLiteral("Revenue up 20% Q3"), Disk::home, TrashCan::Where::trash},
        TrashCase{"EscapeLookalike", QStringLiteral("Budget%41final"), Disk::home, TrashCan::Where::trash},
        TrashCase{"HashAndSpaces", QStringLiteral("  Call #3  with   Ana "), Disk::home, TrashCan::Where::trash},
        TrashCase{"NonAscii", QStringLiteral("Réunion d’équipe – Zürich 会议"), Disk::home, TrashCan::Where::trash},
        TrashCase{"SecondDisk", QStringLiteral("Revenue up 20% Q3 #2"), Disk::secondDisk, TrashCan::Where::trash},
        TrashCase{"FullDisk", QStringLiteral("Budget%41final"), Disk::fullDisk, TrashCan::Where::stayed},
        TrashCase{"DiskWithoutTrash", QStringLiteral("Standup"), Disk::systemDisk, TrashCan::Where::folder},
        TrashCase{"PlantedTrash", QStringLiteral("Private 1-1"), Disk::plantedLink, TrashCan::Where::folder}),
    [](const ::testing::TestParamInfo<TrashCase>& row) { return row.param.name; });

} // namespace
