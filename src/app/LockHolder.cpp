#include "app/LockHolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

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

LockHolder LockHolder::read(const QString& path, LockFileCalls& calls)
{
    const int fd = calls.openForReading(QFile::encodeName(path));
    if (fd < 0)
        return {};
    const LockHolder holder = readOpen(fd, calls);
    calls.close(fd);
    return holder;
}

LockHolder LockHolder::readOpen(int fd, LockFileCalls& calls)
{
    LockHolder holder;
    struct stat info {};
    if (calls.statOpen(fd, &info) != 0)
        return holder;
    // A lock file is a few lines; more than this is no lock of ours.
    constexpr qsizetype most = 64 * 1024;
    holder.m_contents.resize(most);
    qsizetype size = 0;
    while (size < most) {
        const ssize_t done = calls.read(fd, holder.m_contents.data() + size, size_t(most - size), off_t(size));
        if (done < 0)
            return {};
        if (done == 0)
            break;
        size += done;
    }
    holder.m_contents.truncate(size);
    holder.m_device = info.st_dev;
    holder.m_inode = info.st_ino;
    holder.m_written = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                      + info.st_mtim.tv_nsec / 1000000);
    holder.m_state = State::unnamed;

    const QList<QByteArray> lines = lockLines(holder.m_contents);
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (!isNumber || pid <= 0) {
        // Cut short by a full disk, or made by a writer that locks it before
        // writing its name (QLockFile), or that holds it without a name.
        pid_t locker = 0;
        if (calls.recordLockHolder(fd, &locker) == 1) {
            holder.m_state = State::alive;
            holder.m_pid = locker;
        }
        return holder;
    }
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

QByteArray LockHolder::contentsOfThisProcess()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QByteArray::number(pid) + '\n' + programName(pid).toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
        + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

bool LockHolder::sameFileAs(const LockHolder& other) const
{
    return m_state != State::noFile && other.m_state != State::noFile && m_device == other.m_device
        && m_inode == other.m_inode && m_contents == other.m_contents;
}

bool LockHolder::isNamedBy(const struct stat& info) const
{
    return m_state != State::noFile && m_device == info.st_dev && m_inode == info.st_ino;
}
