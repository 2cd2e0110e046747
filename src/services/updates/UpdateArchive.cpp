#include "services/updates/UpdateArchive.h"

#include "common/ByteCountText.h"
#include "common/Error.h"
#include "services/updates/StagedBundle.h"
#include "services/updates/StagingFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace UpdateArchive {

namespace {

const QString kDomain = QStringLiteral("UpdateManager");
const QString kBundleName = QStringLiteral("Nimbrel.app");

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

ReadArchive openZip(const QString& path)
{
    ReadArchive reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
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

// Whether a link stored at `entryPath` pointing to `target` stays inside the
// archive's own tree, resolved by its text alone.
bool linkStaysInside(const QString& entryPath, const QString& target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    QStringList resolved = entryPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    resolved.removeLast(); // the link's own folder
    for (const QString& step : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
            continue;
        }
        resolved << step;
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

// Copies one entry's data, counting what is written against `budget`, as a
// header may understate what its data unpacks to.
QString copyData(archive* reader, archive* writer, qint64& budget, qint64 limit)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int result;
    while ((result = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        budget -= static_cast<qint64>(size);
        if (budget < 0)
            return tooLarge(limit);
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return QStringLiteral("The update could not be unpacked: %1")
                .arg(QString::fromLocal8Bit(archive_error_string(writer)));
    }
    if (result != ARCHIVE_EOF)
        return QStringLiteral("The update archive is damaged.");
    return {};
}

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// libarchive reads a zip entry that Unix packed as a named pipe, a device
// or a socket as a regular file, and would unpack it as one. Their types
// stand only in the central directory: the first entry of such a type, as
// its name, or empty. A directory that cannot be found is left to libarchive.
QString specialEntryInDirectory(const QString& archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The end record sits in the last 64 KB and 22 bytes (its comment at most 64 KB).
    const qint64 tailSize = std::min<qint64>(file.size(), 65557);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return {};
    qint64 directoryOffset = le32(tail, end + 16);
    qint64 directorySize = le32(tail, end + 12);
    if (directoryOffset == 0xffffffff || directorySize == 0xffffffff) {
        // Zip64: the locator just before the end record gives the real one.
        const qsizetype locator = end - 20;
        if (locator < 0 || le32(tail, locator) != 0x07064b50)
            return {};
        const qint64 record = qint64(le32(tail, locator + 8)) | qint64(le32(tail, locator + 12)) << 32;
        file.seek(record);
        const QByteArray zip64 = file.read(56);
        if (le32(zip64, 0) != 0x06064b50)
            return {};
        directorySize = qint64(le32(zip64, 40)) | qint64(le32(zip64, 44)) << 32;
        directoryOffset = qint64(le32(zip64, 48)) | qint64(le32(zip64, 52)) << 32;
    }
    if (directoryOffset < 0 || directorySize < 0 || directoryOffset + directorySize > file.size()
        || directorySize > (qint64(256) << 20))
        return {};
    file.seek(directoryOffset);
    const QByteArray directory = file.read(directorySize);
    for (qsizetype at = 0; at + 46 <= directory.size() && le32(directory, at) == 0x02014b50;) {
        const int madeBy = le16(directory, at + 4) >> 8;
        const qsizetype nameLength = le16(directory, at + 28);
        const qsizetype next = at + 46 + nameLength + le16(directory, at + 30) + le16(directory, at + 32);
        const mode_t type = (le32(directory, at + 38) >> 16) & S_IFMT;
        if (madeBy == 3 && type != 0 && type != S_IFREG && type != S_IFDIR && type != S_IFLNK)
            return QString::fromUtf8(directory.mid(at + 46, nameLength));
        at = next;
    }
    return {};
}

bool isUtf8(const char* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(text));
    return !decoder.hasError();
}

} // namespace

QString findUnsafeEntry(const QString& archivePath, qint64* declaredBytes)
{
    ReadArchive reader = openZip(archivePath);
    if (!reader)
        return QStringLiteral("The update archive cannot be read.");
    const QString special = specialEntryInDirectory(archivePath);
    if (!special.isEmpty())
        return QStringLiteral("The update archive holds an entry that is not a file, folder or link: %1").arg(special);
    qint64 declared = 0;
    archive_entry* entry = nullptr;
    int result;
    // A warning comes with a name that does not convert: refused below.
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || result == ARCHIVE_WARN) {
        const QString path = entryPath(entry);
        const char* utf8 = archive_entry_pathname_utf8(entry);
        if (!utf8 || !isUtf8(utf8)) {
            const wchar_t* wide = archive_entry_pathname_w(entry);
            return QStringLiteral("The update archive holds an entry whose name is not UTF-8: %1")
                .arg(!path.isEmpty() ? path : wide ? QString::fromWCharArray(wide) : QString());
        }
        const QString outside = QStringLiteral("The update archive holds an entry outside its folder: %1").arg(path);
        if (!isContainedPath(path))
            return outside;
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry))
            return QStringLiteral("The update archive holds a hard link: %1").arg(path);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(path, QString::fromUtf8(target)))
                return outside;
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return QStringLiteral("The update archive holds an entry that is not a file, folder or link: %1").arg(path);
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
            declared += archive_entry_size(entry);
        archive_read_data_skip(reader.get());
    }
    if (result != ARCHIVE_EOF)
        return QStringLiteral("The update archive is damaged.");
    if (declaredBytes)
        *declaredBytes = declared;
    return {};
}

QString stage(const QString& archivePath, const QString& stagingFolder, qint64 maxUnpackedBytes)
{
    if (!QFileInfo(stagingFolder).isDir() || !QDir(stagingFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        failAndClean(stagingFolder, -1, QStringLiteral("The staging folder is not a new empty folder."));
    qint64 declared = 0;
    const QString unsafe = findUnsafeEntry(archivePath, &declared);
    if (!unsafe.isEmpty())
        failAndClean(stagingFolder, 1, unsafe);
    if (declared > maxUnpackedBytes)
        failAndClean(stagingFolder, 1, tooLarge(maxUnpackedBytes));
    const QStorageInfo volume(stagingFolder);
    if (volume.isValid() && declared > volume.bytesAvailable())
        failAndClean(stagingFolder, 1, QStringLiteral("There is not enough free space to unpack the update: %1 needed, %2 free.")
                                           .arg(byteCountText(declared), byteCountText(volume.bytesAvailable())));

    ReadArchive reader = openZip(archivePath);
    WriteArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!reader)
        failAndClean(stagingFolder, 1, QStringLiteral("The update archive cannot be read."));
    // The same refusals once more in libarchive itself, in case a name reads
    // differently to it than to the check above. Entries get the staging
    // folder's real path in front (no link on the way, which the link check
    // would refuse), so absolute names are refused by the check above alone.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    const QByteArray root = QFile::encodeName(QFileInfo(stagingFolder).canonicalFilePath()) + '/';
    const auto refused = [&](const QString& path) {
        return QStringLiteral("The update archive holds an entry that cannot be unpacked safely: %1 (%2)")
            .arg(path, QString::fromLocal8Bit(archive_error_string(writer.get())));
    };
    qint64 budget = maxUnpackedBytes;
    archive_entry* entry = nullptr;
    int result;
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || result == ARCHIVE_WARN) {
        const QString path = entryPath(entry);
        // The name as checked above; the staging folder's path may be in any encoding.
        archive_entry_set_pathname_utf8(entry, (QFile::decodeName(root) + path).toUtf8().constData());
        // Permissions as packed, but never set-id bits or writable by others.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            failAndClean(stagingFolder, 1, refused(path));
        const QString copyProblem = copyData(reader.get(), writer.get(), budget, maxUnpackedBytes);
        if (!copyProblem.isEmpty())
            failAndClean(stagingFolder, 1, copyProblem);
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            failAndClean(stagingFolder, 1, refused(path));
    }
    if (result != ARCHIVE_EOF)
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
