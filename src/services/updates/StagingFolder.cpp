#include "services/updates/StagingFolder.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StagingFolder {

namespace {

const QByteArray kStagingPrefix = "Staging";
const QByteArray kArchivePrefix = "Nimbrel_Update_";

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

enum class Scan { empty, removedSome, foundFolder, failed };

// One pass over the folder open at `fd`: removes what is not a folder and
// stops at the first folder, whose name goes to `folder`.
Scan scanOnce(int fd, QByteArray& folder)
{
    const int copy = ::dup(fd);
    if (copy < 0)
        return Scan::failed;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return Scan::failed;
    }
    Scan result = Scan::empty;
    while (dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            result = Scan::failed;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            folder = QByteArray(name);
            result = Scan::foundFolder;
            break;
        }
        if (::unlinkat(fd, name, 0) != 0 && errno != ENOENT) {
            result = Scan::failed;
            break;
        }
        result = Scan::removedSome;
    }
    ::closedir(listing);
    return result;
}

// Descends folder by folder with descriptors relative to each other, so no
// path grows longer than one name: a tree of any depth is removed with one
// descriptor open at a time besides the starting one.
bool removeFolderAt(int parent, const QByteArray& name)
{
    ::fchmodat(parent, name.constData(), S_IRWXU, 0);
    Descriptor current(::openat(parent, name.constData(), kDirectoryFlags));
    if (current.get() < 0)
        return false;
    QByteArrayList below; // names from `name` down to the current folder
    // Every pass removes an entry, enters a folder or leaves an emptied one,
    // so the walk ends; the cap guards against a tree that grows meanwhile.
    for (qint64 passes = 0; passes < (qint64(1) << 32); ++passes) {
        QByteArray folder;
        const Scan scan = scanOnce(current.get(), folder);
        if (scan == Scan::failed)
            return false;
        if (scan == Scan::removedSome)
            continue; // look once more: a listing may skip entries while they go
        if (scan == Scan::foundFolder) {
            ::fchmodat(current.get(), folder.constData(), S_IRWXU, 0);
            const int inner = ::openat(current.get(), folder.constData(), kDirectoryFlags);
            if (inner < 0)
                return false;
            current.reset(inner);
            below << folder;
            continue;
        }
        if (below.isEmpty()) {
            current.reset();
            return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
        }
        const int up = ::openat(current.get(), "..", kDirectoryFlags);
        if (up < 0)
            return false;
        current.reset(up);
        if (::unlinkat(current.get(), below.takeLast().constData(), AT_REMOVEDIR) != 0)
            return false;
    }
    return false;
}

bool removeEntryAt(int parent, const QByteArray& name)
{
    struct stat info {};
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
    return removeFolderAt(parent, name);
}

} // namespace

QString create(const QString& updatesFolder, QString* error)
{
    QDir().mkpath(updatesFolder);
    QByteArray pattern = QFile::encodeName(QDir(updatesFolder).filePath(QStringLiteral("Staging-XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = QStringLiteral("The staging folder cannot be created: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    return QFile::decodeName(pattern);
}

bool removeTree(const QString& path)
{
    const QByteArray full = QFile::encodeName(QDir::cleanPath(path));
    const qsizetype slash = full.lastIndexOf('/');
    if (full.isEmpty() || full == "/" || slash < 0)
        return false;
    const QByteArray name = full.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const Descriptor parent(::open(slash == 0 ? "/" : full.left(slash).constData(), kDirectoryFlags));
    if (parent.get() < 0)
        return errno == ENOENT;
    return removeEntryAt(parent.get(), name);
}

void sweep(const QString& updatesFolder, const QString& keep)
{
    const Descriptor folder(::open(QFile::encodeName(updatesFolder).constData(), kDirectoryFlags));
    if (folder.get() < 0)
        return;
    const QByteArray kept = keep.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(keep).fileName());
    QByteArrayList names;
    if (DIR* listing = ::fdopendir(::dup(folder.get()))) {
        while (dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != kept && (name.startsWith(kStagingPrefix) || name.startsWith(kArchivePrefix)))
                names << name;
        }
        ::closedir(listing);
    }
    for (const QByteArray& name : std::as_const(names))
        removeEntryAt(folder.get(), name);
}

} // namespace StagingFolder
