/*
 * Serves canned HTTP responses from a worker thread: the constructor moves a context QObject onto
 * that thread and blocks until listen has opened a QTcpServer on a free localhost port. Each
 * accepted socket becomes a child of the context; serve buffers its bytes until a blank line ends
 * the headers, takes the path from the request line and answers once through responseFor and
 * answer. The mutex guards the response map and the request log, which the test thread and the
 * server thread both reach.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Any status not listed gets the reason phrase "Status".
    default: return "Status";
    }
}

void answer(QTcpSocket* socket, const LoopbackHttpServer::Response& response)
{
    // A silent response writes nothing and leaves the socket open, so the client waits for an
    // answer that never comes.
    if (response.silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonFor(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // With no Content-Length, the client can tell where the body ends only from the close.
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Every answer announces Connection: close and the server closes after the body, so each
    // connection carries one request.
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.trickleIntervalMs > 0) {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        const qsizetype chunk = std::max<qsizetype>(1, response.trickleChunkBytes);
        // The timer is a child of the socket and goes with it; the lambda holds its own copy of
        // the body and a shared count. For a 10-byte body in 4-byte chunks, it writes 4, 4 and 2
        // bytes on three ticks and closes the connection on the fourth.
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, chunk, body = response.body] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, chunk));
            *sent += chunk;
        });
        timer->start(response.trickleIntervalMs);
        return;
    }
    // sendOnly is clamped to the body's size; sendOnly 5 of a 100-byte body writes 5 bytes after a
    // header that announced 100.
    const qint64 bodyBytes = response.sendOnly < 0 ? response.body.size()
                                                   : std::min<qint64>(response.sendOnly, response.body.size());
    socket->write(response.body.constData(), bodyBytes);
    // A stall happens only when the body was cut short; the flush pushes the partial body out and
    // the socket stays open.
    if (bodyBytes < response.body.size() && response.stallAfterPartialBody) {
        socket->flush();
        return;
    }
    socket->disconnectFromHost(); // after everything written has gone out
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
    : m_thread(std::make_unique<QThread>())
    , m_context(std::make_unique<QObject>())
{
    m_thread->setObjectName(QStringLiteral("LoopbackHttpServer"));
    m_context->moveToThread(m_thread.get());
    m_thread->start();
    // The blocking call makes the constructor wait until listen has run on the server thread, so
    // m_port is set before port() or url() can be read; if listening fails it stays 0.
    QMetaObject::invokeMethod(m_context.get(), [this] { listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The listening socket and the connections are children of the context
    // and must go on the thread that owns them.
    QMetaObject::invokeMethod(m_context.get(), [this] { qDeleteAll(m_context->children()); },
                              Qt::BlockingQueuedConnection);
    // The thread stops only after its objects have been deleted on it.
    m_thread->quit();
    m_thread->wait();
}

void LoopbackHttpServer::listen()
{
    auto* server = new QTcpServer(m_context.get());
    // Port 0 lets the system pick a free port.
    if (!server->listen(QHostAddress::LocalHost, 0))
        return;
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, m_context.get(), [this, server] {
        // One signal may stand for several connections, so the loop takes every pending one.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            // Reparenting to the context lets the destructor delete open sockets on the server
            // thread.
            socket->setParent(m_context.get());
            serve(socket);
        }
    });
}

void LoopbackHttpServer::serve(QTcpSocket* socket)
{
    struct Connection {
        QByteArray request;
        bool answered = false;
    };
    // The request buffer and the answered flag live as long as the lambda that shares them, one
    // per connection.
    auto connection = std::make_shared<Connection>();
    // A socket frees itself once either side closes.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
        const QByteArray data = socket->readAll();
        // Data is still read after the answer so it does not pile up; any later request on the
        // same connection is ignored.
        if (connection->answered)
            return;
        connection->request += data;
        // Only the headers are awaited; a request body is never read.
        if (!connection->request.contains("\r\n\r\n"))
            return;
        connection->answered = true;
        const QList<QByteArray> requestLine =
            connection->request.left(connection->request.indexOf("\r\n")).split(' ');
        // "GET /a?x=1 HTTP/1.1" splits into three parts and the path is the second, "/a?x=1",
        // query included, so it matches only a response set for that exact string.
        const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
        answer(socket, responseFor(path));
    });
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response)
{
    std::lock_guard lock(m_mutex);
    m_responses.insert(path, response);
}

void LoopbackHttpServer::setBody(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    Response response;
    response.body = body;
    response.contentType = contentType;
    setResponse(path, response);
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    // Before listening succeeds, or if it failed, the port in the URL is 0.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QStringList LoopbackHttpServer::requestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

LoopbackHttpServer::Response LoopbackHttpServer::responseFor(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Every request is logged, including those answered with 404.
    m_requested.append(path);
    const auto found = m_responses.constFind(path);
    if (found != m_responses.cend())
        return *found;
    Response missing;
    missing.status = 404;
    missing.contentType = "text/html";
    missing.body = "<html><body>Not Found</body></html>";
    return missing;
}
