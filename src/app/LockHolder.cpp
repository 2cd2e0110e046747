#include "app/LockHolder.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lines as QLockFile reads them: each up to its line feed, whose last
// character is dropped (the line feed, or the last character of a last line
// without one); carriage returns are dropped as a text-mode read does.
QList<QByteArray> lockLines(QByteArray contents)
{
    contents.replace('\r', QByteArray());
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < contents.size()) {
        const qsizetype end = contents.indexOf('\n', start);
        const qsizetype next = end < 0 ? contents.size() : end + 1;
        QByteArray line = contents.mid(start, next - start);
        line.chop(1);
        lines.append(line);
        start = next;
    }
    return lines;
}

// The name of the program a process runs; "/ERROR/" when it cannot be read
// (gone, or another user's), empty without /proc.
QString programName(qint64 pid)
{
    if (::access("/proc/version", F_OK) != 0)
        return {};
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0)
        return QStringLiteral("/ERROR/");
    QByteArray path(target, length);
    const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(QFile::decodeName(path)).fileName();
}

bool processRuns(qint64 pid, const QString& program)
{
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
        return false;
    const QString name = programName(pid);
    if (name.isEmpty())
        return true;
    // Another program with the id that was given again.
    QFileInfo given(program);
    if (given.isSymLink())
        given.setFile(given.symLinkTarget());
    return name == given.fileName();
}

} // namespace

LockHolder LockHolder::read(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const LockHolder holder = readOpen(fd);
    ::close(fd);
    return holder;
}

LockHolder LockHolder::readOpen(int fd)
{
    LockHolder holder;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return holder;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return holder;
    file.seek(0);
    holder.m_contents = file.read(64 * 1024);
    holder.m_device = info.st_dev;
    holder.m_inode = info.st_ino;
    holder.m_written = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                      + info.st_mtim.tv_nsec / 1000000);
    holder.m_state = State::unnamed;

    const QList<QByteArray> lines = lockLines(holder.m_contents);
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (!isNumber || pid <= 0)
        return holder;
    holder.m_pid = pid;
    const QString program = QString::fromUtf8(lines.value(1));
    holder.m_host = QString::fromUtf8(lines.value(2));
    const QByteArray hostId = lines.value(3);
    const QByteArray bootId = lines.value(4);

    bool sameHost = holder.m_host.isEmpty() || holder.m_host == QSysInfo::machineHostName();
    if (!hostId.isEmpty()) {
        const QByteArray ourHostId = QSysInfo::machineUniqueId();
        if (!ourHostId.isEmpty())
            sameHost = ourHostId == hostId;
    }
    if (!sameHost)
        holder.m_state = State::elsewhere;
    else if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId())
        holder.m_state = State::gone; // written before the computer last started
    else
        holder.m_state = processRuns(pid, program) ? State::alive : State::gone;
    return holder;
}

bool LockHolder::sameFileAs(const LockHolder& other) const
{
    return m_state != State::noFile && other.m_state != State::noFile && m_device == other.m_device
        && m_inode == other.m_inode && m_contents == other.m_contents;
}
