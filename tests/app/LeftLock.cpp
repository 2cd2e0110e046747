/*
 * Writes the lock files the takeover tests leave behind, and names each kind for messages and test
 * names. leave writes an empty file, or for deadProcess the lines lockOnThisComputer builds for
 * deadPid. It then sets the file's modification time an hour ahead for datedAhead and a minute
 * back for the other kinds.
 */
#include "LeftLock.h"

#include "support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>

namespace LeftLock {

const char* name(Kind kind)
{
    switch (kind) {
    case Kind::namesNobody:
        return "a lock that names nobody";
    case Kind::deadProcess:
        return "a lock of a dead process";
    case Kind::datedAhead:
        return "a lock dated in the future";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

const char* word(Kind kind)
{
    switch (kind) {
    case Kind::namesNobody:
        return "NamesNobody";
    case Kind::deadProcess:
        return "DeadProcess";
    case Kind::datedAhead:
        return "DatedAhead";
    }
    return "Unknown";
}

QByteArray lockOnThisComputer(const QByteArray& pid, const QByteArray& program)
{
    // One line each, each ended by a newline: pid, program, host name, machine id and boot id.
    return pid + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId()
        + '\n' + QSysInfo::bootUniqueId() + '\n';
}

void leave(const QString& path, Kind kind)
{
    const QDateTime now = QDateTime::currentDateTime();
    TestFiles::writeFile(path, kind == Kind::deadProcess ? lockOnThisComputer(deadPid) : QByteArray());
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(kind == Kind::datedAhead ? now.addSecs(3600) : now.addSecs(-60),
                         QFileDevice::FileModificationTime);
}

} // namespace LeftLock
