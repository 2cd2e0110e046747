/*
 * Weighs an update's declared unpacked size against the free space that statvfs reports. The
 * constructor clamps negative sizes to zero and decides once whether the staging and install
 * folders share a device. shortage is asked before unpacking and shortageWhileUnpacking during it.
 * Sums and products saturate at the largest qint64, and free space that cannot be read lets the
 * update go on.
 */
#include "services/updates/UnpackRoom.h"

#include "common/ByteCountText.h"

#include <QFile>

#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Free bytes for an unprivileged writer on the disk of `path`; -1 when unknown.
qint64 freeBytes(const QString& path)
{
    struct statvfs disk {};
    // A failed statvfs gives -1, which both checks treat as fitting.
    if (::statvfs(QFile::encodeName(path).constData(), &disk) != 0)
        return -1;
    qint64 free = 0;
    // f_bavail counts the blocks open to an unprivileged writer, in units of f_frsize; an
    // overflowing product counts as the most space.
    if (__builtin_mul_overflow(qint64(disk.f_bavail), qint64(disk.f_frsize), &free))
        return std::numeric_limits<qint64>::max();
    return free;
}

// `a` + `b`, or the largest count when that does not fit: it never fits.
qint64 sum(qint64 a, qint64 b)
{
    qint64 total = 0;
    // A saturated total exceeds any real free count, so an overflowing need never fits.
    if (__builtin_add_overflow(a, b, &total))
        return std::numeric_limits<qint64>::max();
    return total;
}

bool onOneDisk(const QString& first, const QString& second)
{
    struct stat a {}, b {};
    // Both paths must exist for stat, which follows links; an empty or missing folder counts as a
    // separate disk.
    return !first.isEmpty() && !second.isEmpty() && ::stat(QFile::encodeName(first).constData(), &a) == 0
        && ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

} // namespace

// m_oneDisk is read from the disk once, here, and relies on m_stagingFolder and m_installFolder
// being set before it in declaration order.
UnpackRoom::UnpackRoom(QString stagingFolder, QString installFolder, qint64 unpackedBytes, qint64 keepFreeBytes)
    : m_stagingFolder(std::move(stagingFolder))
    , m_installFolder(std::move(installFolder))
    , m_unpackedBytes(std::max<qint64>(0, unpackedBytes))
    , m_keepFreeBytes(std::max<qint64>(0, keepFreeBytes))
    , m_oneDisk(onOneDisk(m_stagingFolder, m_installFolder))
{
}

QString UnpackRoom::shortage() const
{
    const QString kept = byteCountText(m_keepFreeBytes);
    const qint64 stagingFree = freeBytes(m_stagingFolder);
    // Sharing one disk, 300 MB unpacked with 1 GB kept free needs 600 MB plus 1 GB, so 1.6 GB
    // free.
    const qint64 stagingNeeds = m_oneDisk ? sum(m_unpackedBytes, m_unpackedBytes) : m_unpackedBytes;
    if (stagingFree >= 0 && sum(stagingNeeds, m_keepFreeBytes) > stagingFree) {
        return QStringLiteral("There is not enough free space to %1 the update: %2 needed and %3 kept free for recordings, %4 free.")
            .arg(m_oneDisk ? QStringLiteral("unpack and install") : QStringLiteral("unpack"),
                 byteCountText(stagingNeeds), kept, byteCountText(stagingFree));
    }
    // The shared disk already counted the copy; an empty install folder counts none.
    if (m_oneDisk || m_installFolder.isEmpty())
        return {};
    const qint64 installFree = freeBytes(m_installFolder);
    // On its own disk, the install's copy needs the unpacked size beside the reserve.
    if (installFree >= 0 && sum(m_unpackedBytes, m_keepFreeBytes) > installFree) {
        return QStringLiteral("There is not enough free space to install the update in %1: %2 needed and %3 kept free for recordings, %4 free.")
            .arg(m_installFolder, byteCountText(m_unpackedBytes), kept, byteCountText(installFree));
    }
    return {};
}

QString UnpackRoom::shortageWhileUnpacking() const
{
    // The install's copy keeps its share of a disk that holds both.
    const qint64 reserve = m_oneDisk ? sum(m_keepFreeBytes, m_unpackedBytes) : m_keepFreeBytes;
    // Bytes already unpacked have left the free space, so only the reserve must stay: 1 GB kept
    // and 300 MB on a shared disk stops below 1.3 GB.
    const qint64 free = freeBytes(m_stagingFolder);
    // Free space that cannot be read lets unpacking go on.
    if (free < 0 || free >= reserve)
        return {};
    return QStringLiteral("There is not enough free space to unpack the update: %1 free, %2 must stay free.")
        .arg(byteCountText(free), byteCountText(reserve));
}
