#pragma once

#include <QString>

// The user's freedesktop trash, for files the library lets go of: the user's
// own deletes, and the audio the start-up repair drops, which is never
// deleted for good.
class TrashCan {
public:
    TrashCan() = delete;

    // Moves the file to the trash; false when there is none it can go to.
    static bool moveToTrash(const QString& path);

    enum class Where { trash, folder, stayed };
    // To the trash, else into `folder` (made when missing) under a name no
    // other file there has; `stayed` when neither could take it.
    static Where setAside(const QString& path, const QString& folder);
};
