#pragma once

#include <QProcess>
#include <QStringList>

// A lock_probe process: one start taking a lock (or, with `race`, one per
// trial), which keeps what it took until told to let go.
class LockProbeProcess {
public:
    enum class Outcome { held, inUse, unavailable, none };

    // Our ProcessLock, waiting at most `waitMs` for another start's takeover.
    static QStringList ours(const QString& lock, int waitMs);
    // QLockFile's own takeover, as older versions try first.
    static QStringList qt(const QString& lock);
    // Our ProcessLock once per trial, each starting when `gate`'s lock is let go.
    static QStringList race(const QString& lock, const QString& gate);

    explicit LockProbeProcess(const QStringList& arguments,
                              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~LockProbeProcess();
    LockProbeProcess(const LockProbeProcess&) = delete;
    LockProbeProcess& operator=(const LockProbeProcess&) = delete;

    // What the try came to, waiting for it; `holderPid` is this process's id
    // when it holds, the holder it named when in use.
    Outcome outcome();
    // The same, or none when it has not come within `waitMs`.
    Outcome outcomeWithin(int waitMs);
    qint64 holderPid() const { return m_holderPid; }
    // Lets go of what it took and waits until it has.
    bool release();
    // Ends it (letting go first).
    void finish();
    qint64 pid() const { return m_process.processId(); }
    // Its standard error, for a failure's message.
    QByteArray errors();

private:
    QByteArray nextLine(int timeoutMs);

    QProcess m_process;
    qint64 m_holderPid = 0;
};
