#include "models/TrashCan.h"

#include "common/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Qt's moveToTrash, where it cannot make the home trash, moves the file into
// "files" of the current folder and reports success; so it is asked only once
// the home trash is a folder (made here as Qt would make it).
bool homeTrashIsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    if (!QFileInfo(trash).isDir())
        QDir().mkdir(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir();
}

} // namespace

bool TrashCan::moveToTrash(const QString& path)
{
    return homeTrashIsFolder() && QFile::moveToTrash(path);
}

TrashCan::Where TrashCan::setAside(const QString& path, const QString& folder)
{
    if (moveToTrash(path))
        return Where::trash;
    QDir().mkpath(folder);
    const QFileInfo file(path);
    const QString stem = file.completeBaseName();
    const QString extension = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    // A name taken between the look and the move is never replaced.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = FileUtils::freeFileName(folder, stem, extension);
        const QString reason = FileUtils::moveWithoutReplacing(path, QDir(folder).filePath(name));
        if (reason.isEmpty())
            return Where::folder;
        if (!FileUtils::destinationExists(reason))
            break;
    }
    return Where::stayed;
}
