#pragma once

#include "common/ScratchFileName.h"

#include <QString>

#include <cstddef>

// A file written under a scratch name in the folder of its final place and
// renamed there only once it is whole and on disk: a kill or a full disk
// leaves a scratch file (removed at the next start), never a short file
// under the final name. Whatever was not moved into place is removed when
// the object goes.
class ScratchFile {
public:
    ScratchFile(const QString& folder, ScratchFileName::Kind kind);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Creates the file; false with `error` set when it cannot. With `modeOf`
    // naming a file, the new one has that file's permissions from the start
    // (a private index never has a readable copy beside it).
    bool open(const QString& modeOf = {});
    bool write(const char* data, size_t size);
    // Syncs and closes the file; false with `error` set when the data may not
    // be on disk.
    bool finish();

    // Renames the finished file to `path`. A name already there is replaced
    // (a link itself, never the file it leads to), and its permissions are
    // kept; with `replace` false it fails instead with `error` saying the
    // destination exists.
    bool moveTo(const QString& path, bool replace);

    const QString& error() const { return m_error; }

private:
    void fail(int error);

    QString m_folder;
    QString m_name;
    QString m_path;
    int m_fd = -1;
    bool m_moved = false;
    QString m_error;
};
