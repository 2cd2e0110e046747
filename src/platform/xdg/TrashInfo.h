#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The record a freedesktop trash keeps beside each trashed file
// ("info/<name>.trashinfo"): where the file was and when it went.
class TrashInfo {
public:
    // As written: absolute, or relative to the folder holding the trash.
    QString path;
    QDateTime deletionDate; // local time

    // The record when `text` is a whole freedesktop trash entry: a
    // "[Trash Info]" group first, a Path that is percent-encoded throughout
    // (a bare "%" is not) and a DeletionDate of the form YYYY-MM-DDThh:mm:ss.
    static std::optional<TrashInfo> parse(const QByteArray& text);
};
