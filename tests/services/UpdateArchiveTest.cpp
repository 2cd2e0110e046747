/*
 * Holds UpdateArchive's checks and staging to what libarchive makes of the same zip bytes. Helpers
 * build archives record by record through ZipRecords or entry by entry through ZipFixture, with
 * prepended stubs, decoy directories, misleading end and zip64 records, crafted links and huge
 * declared sizes. libarchiveReads and entryLibarchiveRefuses give libarchive's listing and its
 * secure disk writer's first refusal to compare against. The fixture writes each archive under a
 * numbered name, stages it into a fresh folder and reports either the refusal message or the tree
 * left behind. The last test mounts small file systems to exercise the free-space refusals.
 */
#include "common/Error.h"
#include "services/updates/UpdateArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>
#include <sys/stat.h>

#include "ZipFixture.h"
#include "ZipRecords.h"
#include "audio/SmallFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

namespace {

using ZipFixture::Entry;
using ZipRecords::Record;
using Tree = QMap<QString, mode_t>; // path (no trailing slash) -> type

// 2^62 = 4,611,686,018,427,387,904; two of these plus a little more overflow a signed 64-bit sum.
constexpr quint64 kTwoTo62 = quint64(1) << 62;
// 2^63 no longer fits a signed 64-bit integer.
constexpr quint64 kTwoTo63 = quint64(1) << 63;

// What libarchive reads from the archive when left to choose its own way:
// each entry's path and type; nothing when it cannot read it to the end.
std::optional<Tree> libarchiveReads(const QString& path)
{
    // unique_ptr frees the reader on every return path.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    // Reads in 10240-byte blocks; a file that will not open counts as unreadable, like one that
    // fails midway.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK)
        return std::nullopt;
    Tree entries;
    archive_entry* entry = nullptr;
    int result;
    // Any result other than ARCHIVE_OK ends the walk, warnings included; only a clean ARCHIVE_EOF
    // counts as reading to the end.
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        QString name = QString::fromUtf8(archive_entry_pathname(entry));
        // Folder entries carry a trailing slash; chopping it keys them the way treeBelow does.
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        entries.insert(name, archive_entry_filetype(entry));
    }
    if (result != ARCHIVE_EOF)
        return std::nullopt;
    return entries;
}

// Unpacks the archive with libarchive's own disk writer, kept from writing
// through links as ours is, into `folder`: the path of the first entry it
// refuses, or nothing when it puts every entry in place.
std::optional<QString> entryLibarchiveRefuses(const QString& path, const QString& folder)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), &archive_write_free);
    // Only the seekable reader, which works from the central directory, so the writer gets the
    // entries that directory lists.
    archive_read_support_format_zip_seekable(reader.get());
    // Forbids names with .. and writing through links, the two guards UpdateArchive is compared
    // against.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // A file libarchive cannot open counts as refused with an empty name, never as fully unpacked.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK)
        return QString();
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        // Each entry is redirected under `folder`, while the name reported on refusal stays the
        // archive's own.
        archive_entry_set_pathname(entry, QFile::encodeName(folder + QLatin1Char('/') + name).constData());
        // Contents do not matter here, only where entries go.
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK || archive_read_data_skip(reader.get()) != ARCHIVE_OK
            || archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return name;
    }
    return std::nullopt;
}

Tree treeBelow(const QString& folder)
{
    Tree tree;
    // Hidden and System bring in dotfiles, fifos and dangling links; without FollowSymlinks the
    // walk does not descend into linked folders.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat records a link as a link, not as what it points to, and S_IFMT keeps only the type
        // bits.
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        // Strips the `folder/` prefix: with folder /t/S, the path /t/S/a/b is keyed as a/b.
        tree.insert(path.mid(folder.size() + 1), info.st_mode & S_IFMT);
    }
    return tree;
}

QList<Record> bundleRecords()
{
    // Two folders and the program file, with the type and permissions packed into each mode as
    // stat reports them.
    return {{"Nimbrel.app/", {}, S_IFDIR | 0755},
            {"Nimbrel.app/bin/", {}, S_IFDIR | 0755},
            {"Nimbrel.app/bin/nimbrel", ZipFixture::program(), S_IFREG | 0755}};
}

// A stub before the archive, its offsets left as they were (`cat stub a.zip`).
QByteArray prepended(const QList<Record>& records)
{
    // 4,096 filler bytes ahead of an unchanged archive, so every stored offset falls 4,096 short
    // when counted from the start of the file.
    return QByteArray(4096, 'x') + ZipRecords::archive(records);
}

// The same, with `decoy`'s directory in the stub where the archive's
// offsets point when counted from the file's start.
QByteArray prependedOverDecoy(const QList<Record>& records, const QList<Record>& decoy)
{
    const ZipRecords::Layout real = ZipRecords::layout(records);
    // The filler is exactly as long as the real local records, so the real end record's directory
    // offset, counted from the file's start, lands on the decoy's first byte. For example, with
    // 300 bytes of local records, offset 300 holds the decoy directory; the trailing 64 bytes keep
    // it apart from the real archive.
    const QByteArray stub = QByteArray(real.localRecords.size(), 'x') + ZipRecords::layout(decoy).directory
        + QByteArray(64, 'x');
    return stub + ZipRecords::archive(records);
}

// The archive's comment is the start of an end record that points at
// `decoy`'s directory, stored before the real one.
QByteArray fakeEndRecordAtTheEnd(const QList<Record>& records, const QList<Record>& decoy)
{
    const ZipRecords::Layout real = ZipRecords::layout(records);
    const QByteArray decoyDirectory = ZipRecords::layout(decoy).directory;
    // An end record for the decoy, pointing at offset localRecords.size(), where the decoy
    // directory is placed below. In a standard end record the first 20 bytes run through the
    // directory offset and leave off only the comment length.
    const QByteArray fake = ZipRecords::endRecord(quint16(decoy.size()), quint32(decoyDirectory.size()),
                                                  quint32(real.localRecords.size()))
                                .left(20);
    // Order: real local records, decoy directory, real directory, then the true end record. That
    // record points past the decoy and carries the fake as its comment, so the fake fills the
    // file's last 20 bytes.
    return real.localRecords + decoyDirectory + real.directory
        + ZipRecords::endRecord(quint16(records.size()), quint32(real.directory.size()),
                                quint32(real.localRecords.size() + decoyDirectory.size()), fake);
}

// The end record points at `classic`'s directory, the zip64 locator before
// it at `zip64`'s.
QByteArray zip64LocatorElsewhere(const QList<Record>& classic, const QList<Record>& zip64)
{
    const ZipRecords::Layout a = ZipRecords::layout(classic);
    // b's entries are laid out to start after a's local records, so both sets of offsets are true
    // in the joined file.
    const ZipRecords::Layout b = ZipRecords::layout(zip64, quint64(a.localRecords.size()));
    QByteArray bytes = a.localRecords + b.localRecords;
    // Offsets are taken as the bytes grow: aAt for a's directory, bAt for b's, and recordAt for
    // the zip64 end record that the locator names.
    const quint32 aAt = quint32(bytes.size());
    bytes += a.directory;
    const quint64 bAt = quint64(bytes.size());
    bytes += b.directory;
    const quint64 recordAt = quint64(bytes.size());
    bytes += ZipRecords::zip64EndRecord(quint64(zip64.size()), quint64(b.directory.size()), bAt);
    bytes += ZipRecords::zip64Locator(recordAt);
    // The classic end record, last in the file, still names a's directory; only a reader that
    // follows the locator reaches b.
    return bytes + ZipRecords::endRecord(quint16(classic.size()), quint32(a.directory.size()), aAt);
}

// A plain archive whose end records say the directory is at `offset` and
// `size` bytes long, through zip64 records.
QByteArray zip64Directory(const QList<Record>& records, std::optional<quint64> offset, std::optional<quint64> size)
{
    const ZipRecords::Layout parts = ZipRecords::layout(records);
    QByteArray bytes = parts.localRecords + parts.directory;
    const quint64 recordAt = quint64(bytes.size());
    // Unset values fall back to the true ones, so each case changes a single field.
    bytes += ZipRecords::zip64EndRecord(quint64(records.size()), size.value_or(quint64(parts.directory.size())),
                                        offset.value_or(quint64(parts.localRecords.size())));
    bytes += ZipRecords::zip64Locator(recordAt);
    // 0xffff and 0xffffffff are the zip64 markers that send a reader to the zip64 record for the
    // count, size and offset.
    return bytes + ZipRecords::endRecord(0xffff, 0xffffffff, 0xffffffff);
}

class UpdateArchiveTest : public ::testing::Test {
protected:
    struct Outcome {
        QString refusal; // empty: staged
        Tree staged;
    };

    QString write(const QByteArray& bytes)
    {
        // `written` also numbers the staging folders, so every file and folder name within a test
        // is new.
        const QString path = dir.filePath(QStringLiteral("update-%1.zip").arg(++written));
        TestFiles::writeFile(path, bytes);
        return path;
    }

    // Stages the archive into a new folder in `parent` and says what came of it.
    Outcome stage(const QString& archive, const UpdateArchive::StagingLimits& within, const QString& parent = {})
    {
        // Makes a new numbered folder on each call, under the test's folder unless a parent on
        // another disk is given.
        const QString staging = QDir(parent.isEmpty() ? dir.path() : parent).filePath(QStringLiteral("Staging-%1").arg(++written));
        QDir().mkpath(staging);
        Outcome outcome;
        try {
            UpdateArchive::stage(archive, staging, within);
            // Recorded only when stage returns; a thrown Error takes the branch below instead.
            outcome.staged = treeBelow(staging);
        } catch (const Error& error) {
            outcome.refusal = error.message();
            // A refusal must also remove the folder it was given.
            EXPECT_FALSE(QFileInfo::exists(staging)) << "a refused archive leaves its staging folder";
        }
        return outcome;
    }

    // Stages `bytes` and holds the outcome against what libarchive reads:
    // `refusal` or, when that is empty, exactly the entries libarchive reads.
    void expectJudgedAsLibarchiveReads(const QByteArray& bytes, const QString& refusal)
    {
        const QString archive = write(bytes);
        const std::optional<Tree> read = libarchiveReads(archive);
        const Outcome outcome = stage(archive, limits);
        // The message must match exactly; an empty expected refusal means staging must succeed.
        EXPECT_EQ(outcome.refusal.toStdString(), refusal.toStdString());
        // Then three rules apply: what libarchive cannot read to the end must be refused; a
        // listing with a character device must be refused; otherwise a staged archive must hold
        // exactly libarchive's entries and types.
        if (!read) {
            EXPECT_FALSE(outcome.refusal.isEmpty()) << "staged what libarchive cannot read";
        } else if (read->values().contains(AE_IFCHR)) {
            EXPECT_FALSE(outcome.refusal.isEmpty()) << "staged a device that libarchive reads";
        } else if (outcome.refusal.isEmpty()) {
            EXPECT_EQ(outcome.staged, *read);
        }
    }

    QTemporaryDir dir;
    int written = 0;
    // 16 << 20 is 16,777,216 bytes, the 16 MB in the size refusal below; there is no margin and no
    // install folder until a test sets them.
    UpdateArchive::StagingLimits limits{16 << 20, 0, {}};
};

TEST_F(UpdateArchiveTest, TheDirectoryLibarchiveReadsDecidesEveryRefusal)
{
    const QList<Record> bundle = bundleRecords();
    // The device first: a decoy directory read with the real one's size still shows it.
    const QList<Record> withDevice = QList<Record>{{"Nimbrel.app/bin/tty", {}, S_IFCHR | 0644}} + bundle;
    const QString device = QStringLiteral("The update archive holds an entry that is not a file, folder or link: Nimbrel.app/bin/tty");
    // The cases show which directory counts. Prepended data still reaches the real directory and
    // its device. A decoy placed where the unshifted offsets point is not what gets judged. A fake
    // end record in the comment loses to the real one. A zip64 locator wins over the classic end
    // record, whichever of the two holds the device.
    const struct {
        const char* name;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"plain", ZipRecords::archive(bundle), {}},
        {"a device", ZipRecords::archive(withDevice), device},
        // libarchive reads it as the plain file it unpacks to.
        {"a named pipe", ZipRecords::archive(bundle + QList<Record>{{"Nimbrel.app/bin/pipe", "bytes", S_IFIFO | 0644}}), {}},
        {"data prepended", prepended(withDevice), device},
        {"data prepended over a decoy directory", prependedOverDecoy(bundle, withDevice), {}},
        {"a fake end record in the last bytes", fakeEndRecordAtTheEnd(bundle, withDevice), {}},
        {"a zip64 locator pointing to another directory", zip64LocatorElsewhere(bundle, withDevice), device},
        {"a zip64 locator pointing away from a decoy", zip64LocatorElsewhere(withDevice, bundle), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is held both to its expected message and to libarchive's listing.
        expectJudgedAsLibarchiveReads(c.bytes, c.refusal);
    }
}

TEST_F(UpdateArchiveTest, SizesAndOffsetsNear2To63AreRefusedBeforeAnythingIsWritten)
{
    const QList<Record> bundle = bundleRecords();
    // A regular file whose declared size and local-header offset can be set apart from its real
    // four bytes.
    const auto file = [](const char* name, std::optional<quint64> size, std::optional<quint64> offset = {}) {
        return Record{name, "data", S_IFREG | 0644, size, offset};
    };
    // Worked: 2 × (2^62 + 5) = 2^63 + 10, past the signed 64-bit limit, so the sum is refused at
    // the second file. 2^62 alone survives the arithmetic and is refused only as over the 16 MB
    // cap. 2^63 + 5 and offsets near 2^63 are reported as damage. A directory size near 2^63 is
    // accepted and must then match libarchive's listing.
    const struct {
        const char* name;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"two sizes whose sum passes 2^63",
         ZipRecords::archive(bundle + QList<Record>{file("Nimbrel.app/a", kTwoTo62 + 5), file("Nimbrel.app/b", kTwoTo62 + 5)}),
         QStringLiteral("The update archive declares sizes that cannot be unpacked: Nimbrel.app/b")},
        {"a size of 2^62", ZipRecords::archive(bundle + QList<Record>{file("Nimbrel.app/a", kTwoTo62)}),
         QStringLiteral("The update archive unpacks to more than 16 MB.")},
        {"a size past 2^63", ZipRecords::archive(bundle + QList<Record>{file("Nimbrel.app/a", kTwoTo63 + 5)}),
         QStringLiteral("The update archive is damaged.")},
        {"a local header offset near 2^63",
         ZipRecords::archive(bundle + QList<Record>{file("Nimbrel.app/a", {}, kTwoTo63 - 8)}),
         QStringLiteral("The update archive is damaged.")},
        {"a directory offset near 2^63", zip64Directory(bundle, kTwoTo63 - 16, {}),
         QStringLiteral("The update archive is damaged.")},
        {"a directory size near 2^63", zip64Directory(bundle, {}, kTwoTo63 - 16), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectJudgedAsLibarchiveReads(c.bytes, c.refusal);
    }
}

TEST_F(UpdateArchiveTest, LinksAreResolvedThroughEachOtherBeforeAnythingIsUnpacked)
{
    const QList<Entry> bundle = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new");
    const QString outside = QStringLiteral("The update archive holds an entry outside its folder: ");
    // Worked, first case: a/l1 → .. resolves to the bundle folder, so l2's l1/../.. climbs from
    // there to the archive's folder and one step beyond. Read as plain text, a/l1/../.. would stay
    // in the bundle, so the check must follow links as the disk would. The later-link case lists
    // the same links in the other order, so the check resolves them all before judging any.
    const struct {
        const char* name;
        QList<Entry> entries;
        QString refusal; // empty: accepted, and staged
    } cases[] = {
        {"through an earlier link out of the bundle",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/a/", {}}, {Entry::Link, "Nimbrel.app/a/l1", ".."},
                               {Entry::Link, "Nimbrel.app/a/l2", "l1/../.."}},
         outside + QStringLiteral("Nimbrel.app/a/l2")},
        {"through an earlier link out of the archive",
         bundle + QList<Entry>{{Entry::Folder, "a/", {}}, {Entry::Link, "a/l1", ".."}, {Entry::Link, "a/l2", "l1/../.."}},
         outside + QStringLiteral("a/l2")},
        {"through a later link",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/a/", {}}, {Entry::Link, "Nimbrel.app/a/l2", "l1/../.."},
                               {Entry::Link, "Nimbrel.app/a/l1", ".."}},
         outside + QStringLiteral("Nimbrel.app/a/l2")},
        {"three links, each a step further up",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/x/y/", {}}, {Entry::Link, "Nimbrel.app/x/y/a", ".."},
                               {Entry::Link, "Nimbrel.app/x/y/b", "a/.."}, {Entry::Link, "Nimbrel.app/x/y/c", "b/.."}},
         outside + QStringLiteral("Nimbrel.app/x/y/c")},
        // Unpacked as the link "a" itself, one folder further up.
        {"a link named by its folder's dot", bundle + QList<Entry>{{Entry::Link, "a/.", ".."}}, outside + QStringLiteral("a/.")},
        {"an entry behind a link",
         bundle + QList<Entry>{{Entry::Link, "Nimbrel.app/lib", "bin"}, {Entry::File, "Nimbrel.app/lib/x", "x"}},
         QStringLiteral("The update archive holds an entry behind a link: Nimbrel.app/lib/x")},
        {"links that lead to each other",
         bundle + QList<Entry>{{Entry::Link, "Nimbrel.app/a", "b"}, {Entry::Link, "Nimbrel.app/b", "a"}},
         QStringLiteral("The update archive holds a link that never ends: Nimbrel.app/b")},
        {"a target longer than the system stores",
         bundle + QList<Entry>{{Entry::Link, "Nimbrel.app/long", QByteArray(5000, 'a')}},
         QStringLiteral("The update archive holds a link whose target is too long: Nimbrel.app/long")},
        {"links that stay inside through each other",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/lib/", {}}, {Entry::Link, "Nimbrel.app/lib/l1", "../bin"},
                               {Entry::Link, "Nimbrel.app/lib/l2", "l1/nimbrel"}, {Entry::Link, "Current", "Nimbrel.app/bin"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = write(ZipFixture::make(c.entries));
        // The check runs on the archive alone, writing nothing, and names the offending entry in
        // its message.
        EXPECT_EQ(UpdateArchive::findUnsafeEntry(archive).toStdString(), c.refusal.toStdString());
        // Accepted cases must also stage. In the last case every link lands inside: lib/l1 →
        // ../bin is the bundle's bin, l2 reaches the program through it, and Current at the top
        // points into the bundle.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(stage(archive, limits).refusal.toStdString(), "");
        }
    }
}

TEST_F(UpdateArchiveTest, WhatTheDiskWriterCannotPutInPlaceTheCheckRefusesFirst)
{
    const QList<Entry> bundle = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new");
    const QList<Entry> program = {{Entry::File, "Nimbrel.app/bin/nimbrel", ZipFixture::program()}};
    const QString insideFile = QStringLiteral("The update archive holds an entry inside a file: ");
    const QString inPlaceOfFolder = QStringLiteral("The update archive holds a file or link in place of a folder: ");
    // A file at a folder's place followed by an entry inside it is refused at that inner entry. A
    // file or link replacing a folder that already has entries, including bin/. and the archive's
    // own ".", is refused at the replacing entry.
    const struct {
        const char* name;
        QList<Entry> entries;
        QString reason;
        QString entry; // named in the refusal, and where libarchive stops
        QString libarchiveStopsAt; // when elsewhere
    } cases[] = {
        {"a file where the program's folder goes",
         QList<Entry>{{Entry::Folder, "Nimbrel.app/", {}}, {Entry::File, "Nimbrel.app/bin", "x"}} + program, insideFile,
         QStringLiteral("Nimbrel.app/bin/nimbrel")},
        {"a file where the bundle goes", QList<Entry>{{Entry::File, "Nimbrel.app", "x"}} + program, insideFile,
         QStringLiteral("Nimbrel.app/bin/nimbrel")},
        {"a link in place of a folder after its entries", bundle + QList<Entry>{{Entry::Link, "Nimbrel.app/bin", "."}},
         inPlaceOfFolder, QStringLiteral("Nimbrel.app/bin")},
        {"a file in place of a folder after its entries", bundle + QList<Entry>{{Entry::File, "Nimbrel.app/bin", "x"}},
         inPlaceOfFolder, QStringLiteral("Nimbrel.app/bin")},
        {"a file in place of a folder made on the way", program + QList<Entry>{{Entry::File, "Nimbrel.app/bin", "x"}},
         inPlaceOfFolder, QStringLiteral("Nimbrel.app/bin")},
        {"a link named by the folder's dot", bundle + QList<Entry>{{Entry::Link, "Nimbrel.app/bin/.", "nimbrel"}},
         inPlaceOfFolder, QStringLiteral("Nimbrel.app/bin/.")},
        {"a file in place of the archive's own folder, last", bundle + QList<Entry>{{Entry::File, ".", "x"}},
         inPlaceOfFolder, QStringLiteral(".")},
        {"a name longer than the disk stores",
         bundle + QList<Entry>{{Entry::File, QStringLiteral("Nimbrel.app/") + QString(256, QLatin1Char('n')), "x"}},
         QStringLiteral("The update archive holds a name longer than the disk stores: "),
         QStringLiteral("Nimbrel.app/") + QString(256, QLatin1Char('n'))},
        // libarchive puts the file in place of the empty folder it unpacks
        // into, then can put nothing else anywhere.
        {"a file in place of the archive's own folder, first", QList<Entry>{{Entry::File, ".", "x"}} + bundle,
         inPlaceOfFolder, QStringLiteral("."), QStringLiteral("Nimbrel.app/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = write(ZipFixture::make(c.entries));
        const QString unpacked = dir.filePath(QStringLiteral("libarchive-%1").arg(++written));
        QDir().mkpath(unpacked);
        // libarchive's secure writer, unpacking into its own folder, must stop at the same entry
        // unless the case names another place.
        EXPECT_EQ(entryLibarchiveRefuses(archive, unpacked), c.libarchiveStopsAt.isEmpty() ? c.entry : c.libarchiveStopsAt);
        // The check and staging must both refuse with the same reason and entry, and the check
        // does so without writing anything.
        EXPECT_EQ(UpdateArchive::findUnsafeEntry(archive).toStdString(), (c.reason + c.entry).toStdString());
        EXPECT_EQ(stage(archive, limits).refusal.toStdString(), (c.reason + c.entry).toStdString());
    }
}

TEST_F(UpdateArchiveTest, WhatTheDiskWriterReplacesIsStagedAsItLeavesIt)
{
    const QList<Entry> bundle = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), "new");
    // Each case replaces an empty folder, a file or a link with a later entry, which libarchive's
    // writer does without refusing.
    const struct {
        const char* name;
        QList<Entry> entries;
    } cases[] = {
        {"a link in place of an empty folder",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/share/", {}}, {Entry::Link, "Nimbrel.app/share", "bin"}}},
        {"a file in place of an empty folder",
         bundle + QList<Entry>{{Entry::Folder, "Nimbrel.app/share/", {}}, {Entry::File, "Nimbrel.app/share", "x"}}},
        {"a folder with entries in place of a file",
         QList<Entry>{{Entry::File, "Nimbrel.app/lib", "x"}, {Entry::Folder, "Nimbrel.app/lib/", {}},
                      {Entry::File, "Nimbrel.app/lib/a", "a"}} + bundle},
        {"a folder with entries in place of a link",
         QList<Entry>{{Entry::Link, "Nimbrel.app/lib", "bin"}, {Entry::Folder, "Nimbrel.app/lib/", {}},
                      {Entry::File, "Nimbrel.app/lib/a", "a"}} + bundle},
        {"a link in place of a file",
         bundle + QList<Entry>{{Entry::File, "Nimbrel.app/x", "x"}, {Entry::Link, "Nimbrel.app/x", "bin/nimbrel"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = write(ZipFixture::make(c.entries));
        const QString unpacked = dir.filePath(QStringLiteral("libarchive-%1").arg(++written));
        QDir().mkpath(unpacked);
        // libarchive must unpack every entry; its folder then serves as the expected tree.
        EXPECT_EQ(entryLibarchiveRefuses(archive, unpacked), std::nullopt);
        EXPECT_EQ(UpdateArchive::findUnsafeEntry(archive).toStdString(), "");
        const Outcome outcome = stage(archive, limits);
        EXPECT_EQ(outcome.refusal.toStdString(), "");
        // Staging must leave the same names and types as libarchive's writer, so a later entry
        // wins exactly where libarchive lets it win.
        EXPECT_EQ(outcome.staged, treeBelow(unpacked));
    }
}

TEST_F(UpdateArchiveTest, UnpackingLeavesTheMarginAndRoomForTheInstallersCopy)
{
    // Marks an install folder on the staging disk itself, so one disk must hold both copies.
    constexpr int kOnStagingDisk = -1;
    // The data file is sized at the named megabytes less the program's length.
    const auto withData = [](qint64 bytes) {
        return ZipFixture::bundle(QStringLiteral("Nimbrel.app"), {})
            + QList<Entry>{{Entry::File, "Nimbrel.app/data", QByteArray(bytes, '\0')}};
    };
    QList<Entry> manyFiles = ZipFixture::bundle(QStringLiteral("Nimbrel.app"), {});
    for (int i = 0; i < 1500; ++i)
        manyFiles << Entry{Entry::File, QStringLiteral("Nimbrel.app/f%1").arg(i), "x"};
    const qint64 program = ZipFixture::program().size();
    // mb(3.5) = 3.5 × 1,048,576 = 3,670,016 bytes; fractions let the messages read 3.5 MB or 1.5
    // MB.
    const auto mb = [](double megabytes) { return qint64(megabytes * (1 << 20)); };
    // Worked: 3.5 MB plus the 1 MB margin exceeds a 4 MB disk. The installer's 1.5 MB plus margin
    // exceeds a 2 MB install disk, while the usual staging disk has room. On one 5 MB disk, two
    // 2.5 MB copies plus margin need 6 MB, while two 1.5 MB copies plus margin need 4 MB and fit.
    const struct {
        const char* name;
        int stagingKb; // 0: the usual disk
        int installKb; // 0: not installed, or on the staging disk
        QList<Entry> entries;
        QString start;
        QString end; // both empty: staged
    } cases[] = {
        {"the margin on the staging disk", 4096, 0, withData(mb(3.5) - program),
         QStringLiteral("There is not enough free space to unpack the update: 3.5 MB needed and 1 MB kept free for recordings, 4 MB free."), {}},
        {"room for the installer's copy", 0, 2048, withData(mb(1.5) - program),
         QStringLiteral("There is not enough free space to install the update in "),
         QStringLiteral(": 1.5 MB needed and 1 MB kept free for recordings, 2 MB free.")},
        {"one disk for both", 5120, kOnStagingDisk, withData(mb(2.5) - program),
         QStringLiteral("There is not enough free space to unpack and install the update: 5 MB needed and 1 MB kept free for recordings, 5 MB free."), {}},
        {"both fit with the margin", 5120, kOnStagingDisk, withData(mb(1.5) - program), {}, {}},
        // 1,500 one-byte files take 1,500 pages of the disk.
        {"more files than their bytes say", 4096, 0, manyFiles,
         QStringLiteral("There is not enough free space to unpack the update: "), QStringLiteral(" free, 1 MB must stay free.")},
    };
    // One 1 MB margin for every case, the 1 MB that the messages name.
    limits.keepFreeBytes = 1 << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = write(ZipFixture::make(c.entries));
        std::unique_ptr<SmallFileSystem> stagingDisk, installDisk;
        QString stagingParent;
        if (c.stagingKb > 0) {
            stagingDisk = std::make_unique<SmallFileSystem>(c.stagingKb);
            // Without a mounted small disk these cases cannot run, so the test skips instead of
            // failing.
            if (!stagingDisk->isMounted())
                GTEST_SKIP() << "no small file system can be mounted here";
            stagingParent = stagingDisk->filePath(QStringLiteral("Updates"));
        }
        // limits is shared across cases, so the previous case's install folder is cleared first.
        limits.installFolder.clear();
        if (c.installKb > 0) {
            installDisk = std::make_unique<SmallFileSystem>(c.installKb);
            if (!installDisk->isMounted())
                GTEST_SKIP() << "no small file system can be mounted here";
            limits.installFolder = installDisk->filePath(QStringLiteral("Applications"));
        } else if (c.installKb == kOnStagingDisk) {
            limits.installFolder = stagingDisk->filePath(QStringLiteral("Applications"));
        }
        if (!limits.installFolder.isEmpty())
            QDir().mkpath(limits.installFolder);
        const Outcome outcome = stage(archive, limits, stagingParent);
        // An empty start and end match any message, even none; the accepted case is then proven by
        // the program staged below.
        EXPECT_TRUE(outcome.refusal.startsWith(c.start) && outcome.refusal.endsWith(c.end)) << outcome.refusal.toStdString();
        if (c.start.isEmpty()) {
            EXPECT_TRUE(outcome.staged.contains(QStringLiteral("Nimbrel.app/bin/nimbrel")));
        }
    }
}

} // namespace
