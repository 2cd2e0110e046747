#pragma once

#include <QString>

// Where the files the library lets go of go: the user's own deletes, and the
// audio the start-up repair drops. Nothing is ever deleted for good: a file
// goes to the desktop's trash, or where no trash can take it into a folder of
// the library's own.
class TrashCan {
public:
    TrashCan() = delete;

    enum class Where { trash, folder, stayed };
    struct Outcome {
        Where where;
        QString detail; // `folder`: the file's new path; `stayed`: why it could not go
    };

    // To the trash; where no trash can take it, into `folder` (made when
    // missing) under a name no other file there has. A trash that fails (a
    // full disk, no permission) leaves the file where it was, as does a
    // folder that cannot take it.
    static Outcome setAside(const QString& path, const QString& folder);
};
