#pragma once

#include <QtGlobal>

// Bounds on what an update server may make this app fetch, keep and unpack,
// each well above what a real update needs. Tests use smaller ones.
struct UpdateLimits {
    qint64 feedBytes = qint64(1) << 20;
    // Release notes beyond this many characters are cut before anyone shows them.
    qsizetype releaseNotesChars = 64 * 1024;
    qint64 archiveBytes = qint64(1) << 30;
    qint64 unpackedBytes = qint64(2) << 30;
    // Downloads, unpacking and the installer's copy (counted when unpacking)
    // stop before a disk's free space falls below this, with or without an
    // announced size: a recording on the same disk keeps its room.
    qint64 keepFreeBytes = qint64(256) << 20;
    // Whole transfers, however steadily a slow server trickles.
    int feedDeadlineMs = 30 * 1000;
    int archiveDeadlineMs = 10 * 60 * 1000;
    // A server that sends nothing for this long has stopped.
    int feedSilenceMs = 15 * 1000;
    int archiveSilenceMs = 60 * 1000;
};
