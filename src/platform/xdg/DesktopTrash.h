#pragma once

#include <QString>

// The user's freedesktop trash, used as the desktop's own file managers use
// it: through GIO, which writes the entry before it moves the file, encodes
// the original path as the freedesktop trash format asks, and refuses a trash on a
// mount's top folder that is a link or another user's. The entry is checked
// after the move: GLib 2.74 reports success with an empty entry when the
// disk is full, and a file whose entry is not whole is put back.
class DesktopTrash {
public:
    DesktopTrash() = delete;

    enum class Outcome {
        trashed, // in the trash, with an entry that leads back to `path`
        noTrash, // no trash can take it (none on its mount, or none can be made)
        failed,  // a trash exists but the move failed: the file is where it was
    };
    struct Result {
        Outcome outcome;
        QString reason; // why, unless trashed
    };

    static Result moveToTrash(const QString& path);
};
