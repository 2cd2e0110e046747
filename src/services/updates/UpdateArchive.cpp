#include "services/updates/UpdateArchive.h"

#include "common/ByteCountText.h"
#include "common/Error.h"
#include "services/updates/ArchiveTree.h"
#include "services/updates/StagedBundle.h"
#include "services/updates/StagingFolder.h"
#include "services/updates/UnpackRoom.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace UpdateArchive {

namespace {

const QString kDomain = QStringLiteral("UpdateManager");
const QString kBundleName = QStringLiteral("Nimbrel.app");

// How often unpacking looks at the free space, besides once per entry.
constexpr qint64 kRoomCheckBytes = qint64(1) << 20;

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

// The entries as the check read them, for unpacking to compare with.
struct Listed {
    QString path;
    mode_t type;
    bool operator==(const Listed&) const = default;
};

struct Reading {
    QString problem; // empty: every entry is safe
    qint64 declaredBytes = 0;
    QList<Listed> entries;
};

// Only through the central directory: the streaming reader trusts the local
// headers, which may say something else.
ReadArchive openZip(const QString& path)
{
    ReadArchive reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        return ReadArchive(nullptr, &archive_read_free);
    return reader;
}

// A relative path of clean steps: no root, no "..", nothing empty but a
// trailing slash of a folder entry.
bool isContainedPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList steps = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i] == QLatin1String(".."))
            return false;
        if (steps[i].isEmpty() && i != steps.size() - 1)
            return false;
    }
    return true;
}

[[noreturn]] void failAndClean(const QString& staging, int code, const QString& message)
{
    StagingFolder::removeTree(staging);
    throw Error(kDomain, code, message);
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("The update archive unpacks to more than %1.").arg(byteCountText(limit));
}

QString entryPath(archive_entry* entry)
{
    const char* utf8 = archive_entry_pathname_utf8(entry);
    return QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(entry));
}

bool isUtf8(const char* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(text));
    return !decoder.hasError();
}

QString treeProblemText(ArchiveTree::Problem problem, const QString& path)
{
    switch (problem) {
    case ArchiveTree::Problem::none:
        break;
    case ArchiveTree::Problem::throughLink:
        return QStringLiteral("The update archive holds an entry behind a link: %1").arg(path);
    case ArchiveTree::Problem::insideFile:
        return QStringLiteral("The update archive holds an entry inside a file: %1").arg(path);
    case ArchiveTree::Problem::replacesFolder:
        return QStringLiteral("The update archive holds a file or link in place of a folder: %1").arg(path);
    case ArchiveTree::Problem::loop:
        return QStringLiteral("The update archive holds a link that never ends: %1").arg(path);
    case ArchiveTree::Problem::outside:
        return QStringLiteral("The update archive holds an entry outside its folder: %1").arg(path);
    }
    return {};
}

// What is wrong with one entry as libarchive reports it; empty when nothing.
QString entryProblem(archive_entry* entry, const QString& path, long nameMax, ArchiveTree& tree, qint64& declared)
{
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (!utf8 || !isUtf8(utf8)) {
        const wchar_t* wide = archive_entry_pathname_w(entry);
        return QStringLiteral("The update archive holds an entry whose name is not UTF-8: %1")
            .arg(!path.isEmpty() ? path : wide ? QString::fromWCharArray(wide) : QString());
    }
    if (!isContainedPath(path))
        return treeProblemText(ArchiveTree::Problem::outside, path);
    for (const QString& step : path.split(QLatin1Char('/'))) {
        if (step.toUtf8().size() > nameMax)
            return QStringLiteral("The update archive holds a name longer than the disk stores: %1").arg(path);
    }
    if (archive_entry_hardlink(entry))
        return QStringLiteral("The update archive holds a hard link: %1").arg(path);
    // libarchive reads an entry Unix packed as a named pipe as the file it
    // unpacks it to; devices and sockets it keeps as they are.
    const mode_t type = archive_entry_filetype(entry);
    ArchiveTree::Kind kind = type == AE_IFDIR ? ArchiveTree::Kind::folder : ArchiveTree::Kind::file;
    QString target;
    if (type == AE_IFLNK) {
        const char* text = archive_entry_symlink_utf8(entry);
        if (!text)
            return treeProblemText(ArchiveTree::Problem::outside, path);
        // Longer than the system stores: it would not unpack as read.
        if (std::strlen(text) >= PATH_MAX)
            return QStringLiteral("The update archive holds a link whose target is too long: %1").arg(path);
        kind = ArchiveTree::Kind::link;
        target = QString::fromUtf8(text);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        return QStringLiteral("The update archive holds an entry that is not a file, folder or link: %1").arg(path);
    }
    const ArchiveTree::Problem treeProblem = tree.add(path, kind, target);
    if (treeProblem != ArchiveTree::Problem::none)
        return treeProblemText(treeProblem, path);
    if (archive_entry_size_is_set(entry)) {
        const la_int64_t size = archive_entry_size(entry);
        if (size < 0 || __builtin_add_overflow(declared, size, &declared))
            return QStringLiteral("The update archive declares sizes that cannot be unpacked: %1").arg(path);
    }
    return {};
}

// Reads every header, and nothing else, as unpacking will read them, for a
// disk that stores names of up to `nameMax` bytes.
Reading readDirectory(const QString& archivePath, long nameMax)
{
    Reading reading;
    ReadArchive reader = openZip(archivePath);
    if (!reader) {
        reading.problem = QStringLiteral("The update archive cannot be read.");
        return reading;
    }
    ArchiveTree tree(kBundleName);
    archive_entry* entry = nullptr;
    int result;
    // A warning comes with a name that does not convert: refused as not UTF-8.
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || result == ARCHIVE_WARN) {
        const QString path = entryPath(entry);
        reading.problem = entryProblem(entry, path, nameMax, tree, reading.declaredBytes);
        if (!reading.problem.isEmpty())
            return reading;
        reading.entries << Listed{path, archive_entry_filetype(entry)};
        archive_read_data_skip(reader.get());
    }
    if (result != ARCHIVE_EOF) {
        reading.problem = QStringLiteral("The update archive is damaged.");
        return reading;
    }
    if (const auto unsafe = tree.firstUnsafeLink())
        reading.problem = treeProblemText(unsafe->second, unsafe->first);
    return reading;
}

// Copies one entry's data, counting what is written against `budget`, as a
// header may understate what its data unpacks to, and stopping where the
// disk comes down to what must stay free.
QString copyData(archive* reader, archive* writer, qint64& budget, qint64 limit, const UnpackRoom& room)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 sinceRoomCheck = 0;
    int result;
    while ((result = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        if (budget < 0 || size > quint64(budget))
            return tooLarge(limit);
        budget -= qint64(size);
        sinceRoomCheck += qint64(size);
        if (sinceRoomCheck >= kRoomCheckBytes) {
            sinceRoomCheck = 0;
            const QString shortage = room.shortageWhileUnpacking();
            if (!shortage.isEmpty())
                return shortage;
        }
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return QStringLiteral("The update could not be unpacked: %1")
                .arg(QString::fromLocal8Bit(archive_error_string(writer)));
    }
    if (result != ARCHIVE_EOF)
        return QStringLiteral("The update archive is damaged.");
    return {};
}

} // namespace

QString findUnsafeEntry(const QString& archivePath, qint64* declaredBytes)
{
    const Reading reading = readDirectory(archivePath, NAME_MAX);
    if (reading.problem.isEmpty() && declaredBytes)
        *declaredBytes = reading.declaredBytes;
    return reading.problem;
}

QString stage(const QString& archivePath, const QString& stagingFolder, const StagingLimits& limits)
{
    if (!QFileInfo(stagingFolder).isDir() || !QDir(stagingFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        failAndClean(stagingFolder, -1, QStringLiteral("The staging folder is not a new empty folder."));
    const long nameMax = ::pathconf(QFile::encodeName(stagingFolder).constData(), _PC_NAME_MAX);
    const Reading reading = readDirectory(archivePath, nameMax > 0 ? nameMax : NAME_MAX);
    if (!reading.problem.isEmpty())
        failAndClean(stagingFolder, 1, reading.problem);
    if (reading.declaredBytes > limits.maxUnpackedBytes)
        failAndClean(stagingFolder, 1, tooLarge(limits.maxUnpackedBytes));
    const UnpackRoom room(stagingFolder, limits.installFolder, reading.declaredBytes, limits.keepFreeBytes);
    const QString shortage = room.shortage();
    if (!shortage.isEmpty())
        failAndClean(stagingFolder, 1, shortage);

    ReadArchive reader = openZip(archivePath);
    WriteArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!reader)
        failAndClean(stagingFolder, 1, QStringLiteral("The update archive cannot be read."));
    // libarchive refuses once more what the check above refused, should a
    // name read differently to it. Entries get the staging folder's real path
    // in front (no link on the way), so absolute names are refused by the
    // check above alone.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    const QByteArray root = QFile::encodeName(QFileInfo(stagingFolder).canonicalFilePath()) + '/';
    const auto refused = [&](const QString& path) {
        return QStringLiteral("The update archive holds an entry that cannot be unpacked safely: %1 (%2)")
            .arg(path, QString::fromLocal8Bit(archive_error_string(writer.get())));
    };
    qint64 budget = limits.maxUnpackedBytes;
    qsizetype index = 0;
    archive_entry* entry = nullptr;
    int result;
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || result == ARCHIVE_WARN) {
        const QString path = entryPath(entry);
        // Only what was checked is unpacked, should the file change meanwhile.
        if (index >= reading.entries.size() || reading.entries[index++] != Listed{path, archive_entry_filetype(entry)})
            failAndClean(stagingFolder, 1, QStringLiteral("The update archive changed while it was unpacked."));
        const QString shortageNow = room.shortageWhileUnpacking();
        if (!shortageNow.isEmpty())
            failAndClean(stagingFolder, 1, shortageNow);
        // The name as checked above; the staging folder's path may be in any encoding.
        archive_entry_set_pathname_utf8(entry, (QFile::decodeName(root) + path).toUtf8().constData());
        // Permissions as packed, but never set-id bits or writable by others.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            failAndClean(stagingFolder, 1, refused(path));
        const QString copyProblem = copyData(reader.get(), writer.get(), budget, limits.maxUnpackedBytes, room);
        if (!copyProblem.isEmpty())
            failAndClean(stagingFolder, 1, copyProblem);
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            failAndClean(stagingFolder, 1, refused(path));
    }
    if (result != ARCHIVE_EOF || index != reading.entries.size())
        failAndClean(stagingFolder, 1, QStringLiteral("The update archive is damaged."));
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        failAndClean(stagingFolder, 1, QStringLiteral("The update could not be unpacked: %1")
                                           .arg(QString::fromLocal8Bit(archive_error_string(writer.get()))));

    // The bundle is "Nimbrel.app" itself, whatever else the archive holds
    // beside it and in whichever order the folder lists it.
    const QFileInfo found(QDir(stagingFolder).filePath(kBundleName));
    if (!found.isDir() || found.isSymLink())
        failAndClean(stagingFolder, -2, QStringLiteral("Valid Nimbrel.app not found inside update archive."));
    const QString bundle = found.absoluteFilePath();
    const QString problem = StagedBundle::findProblem(stagingFolder, bundle);
    if (!problem.isEmpty())
        failAndClean(stagingFolder, 2, problem);
    return bundle;
}

QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace UpdateArchive
