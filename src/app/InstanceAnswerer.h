#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QLocalServer;
class QLocalSocket;
class QThread;

// Answers later starts on the instance's local socket from a thread of its
// own, so that an instance whose main thread is busy (loading the library,
// writing its last save at quit) still answers at once: "shown" while it runs,
// after which its window comes forward once the main thread is free, and
// "quitting" from the start of its quit on.
class InstanceAnswerer : public QObject {
    Q_OBJECT
public:
    InstanceAnswerer();

    // Before the answerer moves to its thread. Listens under `socketPath`,
    // which it never removes.
    bool listen(const QString& socketPath);
    QString errorString() const;

    // From any thread: later requests are told the instance quits.
    void setQuitting() { m_quitting = true; }
    // On the answerer's thread: stops listening, drops every connection, hands
    // the answerer back to `owner` and ends the thread.
    void close(QThread* owner);

    static inline const QByteArray request = "show\n";
    static inline const QByteArray shownReply = "shown\n";
    static inline const QByteArray quittingReply = "quitting\n";

Q_SIGNALS:
    // On the answerer's thread: a later start asked for the window.
    void showRequested();

private:
    void onNewConnection();
    void answer(QLocalSocket* socket);

    QLocalServer* m_server;
    QString m_error;
    std::atomic<bool> m_quitting = false;
};
