#pragma once

#include "app/ProcessLock.h"

#include <QObject>
#include <QString>
#include <QThread>

class InstanceAnswerer;

// Keeps the app to one running instance per user: the first start holds a lock
// file and answers on a local socket in the user's runtime folder; a later
// start finds the lock taken, asks the running instance to show its window and
// exits. An instance that is quitting says so and holds the lock until its
// last write is done, answering until the lock is gone: a later start waits
// for it, then runs. A lock or socket left by an instance that died is taken
// over.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; the user's runtime folder when empty.
    explicit SingleInstanceGuard(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this process is now the one instance.
    bool claim();

    enum class Start {
        first,       // this process is the one instance now
        handedOver,  // the running instance was asked to show its window
        unreachable, // an instance runs but does not answer, and does not say it quits
    };
    // Claims the instance, or else asks the running one to come forward. While
    // that one says it quits, this start says on standard output that it
    // waits, and waits; one that gives no answer for `unansweredMs` is
    // unreachable.
    Start claimOrHandOver();

    // The app begins to quit: later starts are told so and wait.
    void stopAnswering();
    // The very end of the process: the next start may run.
    void release();

    QString socketPath() const;

    // How long a later start tries to reach an instance that does not say it quits.
    static constexpr int unansweredMs = 5000;

Q_SIGNALS:
    // Another start asked for the window.
    void showRequested();

private:
    enum class Answer {
        shown,    // the running instance took the request
        quitting, // the running instance quits: its end is waited for
        none,     // nobody listens, or no answer came in time
    };
    Answer askRunningInstance(int timeoutMs) const;
    void stopAnswerThread();

    QString m_folder;
    ProcessLock m_lock;
    QThread m_answerThread;
    InstanceAnswerer* m_answerer = nullptr;
    bool m_answering = false;
};
