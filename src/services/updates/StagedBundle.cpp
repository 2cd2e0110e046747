/*
 * After unpacking, walks the staging folder on disk and judges every entry. Only regular files,
 * folders and links are allowed. Each link is resolved by LinkResolver, which reads the disk
 * through lstat and readlink. A link inside the bundle is rooted at the bundle, and any other link
 * at the staging folder. When every entry passes, the bundle's program file must be a regular,
 * owner-executable ELF. Its class, byte order and machine must match the running process.
 */
#include "services/updates/StagedBundle.h"

#include "services/updates/LinkResolver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace StagedBundle {

namespace {

bool lstatPath(const QString& path, struct stat& info)
{
    // lstat does not follow a link, so the entry itself is judged.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString readLink(const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    // readlink writes no terminating zero, so the buffer is cut to the returned length.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    if (length < 0)
        return {};
    target.truncate(length);
    return QFile::decodeName(target);
}

// The link at `root`/`linkPath` resolved through the links on disk.
LinkResolver::Resolution resolve(const QString& root, const QString& linkPath)
{
    return LinkResolver::resolve(linkPath.split(QLatin1Char('/'), Qt::SkipEmptyParts),
                                 [&root](const QStringList& steps) -> std::optional<QString> {
                                     // Each lookup runs lstat on the steps joined under `root`. A
                                     // missing entry or one that is not a link gives nothing, and
                                     // its step is taken by its text.
                                     const QString path = root + QLatin1Char('/') + steps.join(QLatin1Char('/'));
                                     struct stat info {};
                                     if (!lstatPath(path, info) || !S_ISLNK(info.st_mode))
                                         return std::nullopt;
                                     return readLink(path); // empty when unreadable: refused
                                 });
}

// The ELF machine of the running program: an update must match it.
int ownMachine()
{
    QFile self(QStringLiteral("/proc/self/exe"));
    Elf64_Ehdr header {};
    // If the header cannot be read, this returns -1. An e_machine field is unsigned 16-bit, so no
    // program then matches.
    if (!self.open(QIODevice::ReadOnly) || self.read(reinterpret_cast<char*>(&header), sizeof header) < 20)
        return -1;
    return header.e_machine;
}

bool isProgramForThisComputer(const QString& path)
{
    QFile file(path);
    Elf64_Ehdr header {};
    // The first 20 bytes hold e_ident, e_type and e_machine at the same offsets in 32- and 64-bit
    // ELF headers.
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(&header), 20) < 20)
        return false;
    // Read once per process, at the first call.
    static const int machine = ownMachine();
    // A 64-bit process needs ELFCLASS64 and the host's byte order. ET_DYN is accepted besides
    // ET_EXEC, as position-independent programs use it.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
        && header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)
        && header.e_ident[EI_DATA] == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB)
        && (header.e_type == ET_EXEC || header.e_type == ET_DYN) && header.e_machine == machine;
}

QString programProblem(const QString& bundle)
{
    const QString name = QFileInfo(bundle).fileName() + QStringLiteral("/bin/nimbrel");
    const QString program = bundle + QStringLiteral("/bin/nimbrel");
    struct stat info {};
    // With lstat, a link placed at the program's path fails the regular-file test.
    if (!lstatPath(program, info))
        return QStringLiteral("The update holds no %1.").arg(name);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("The update's %1 is not a regular file.").arg(name);
    // Only the owner's execute bit is tested.
    if ((info.st_mode & S_IXUSR) == 0)
        return QStringLiteral("The update's %1 is not executable.").arg(name);
    if (!isProgramForThisComputer(program))
        return QStringLiteral("The update's %1 is not a program for this computer.").arg(name);
    return {};
}

} // namespace

QString findProblem(const QString& stagingFolder, const QString& bundle)
{
    // With the canonical path, each listed path starts with `staging` and a slash, which the
    // relative path cuts off.
    const QString staging = QFileInfo(stagingFolder).canonicalFilePath();
    const QString bundleName = QFileInfo(bundle).fileName();
    // Without FollowSymlinks, links to folders are listed but not entered; Hidden and System
    // include dot-names and entries that are not files or folders.
    QDirIterator entries(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString relative = path.mid(staging.size() + 1);
        struct stat info {};
        if (!lstatPath(path, info))
            return QStringLiteral("The update archive holds an entry that cannot be read: %1").arg(relative);
        // Tested with lstat, so a link to a folder is not let through here.
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
            continue;
        if (!S_ISLNK(info.st_mode))
            return QStringLiteral("The update archive holds an entry that is not a file, folder or link: %1")
                .arg(relative);
        const bool inBundle = relative.startsWith(bundleName + QLatin1Char('/'));
        // A bundle named "B" resolves "B/lib/l" as "lib/l" under staging/B; every other link
        // resolves against the whole staging folder.
        const LinkResolver::Resolution resolution = inBundle
            ? resolve(staging + QLatin1Char('/') + bundleName, relative.mid(bundleName.size() + 1))
            : resolve(staging, relative);
        if (resolution == LinkResolver::Resolution::loop)
            return QStringLiteral("The update archive holds a link that never ends: %1").arg(relative);
        if (resolution == LinkResolver::Resolution::outside)
            return QStringLiteral("The update archive holds an entry outside its folder: %1").arg(relative);
    }
    // An empty result from the program check means the staged bundle passes.
    return programProblem(bundle);
}

} // namespace StagedBundle
