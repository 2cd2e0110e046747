#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What MP3 readers nobody here wrote make of a file: ffmpeg, which decodes
// it, and mp3val, which checks its frames and tags.
namespace OutsideMp3Readers {

// What ffmpeg prints at warning level while it decodes the whole file (empty
// for a file it reads without a complaint).
QString ffmpegWarnings(const QString& path);
// Samples per channel ffmpeg decodes, delay and padding left out as its Info
// frame says; -1 when ffmpeg fails.
int64_t ffmpegLength(const QString& path);
// mp3val's warnings and errors about the file, one line each; the note that
// it holds no ID3 or APE tag is none (our files carry none, by design).
QStringList mp3valProblems(const QString& path);

} // namespace OutsideMp3Readers
