#include "support/MountedFolder.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Empty when the program ran and succeeded, else what it said.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return program + QStringLiteral(" did not run: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    return {};
}

// Writes `size` bytes to a new file; false at the first failed write.
bool writeNew(const QString& path, qsizetype size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(qMin<qsizetype>(size, 64 * 1024), 'x');
    bool written = true;
    for (qsizetype left = size; left > 0 && written; left -= block.size())
        written = ::write(fd, block.constData(), size_t(qMin(left, block.size()))) > 0;
    // On a full disk the last blocks may fail only here.
    written = ::fsync(fd) == 0 && written;
    return ::close(fd) == 0 && written;
}

} // namespace

MountedFolder::MountedFolder(Kind kind, int kilobytes)
{
    if (!m_mountPoint.isValid() || !m_imageFolder.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray target = QFile::encodeName(m_mountPoint.path());
    if (kind == Kind::tmpfs) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + 'k';
        if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            m_problem = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // One-kilobyte blocks, none kept back for root, no journal: a disk of a
    // few hundred kilobytes that fills to the last block.
    const QString image = m_imageFolder.filePath(QStringLiteral("disk.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024)) {
        m_problem = QStringLiteral("cannot make the disk image");
        return;
    }
    file.close();
    m_problem = run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                                                  QStringLiteral("0"), QStringLiteral("-b"), QStringLiteral("1024"),
                                                  QStringLiteral("-O"), QStringLiteral("^has_journal"), image});
    if (m_problem.isEmpty())
        m_problem = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint.path()});
}

MountedFolder::~MountedFolder()
{
    // The loop device of an image goes with its last user.
    if (isMounted())
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

bool MountedFolder::fill()
{
    writeNew(filePath(QStringLiteral(".fill")), qsizetype(1) << 30);
    // Then one block at a time, until none is left.
    for (int n = 0; n < 100000 && writeNew(filePath(QStringLiteral(".fill-%1").arg(n)), 1); ++n) {
    }
    struct statvfs space {};
    return ::statvfs(QFile::encodeName(path()).constData(), &space) == 0 && space.f_bavail == 0;
}
