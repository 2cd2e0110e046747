#include "app/InstanceAnswerer.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

InstanceAnswerer::InstanceAnswerer()
    : m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &InstanceAnswerer::onNewConnection);
}

bool InstanceAnswerer::listen(const QString& socketPath)
{
    // Made in a private folder beside its name, for this user only, then
    // moved under the name, which replaces a socket left by a run that
    // ended. The server knows it by the private name only, so closing it
    // never removes the socket name, which a later instance may own by then.
    QTemporaryDir privateFolder(QFileInfo(socketPath).absolutePath() + QStringLiteral("/XXXXXX"));
    if (!privateFolder.isValid()) {
        m_error = privateFolder.errorString();
        return false;
    }
    const QString made = privateFolder.filePath(QStringLiteral("s"));
    if (!m_server->listen(made)) {
        m_error = m_server->errorString();
        return false;
    }
    const QByteArray madeName = QFile::encodeName(made);
    if (::chmod(madeName.constData(), S_IRWXU) != 0
        || ::rename(madeName.constData(), QFile::encodeName(socketPath).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_server->close();
        return false;
    }
    return true;
}

QString InstanceAnswerer::errorString() const
{
    return m_error;
}

void InstanceAnswerer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        answer(socket);
    }
}

void InstanceAnswerer::answer(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        if (socket->readLine() != request)
            continue;
        if (m_quitting) {
            socket->write(quittingReply);
        } else {
            Q_EMIT showRequested();
            socket->write(shownReply);
        }
        socket->flush();
    }
}

void InstanceAnswerer::close(QThread* owner)
{
    m_server->close();
    for (QLocalSocket* socket : m_server->findChildren<QLocalSocket*>())
        delete socket;
    moveToThread(owner);
    QThread::currentThread()->quit();
}
