#pragma once

#include <QString>

// The disk space an update takes: its unpacked size in the staging folder,
// and once more beside the installed bundle, where the installer copies it
// before swapping. Each disk keeps `keepFreeBytes` free, so a recording
// running meanwhile keeps its room; a disk that holds both needs room for
// both.
class UnpackRoom {
public:
    UnpackRoom(QString stagingFolder, QString installFolder, qint64 unpackedBytes, qint64 keepFreeBytes);

    // Why the update does not fit, with what is needed and what is free;
    // empty when it fits or the free space cannot be read. `installFolder`
    // empty: no copy is counted.
    QString shortage() const;

    // Why unpacking must stop now: the staging disk has come down to what
    // must stay free on it (more files than declared bytes, or another
    // writer). Empty while there is room.
    QString shortageWhileUnpacking() const;

private:
    QString m_stagingFolder;
    QString m_installFolder;
    qint64 m_unpackedBytes;
    qint64 m_keepFreeBytes;
    bool m_oneDisk; // the install's copy goes to the staging folder's disk
};
