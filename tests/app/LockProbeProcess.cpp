/*
 * Starts a helper program with the given arguments and environment and talks to it by lines.
 * outcomeWithin reads one reply, taking its first word as held, inUse or unavailable and its
 * second as the holder's pid. release writes a release command and expects a released reply. Every
 * read goes through nextLine, which gives an empty line once the program has ended or the deadline
 * passes. The destructor runs finish, which closes the program's input and kills it if it has not
 * ended within ten seconds.
 */
#include "LockProbeProcess.h"

#include <QDeadlineTimer>

LockProbeProcess::LockProbeProcess(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(LOCK_PROBE), arguments);
}

LockProbeProcess::~LockProbeProcess()
{
    finish();
}

QStringList LockProbeProcess::ours(const QString& lock, int waitMs)
{
    return {QStringLiteral("ours"), lock, QString::number(waitMs)};
}

QStringList LockProbeProcess::qt(const QString& lock)
{
    return {QStringLiteral("qt"), lock};
}

QStringList LockProbeProcess::race(const QString& lock, const QString& gate)
{
    return {QStringLiteral("race"), lock, gate};
}

QByteArray LockProbeProcess::nextLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return {};
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1)));
    }
    return m_process.readLine().trimmed();
}

LockProbeProcess::Outcome LockProbeProcess::outcome()
{
    return outcomeWithin(30000);
}

LockProbeProcess::Outcome LockProbeProcess::outcomeWithin(int waitMs)
{
    // Each call overwrites holderPid; an empty or unknown line gives none, with holderPid 0
    // because a missing second word converts to 0.
    const QList<QByteArray> words = nextLine(waitMs).split(' ');
    m_holderPid = words.value(1).toLongLong();
    if (words.value(0) == "held")
        return Outcome::held;
    if (words.value(0) == "inUse")
        return Outcome::inUse;
    return words.value(0) == "unavailable" ? Outcome::unavailable : Outcome::none;
}

bool LockProbeProcess::release()
{
    m_process.write("release\n");
    return nextLine(30000) == "released";
}

void LockProbeProcess::finish()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray LockProbeProcess::errors()
{
    return m_process.readAllStandardError();
}
