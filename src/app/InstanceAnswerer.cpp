#include "app/InstanceAnswerer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

InstanceAnswerer::InstanceAnswerer()
    : m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &InstanceAnswerer::onNewConnection);
}

bool InstanceAnswerer::listen(const QString& socketPath)
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(socketPath);
}

QString InstanceAnswerer::errorString() const
{
    return m_server->errorString();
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
