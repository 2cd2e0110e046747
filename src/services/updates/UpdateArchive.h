#pragma once

#include <QString>

// Unpacks a downloaded update archive (a zip holding "Nimbrel.app/") into the
// staging folder. Every decision is taken from the one reading libarchive
// makes of the archive's central directory, the same that it then unpacks:
// no absolute path, no ".." step, no link that leads out (through other links
// too), only files, folders and links, nothing that the disk writer would
// refuse to put in place (an entry inside a file, a file or link in place of
// a folder with entries, a name longer than the disk stores), sizes that add
// up. On any failure the staging folder is removed. Throws `Error` with the
// domain "UpdateManager" whose message names the reason.
namespace UpdateArchive {

struct StagingLimits {
    qint64 maxUnpackedBytes = 0;
    // Left free on each disk written to, for a recording running meanwhile.
    qint64 keepFreeBytes = 0;
    // The folder of the installed bundle, where the installer copies the new
    // one before swapping: it needs room too. Empty when not installed.
    QString installFolder;
};

// The reason the archive may not be unpacked (on a disk that stores names of
// up to 255 bytes), or empty when every entry is safe; then `declaredBytes`
// gets the size its entries announce.
QString findUnsafeEntry(const QString& archivePath, qint64* declaredBytes = nullptr);

// Unpacks into `stagingFolder`, a new empty folder of this archive's own,
// within `limits`, checks the staged bundle and returns the path of the
// staged bundle "Nimbrel.app".
QString stage(const QString& archivePath, const QString& stagingFolder, const StagingLimits& limits);

// Hex SHA-256 of a file, lower case; empty when it cannot be read.
QString sha256Of(const QString& path);

} // namespace UpdateArchive
