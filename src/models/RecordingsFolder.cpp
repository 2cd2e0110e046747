/*
 * Checks whether the recordings folder can be relied on: problem stats the path, requires a
 * directory and reads one entry from it, returning the system's error text for the first step that
 * fails. missesEveryRecording looks up each indexed file by name inside the folder, and
 * removedFolder names a sibling folder.
 */
#include "models/RecordingsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace RecordingsFolder {

QString problem(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    DIR* directory = ::opendir(name.constData());
    if (!directory)
        return QString::fromLocal8Bit(std::strerror(errno));
    // readdir returns null both at the end of the listing and on an error, so errno is cleared
    // first and null with errno still 0 counts as listed.
    errno = 0;
    const bool listed = ::readdir(directory) != nullptr || errno == 0;
    const int error = errno;
    ::closedir(directory);
    return listed ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

bool missesEveryRecording(const QString& folder, const QList<RecordingItem>& indexed)
{
    if (indexed.isEmpty())
        return false;
    const QDir dir(folder);
    for (const RecordingItem& item : indexed) {
        struct stat info {};
        // Empty names and names with a slash do not name a file directly in the folder and are
        // skipped; if every record is skipped, the result is still true.
        if (item.fileName.isEmpty() || item.fileName.contains(QLatin1Char('/')))
            continue;
        // Any answer but ENOENT, whether the file was found or the lookup itself failed, proves
        // some file may be there.
        if (::stat(QFile::encodeName(dir.filePath(item.fileName)).constData(), &info) == 0 || errno != ENOENT)
            return false;
    }
    return true;
}

QString removedFolder(const QString& folder)
{
    return QFileInfo(folder).dir().filePath(QStringLiteral("Removed"));
}

} // namespace RecordingsFolder
