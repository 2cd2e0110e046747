#include "app/SingleInstanceGuard.h"

#include "common/ConsoleLine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray showMessage = "show\n";
const QByteArray shownMessage = "shown\n";
// How often a waiting start looks whether the running instance has ended.
constexpr int waitStepMs = 100;
// How long a request may wait for its answer.
constexpr int answerTimeoutMs = 5000;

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
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    m_server.close();
}

QString SingleInstanceGuard::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("nimbrel.socket"));
}

bool SingleInstanceGuard::claim()
{
    QDir().mkpath(m_folder);
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError) {
            // No lock can be made at all (a read-only folder): run rather than refuse.
            ConsoleLine::print(QStringLiteral("[App] the single-instance lock cannot be made in ") + m_folder);
            return true;
        }
        return false;
    }
    // The lock is ours, so a socket file left here belongs to a run that died.
    QLocalServer::removeServer(socketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_answering = true;
    if (!m_server.listen(socketPath())) {
        ConsoleLine::print(QStringLiteral("[App] later starts cannot reach this one: ") + m_server.errorString());
    }
    return true;
}

SingleInstanceGuard::Start SingleInstanceGuard::claimOrHandOver()
{
    bool waited = false;
    for (;;) {
        if (claim()) {
            if (waited)
                ConsoleLine::print(QStringLiteral("[App] The running Nimbrel has finished; starting."));
            return Start::first;
        }
        // A busy instance shows its window once it can: the request waits in
        // its socket. An older version never answers at all.
        if (askRunningInstance(answerTimeoutMs) != Answer::none)
            return Start::handedOver;
        if (!waited) {
            ConsoleLine::print(QStringLiteral("[App] Waiting for the running Nimbrel to finish saving..."));
            waited = true;
        }
        QThread::msleep(waitStepMs);
    }
}

SingleInstanceGuard::Answer SingleInstanceGuard::askRunningInstance(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(waitStepMs * 10))
        return Answer::none;
    socket.write(showMessage);
    if (!socket.waitForBytesWritten(timeoutMs))
        return Answer::none;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (socket.canReadLine())
            return socket.readLine() == shownMessage ? Answer::shown : Answer::none;
        if (socket.state() != QLocalSocket::ConnectedState)
            return Answer::none; // dropped unanswered: the instance began to quit
        if (deadline.hasExpired())
            return Answer::noReply;
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (m_answering && socket->canReadLine()) {
                if (socket->readLine() == showMessage) {
                    Q_EMIT showRequested();
                    socket->write(shownMessage);
                    socket->flush();
                }
            }
        });
    }
}

void SingleInstanceGuard::stopAnswering()
{
    if (!m_answering)
        return;
    m_answering = false;
    // New requests find nobody; those taken but not answered yet are dropped,
    // so their starts wait too.
    m_server.close();
    for (QLocalSocket* socket : m_server.findChildren<QLocalSocket*>())
        socket->abort();
}

void SingleInstanceGuard::release()
{
    stopAnswering();
    if (m_lock.isLocked())
        m_lock.unlock();
}
