/*
 * Checks the file helpers used when saving: moving a finished file to its name without overwriting
 * another, replacing a file in one step while keeping its mode bits, and picking a free name by
 * counting up. Each test works in its own temporary directory, writes files with the shared test
 * helpers and reads them back to see which contents ended where.
 */
#include "common/FileUtils.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using TestFiles::readFile;
using TestFiles::writeFile;

TEST(FileUtils, MoveNeverReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("capture.tmp"));
    const QString to = dir.filePath(QStringLiteral("Call_1700000000.mp3"));
    writeFile(from, "new audio");
    writeFile(to, "older recording");

    // A refused move returns a non-empty reason that destinationExists recognises, and both files
    // must keep their contents.
    const QString reason = FileUtils::moveWithoutReplacing(from, to);
    EXPECT_TRUE(FileUtils::destinationExists(reason)) << reason.toStdString();
    EXPECT_EQ(readFile(to), "older recording");
    EXPECT_EQ(readFile(from), "new audio");

    // A move to an unused name returns an empty reason, and the source is gone afterwards, so the
    // file was moved rather than copied.
    const QString free = dir.filePath(QStringLiteral("Call_1700000000 (1).mp3"));
    EXPECT_TRUE(FileUtils::moveWithoutReplacing(from, free).isEmpty());
    EXPECT_EQ(readFile(free), "new audio");
    EXPECT_FALSE(QFile::exists(from));
}

TEST(FileUtils, AReplacedFileKeepsItsPermissions)
{
    for (const int mode : {0600, 0640, 0444, 0664}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral(".trim_temp.mp3"));
        const QString to = dir.filePath(QStringLiteral("Call_1700000000.mp3"));
        writeFile(from, "trimmed");
        writeFile(to, "whole");
        // The source is made 0666 each time, so whatever mode the target shows afterwards can only
        // have come from the file it replaced; 0444 also covers a read-only target.
        ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(to).constData(), mode_t(mode)), 0);

        EXPECT_EQ(FileUtils::replaceAtomically(from, to), QString());
        EXPECT_EQ(readFile(to), "trimmed");
        EXPECT_EQ(FileUtils::permissionsOf(to), mode);
    }
}

TEST(FileUtils, FreeFileNameCountsUpFromOne)
{
    QTemporaryDir dir;
    EXPECT_EQ(FileUtils::freeFileName(dir.path(), QStringLiteral("Weekly sync"), QStringLiteral(".mp3")),
              QStringLiteral("Weekly sync.mp3"));
    // With both the bare name and the (1) name taken, the next free one is (2); in the empty
    // directory the bare name came back without a number.
    writeFile(dir.filePath(QStringLiteral("Weekly sync.mp3")), "a");
    writeFile(dir.filePath(QStringLiteral("Weekly sync (1).mp3")), "b");
    EXPECT_EQ(FileUtils::freeFileName(dir.path(), QStringLiteral("Weekly sync"), QStringLiteral(".mp3")),
              QStringLiteral("Weekly sync (2).mp3"));
}
