#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <sys/stat.h>

// Writes zip records byte by byte, for archives no packer writes: decoy
// directories, end records in odd places, zip64 fields near 2^63. Entries are
// stored uncompressed, made by Unix.
namespace ZipRecords {

struct Record {
    QByteArray name;
    QByteArray data;
    quint32 mode = S_IFREG | 0644;
    // When set, zip64 fields declare this uncompressed size instead of the data's.
    std::optional<quint64> declaredSize;
    // When set, the directory's zip64 field puts the local header here.
    std::optional<quint64> declaredOffset;
};

struct Layout {
    QByteArray localRecords; // headers and data
    QByteArray directory; // the central directory, for local records starting at offset 0
};

// `base`: where the first local record will stand in the file.
Layout layout(const QList<Record>& records, quint64 base = 0);

QByteArray endRecord(quint16 count, quint32 directorySize, quint32 directoryOffset, const QByteArray& comment = {});
QByteArray zip64EndRecord(quint64 count, quint64 directorySize, quint64 directoryOffset);
QByteArray zip64Locator(quint64 recordOffset);

// Local records, their directory and an end record: a plain archive.
QByteArray archive(const QList<Record>& records);

} // namespace ZipRecords
