/*
 * Lays out zip records by hand: layout turns Records into local headers with their stored data
 * plus a matching central directory, and endRecord, zip64EndRecord and zip64Locator write the
 * trailing records separately, so a test can join the pieces in any order or at any offset.
 * archive joins them the plain way. Every multi-byte field goes through put in little-endian
 * order, and a record takes zip64 fields only when it declares a size or an offset.
 */
#include "ZipRecords.h"

#include <QtEndian>

namespace ZipRecords {

namespace {

// Reflected CRC-32 computed bit by bit with polynomial 0xedb88320; `0u - (crc & 1)` is all ones
// when the low bit is set and zero otherwise, so the polynomial is XORed in only then, without a
// branch.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffff;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

template <typename T>
void put(QByteArray& out, T value)
{
    // Writes the value little-endian whatever the host's byte order, as zip requires.
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A 32-bit size or offset field set to all ones tells a reader to take the value from the zip64
// extra field instead.
constexpr quint32 kAll = 0xffffffff;

} // namespace

Layout layout(const QList<Record>& records, quint64 base)
{
    Layout result;
    for (const Record& r : records) {
        // Each local record's offset is base plus the bytes laid out before it; with base 0, a
        // first record named "a" holding "xy" takes 30 + 1 + 2 = 33 bytes, so the second starts at
        // 33.
        const quint64 offset = base + quint64(result.localRecords.size());
        const bool zip64 = r.declaredSize || r.declaredOffset;
        const quint32 crc = crc32(r.data);
        QByteArray localExtra;
        if (zip64) {
            put<quint16>(localExtra, 1);
            put<quint16>(localExtra, 16);
            // Zip64 extra order is uncompressed size then compressed size; since entries are
            // stored, the compressed size is always the real data size, while the uncompressed one
            // may be the declared value.
            put<quint64>(localExtra, r.declaredSize.value_or(quint64(r.data.size())));
            put<quint64>(localExtra, quint64(r.data.size()));
        }
        QByteArray& local = result.localRecords;
        put<quint32>(local, 0x04034b50);
        put<quint16>(local, 45); // version needed
        put<quint16>(local, 0); // flags
        put<quint16>(local, 0); // stored
        put<quint32>(local, 0); // time and date
        put<quint32>(local, crc);
        put<quint32>(local, zip64 ? kAll : quint32(r.data.size()));
        // Without zip64, the local uncompressed-size field carries the declared size truncated to
        // 32 bits, while the directory's sizes below always carry the real data size.
        put<quint32>(local, zip64 ? kAll : quint32(r.declaredSize.value_or(quint64(r.data.size()))));
        put<quint16>(local, quint16(r.name.size()));
        put<quint16>(local, quint16(localExtra.size()));
        local += r.name + localExtra + r.data;

        QByteArray centralExtra;
        if (zip64) {
            put<quint16>(centralExtra, 1);
            // The directory's zip64 extra holds 24 bytes: uncompressed size, compressed size and
            // local header offset.
            put<quint16>(centralExtra, 24);
            put<quint64>(centralExtra, r.declaredSize.value_or(quint64(r.data.size())));
            put<quint64>(centralExtra, quint64(r.data.size()));
            put<quint64>(centralExtra, r.declaredOffset.value_or(offset));
        }
        QByteArray& central = result.directory;
        put<quint32>(central, 0x02014b50);
        // High byte 3 marks a Unix host; 45 is version 4.5, the one that brings zip64.
        put<quint16>(central, 3 << 8 | 45); // made by Unix
        put<quint16>(central, 45);
        put<quint16>(central, 0);
        put<quint16>(central, 0);
        put<quint32>(central, 0);
        put<quint32>(central, crc);
        put<quint32>(central, zip64 ? kAll : quint32(r.data.size()));
        put<quint32>(central, zip64 ? kAll : quint32(r.data.size()));
        put<quint16>(central, quint16(r.name.size()));
        put<quint16>(central, quint16(centralExtra.size()));
        put<quint16>(central, 0); // comment
        put<quint16>(central, 0); // disk
        put<quint16>(central, 0); // internal attributes
        // External attributes hold the Unix mode in their upper 16 bits, so a mode with S_IFLNK or
        // S_IFDIR makes the entry a link or a folder.
        put<quint32>(central, r.mode << 16);
        put<quint32>(central, zip64 ? kAll : quint32(offset));
        central += r.name + centralExtra;
    }
    return result;
}

QByteArray endRecord(quint16 count, quint32 directorySize, quint32 directoryOffset, const QByteArray& comment)
{
    QByteArray out;
    // Disk numbers are 0, and the same count goes in both the this-disk and total entry fields;
    // the comment length is cut to 16 bits.
    put<quint32>(out, 0x06054b50);
    put<quint16>(out, 0);
    put<quint16>(out, 0);
    put<quint16>(out, count);
    put<quint16>(out, count);
    put<quint32>(out, directorySize);
    put<quint32>(out, directoryOffset);
    put<quint16>(out, quint16(comment.size()));
    return out + comment;
}

QByteArray zip64EndRecord(quint64 count, quint64 directorySize, quint64 directoryOffset)
{
    QByteArray out;
    put<quint32>(out, 0x06064b50);
    // 44 counts the bytes after this field: two 16-bit versions, two 32-bit disk numbers and four
    // 64-bit values.
    put<quint64>(out, 44); // size of the rest
    put<quint16>(out, 3 << 8 | 45);
    put<quint16>(out, 45);
    put<quint32>(out, 0);
    put<quint32>(out, 0);
    put<quint64>(out, count);
    put<quint64>(out, count);
    put<quint64>(out, directorySize);
    put<quint64>(out, directoryOffset);
    return out;
}

QByteArray zip64Locator(quint64 recordOffset)
{
    QByteArray out;
    put<quint32>(out, 0x07064b50);
    put<quint32>(out, 0);
    put<quint64>(out, recordOffset);
    // Disk of the zip64 end record is 0, out of a total of 1 disk.
    put<quint32>(out, 1);
    return out;
}

QByteArray archive(const QList<Record>& records)
{
    // With base 0 and the directory placed right after the local records, the directory's offset
    // is the size of the local records.
    const Layout parts = layout(records);
    return parts.localRecords + parts.directory
        + endRecord(quint16(records.size()), quint32(parts.directory.size()), quint32(parts.localRecords.size()));
}

} // namespace ZipRecords
