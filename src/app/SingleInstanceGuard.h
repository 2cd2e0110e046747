#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// Keeps the app to one running instance per user: the first start holds a lock
// file and listens on a local socket in the user's runtime folder; a later
// start finds the lock taken, asks the running instance to show its window and
// exits. An instance that is quitting no longer answers and holds the lock
// until its last write is done: a later start waits for it, then runs. A lock
// or socket left by an instance that died is taken over.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; the user's runtime folder when empty.
    explicit SingleInstanceGuard(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this process is now the one instance.
    bool claim();

    enum class Start {
        first,      // this process is the one instance now
        handedOver, // the running instance was asked to show its window
    };
    // Claims the instance, or else asks the running one to come forward. One
    // that does not answer is quitting (or a moment from listening): this
    // start says on standard output that it waits, and waits as long as that
    // instance runs.
    Start claimOrHandOver();

    // The app begins to quit: later starts get no answer and wait.
    void stopAnswering();
    // The very end of the process: the next start may run.
    void release();

    QString socketPath() const;

Q_SIGNALS:
    // Another start asked for the window.
    void showRequested();

private:
    enum class Answer {
        shown,   // the running instance took the request
        none,    // nobody listens, or the instance dropped the request: it quits
        noReply, // the request was delivered; no word came back in time
    };
    Answer askRunningInstance(int timeoutMs);
    void onNewConnection();

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
    bool m_answering = false;
};
