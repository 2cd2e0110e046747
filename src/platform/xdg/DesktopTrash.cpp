#include "platform/xdg/DesktopTrash.h"

#include "common/FileUtils.h"
#include "platform/xdg/TrashInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries are a few lines; anything far larger is not one.
constexpr qint64 kLargestEntry = 64 * 1024;

std::optional<struct stat> linkStat(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isOwnFolder(const QString& path)
{
    const auto info = linkStat(path);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::getuid();
}

// A trash GIO may have used for the file, and the folder its relative
// paths start from (empty for the home trash, whose paths are absolute).
struct TrashFolder {
    QString folder;
    QString top;

    QString info(const QString& name) const { return folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"); }
    QString file(const QString& name) const { return folder + QStringLiteral("/files/") + name; }
};

// The highest folder above `path` on the same file system.
QString mountTop(const QString& path, dev_t device)
{
    QString top = QFileInfo(path).absolutePath();
    while (top != QStringLiteral("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat info {};
        if (::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The home trash and the two of the file's mount, as far as they are
// folders of this user; others are never looked into.
QList<TrashFolder> trashFoldersFor(const QString& path, dev_t device)
{
    QList<TrashFolder> folders;
    const QString home = QDir(QFile::decodeName(g_get_user_data_dir())).filePath(QStringLiteral("Trash"));
    if (QFileInfo(home).isDir())
        folders.append({home, {}});
    const QString top = mountTop(path, device);
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    if (const auto info = linkStat(shared); info && S_ISDIR(info->st_mode) && (info->st_mode & S_ISVTX)
                                            && isOwnFolder(QDir(shared).filePath(uid)))
        folders.append({QDir(shared).filePath(uid), top});
    if (const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid); isOwnFolder(own))
        folders.append({own, top});
    return folders;
}

// GIO's name for the n-th file of one name in a trash: "a.b.mp3", then
// "a.2.b.mp3", "a.3.b.mp3"...
QString trashName(const QString& name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString number = QLatin1Char('.') + QString::number(n);
    return dot < 0 ? name + number : name.left(dot) + number + name.mid(dot);
}

bool isSameFile(const QString& path, const struct stat& original)
{
    const auto info = linkStat(path);
    return info && info->st_dev == original.st_dev && info->st_ino == original.st_ino;
}

// The name under which `original` (as it was before the move) lies in the trash.
std::optional<QString> findEntry(const TrashFolder& trash, const QString& name, const struct stat& original)
{
    // GIO takes the first name that has no entry yet.
    for (int n = 1; linkStat(trash.info(trashName(name, n))); ++n)
        if (isSameFile(trash.file(trashName(name, n)), original))
            return trashName(name, n);
    // Another version's naming: look at every file.
    const QStringList all = QDir(trash.folder + QStringLiteral("/files"))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& candidate : all)
        if (isSameFile(trash.file(candidate), original))
            return candidate;
    return std::nullopt;
}

// True when the entry is a whole freedesktop trash entry and leads back to `path`.
bool entryLeadsBack(const TrashFolder& trash, const QString& name, const QString& path)
{
    QFile file(trash.info(name));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestEntry)
        return false;
    const std::optional<TrashInfo> info = TrashInfo::parse(file.readAll());
    if (!info)
        return false;
    const QString recorded = QDir::isAbsolutePath(info->path) ? info->path : QDir(trash.top).filePath(info->path);
    const QFileInfo back(recorded);
    const QFileInfo original(path);
    if (back.fileName() != original.fileName())
        return false;
    // The same folder, also when one of the two paths goes through a link.
    return QDir::cleanPath(back.absolutePath()) == QDir::cleanPath(original.absolutePath())
           || (!original.dir().canonicalPath().isEmpty()
               && back.dir().canonicalPath() == original.dir().canonicalPath());
}

// Empty entries without a file, such as a failed move leaves behind.
void removeEmptyEntries(const QList<TrashFolder>& folders, const QString& name)
{
    for (const TrashFolder& trash : folders) {
        for (int n = 1;; ++n) {
            const auto info = linkStat(trash.info(trashName(name, n)));
            if (!info)
                break;
            if (S_ISREG(info->st_mode) && info->st_size == 0 && !linkStat(trash.file(trashName(name, n))))
                QFile::remove(trash.info(trashName(name, n)));
        }
    }
}

// GIO's trash call alone, in a frame of its own: GLib 2.74 loses a few
// hundred bytes when it cannot write the trash entry, and the leak check's
// suppression names this function, so that it covers what this one call
// allocates and nothing else (g_file_trash hands on by a tail call and
// leaves no frame of its own). The result is converted after the call so
// that this frame stays too.
[[gnu::noinline]] bool trashThroughGio(GFile* file, GError** error)
{
    return g_file_trash(file, nullptr, error) != FALSE;
}

} // namespace

DesktopTrash::Result DesktopTrash::moveToTrash(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString name = QFileInfo(absolute).fileName();
    const auto before = linkStat(absolute);
    if (!before)
        return {Outcome::failed, QString::fromLocal8Bit(std::strerror(errno))};

    // The local file system only: no GIO module or session service is involved.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), QFile::encodeName(absolute).constData());
    GError* error = nullptr;
    const bool moved = trashThroughGio(file, &error);
    g_object_unref(file);
    const QList<TrashFolder> folders = trashFoldersFor(absolute, before->st_dev);

    if (!moved) {
        const QString reason = QString::fromUtf8(error->message);
        const bool noTrash = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)
                             || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_DIRECTORY);
        g_error_free(error);
        removeEmptyEntries(folders, name);
        return {noTrash ? Outcome::noTrash : Outcome::failed, reason};
    }

    for (const TrashFolder& trash : folders) {
        const std::optional<QString> entry = findEntry(trash, name, *before);
        if (!entry)
            continue;
        if (entryLeadsBack(trash, *entry, absolute))
            return {Outcome::trashed, {}};
        // Without a whole entry the file has no way back: it returns to its place.
        const QString noEntry = QStringLiteral("its trash entry could not be written (is the disk full?)");
        if (const QString why = FileUtils::moveWithoutReplacing(trash.file(*entry), absolute); !why.isEmpty())
            return {Outcome::failed, noEntry + QStringLiteral(", and it could not be put back (%1): it is at %2")
                                                   .arg(why, trash.file(*entry))};
        QFile::remove(trash.info(*entry));
        return {Outcome::failed, noEntry};
    }
    // GIO moved it to a trash this code does not know of; its entry is GIO's.
    return {Outcome::trashed, {}};
}
