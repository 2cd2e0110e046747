#include "app/SingleInstanceGuard.h"

#include "app/InstanceAnswerer.h"
#include "common/ConsoleLine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>

namespace {

// How often a waiting start looks again.
constexpr int waitStepMs = 100;
// How long the answer thread may take to end.
constexpr int answerThreadEndMs = 5000;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? runtimeFolder() : folder)
    , m_lock(QDir(m_folder).filePath(QStringLiteral("nimbrel.lock")))
{
    m_answerThread.setObjectName(QStringLiteral("InstanceAnswerer"));
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("nimbrel.socket"));
}

bool SingleInstanceGuard::claim()
{
    if (m_lock.isHeld())
        return true;
    QDir().mkpath(m_folder);
    switch (m_lock.acquire()) {
    case ProcessLock::Outcome::inUse:
        return false;
    case ProcessLock::Outcome::unavailable:
        // No lock can be made at all (a read-only folder): run rather than refuse.
        ConsoleLine::print(QStringLiteral("[App] the single-instance lock cannot be made in ") + m_folder);
        return true;
    case ProcessLock::Outcome::held:
        break;
    }
    // A socket left here by a run that ended is replaced.
    m_answerer = new InstanceAnswerer;
    m_answering = true;
    if (!m_answerer->listen(socketPath()))
        ConsoleLine::print(QStringLiteral("[App] later starts cannot reach this one: ") + m_answerer->errorString());
    connect(m_answerer, &InstanceAnswerer::showRequested, this, [this] {
        if (m_answering)
            Q_EMIT showRequested();
    });
    m_answerer->moveToThread(&m_answerThread);
    m_answerThread.start();
    return true;
}

SingleInstanceGuard::Start SingleInstanceGuard::claimOrHandOver()
{
    bool waited = false;
    // An instance may hold the lock a moment before it listens, and lets go of
    // it a moment after it stops listening.
    QDeadlineTimer unanswered(unansweredMs);
    for (;;) {
        if (claim()) {
            if (waited)
                ConsoleLine::print(m_lock.tookOver()
                                       ? QStringLiteral("[App] The running Nimbrel ended before it had finished; "
                                                        "starting.")
                                       : QStringLiteral("[App] The running Nimbrel has finished; starting."));
            return Start::first;
        }
        switch (askRunningInstance(static_cast<int>(std::max<qint64>(unanswered.remainingTime(), 1)))) {
        case Answer::shown:
            return Start::handedOver;
        case Answer::quitting:
            if (!waited) {
                ConsoleLine::print(QStringLiteral("[App] Waiting for the running Nimbrel to finish saving..."));
                waited = true;
            }
            unanswered.setRemainingTime(unansweredMs);
            break;
        case Answer::none:
            if (unanswered.hasExpired())
                return Start::unreachable;
            break;
        }
        QThread::msleep(waitStepMs);
    }
}

SingleInstanceGuard::Answer SingleInstanceGuard::askRunningInstance(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&] { return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)); };
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(left()))
        return Answer::none;
    socket.write(InstanceAnswerer::request);
    if (!socket.waitForBytesWritten(left()))
        return Answer::none;
    for (;;) {
        if (socket.canReadLine()) {
            const QByteArray reply = socket.readLine();
            if (reply == InstanceAnswerer::shownReply)
                return Answer::shown;
            return reply == InstanceAnswerer::quittingReply ? Answer::quitting : Answer::none;
        }
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return Answer::none;
        socket.waitForReadyRead(left());
    }
}

void SingleInstanceGuard::stopAnswering()
{
    m_answering = false;
    if (m_answerer)
        m_answerer->setQuitting();
}

void SingleInstanceGuard::stopAnswerThread()
{
    if (!m_answerer)
        return;
    InstanceAnswerer* answerer = m_answerer;
    m_answerer = nullptr;
    QMetaObject::invokeMethod(answerer, [answerer, owner = thread()] { answerer->close(owner); }, Qt::QueuedConnection);
    if (m_answerThread.wait(QDeadlineTimer(answerThreadEndMs))) {
        delete answerer;
        return;
    }
    // It only answers on a socket; a thread left running would end the
    // process with an abort when the guard goes.
    ConsoleLine::print(QStringLiteral("[App] the thread that answers later starts did not end"));
    m_answerThread.terminate();
    m_answerThread.wait(QDeadlineTimer(answerThreadEndMs));
}

void SingleInstanceGuard::release()
{
    // The lock goes before the socket: as long as this instance holds it,
    // later starts are told that it quits and wait, however slow the end.
    // The socket's name stays: a later start may own it already, and the
    // next instance replaces it.
    stopAnswering();
    m_lock.release();
    stopAnswerThread();
}
