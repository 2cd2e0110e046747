// One start that takes a lock, for the lock tests, which start many at once.
//
//   lock_probe ours <lock> <wait ms>   this app's ProcessLock, waiting at most
//                                      <wait ms> for another start's takeover
//   lock_probe qt <lock>               QLockFile as older versions first try it
//                                      (any age, no waiting): Qt's own takeover
//   lock_probe race <lock> <gate>      ProcessLock, once per trial: each trial
//                                      starts when the gate file's lock is let go
//
// Each try prints "held <pid>", "inUse <pid of the holder>" or "unavailable",
// then waits for a line on standard input ("release"), lets the lock go and
// prints "released". The end of standard input ends the probe.
#include "app/LockHolder.h"
#include "app/ProcessLock.h"

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray told(ProcessLock::Outcome outcome, const ProcessLock& lock)
{
    switch (outcome) {
    case ProcessLock::Outcome::held:
        return "held " + QByteArray::number(QCoreApplication::applicationPid());
    case ProcessLock::Outcome::inUse:
        return "inUse " + QByteArray::number(lock.holder().pid());
    case ProcessLock::Outcome::unavailable:
        break;
    }
    return "unavailable";
}

// False at the end of standard input.
bool waitForRelease()
{
    char line[64];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

int takeOurs(const QString& path, int waitMs)
{
    ProcessLock::Rules rules;
    rules.waitForTakeover = std::chrono::milliseconds(waitMs);
    ProcessLock lock(path, LockFileCalls::system(), rules);
    say(told(lock.acquire(), lock));
    waitForRelease();
    lock.release();
    say("released");
    return 0;
}

int takeQt(const QString& path)
{
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        say("held " + QByteArray::number(QCoreApplication::applicationPid()));
    } else if (lock.error() == QLockFile::LockFailedError) {
        say("inUse " + QByteArray::number(LockHolder::read(path).pid()));
    } else {
        say("unavailable");
    }
    waitForRelease();
    lock.unlock();
    say("released");
    return 0;
}

int race(const QString& path, const QByteArray& gatePath)
{
    const int gate = ::open(gatePath.constData(), O_RDONLY | O_CLOEXEC);
    if (gate < 0)
        return 2;
    for (;;) {
        // All starts of a trial wait here and go at the same instant.
        if (::flock(gate, LOCK_SH) != 0 || ::flock(gate, LOCK_UN) != 0)
            return 2;
        ProcessLock lock(path);
        say(told(lock.acquire(), lock));
        const bool more = waitForRelease();
        lock.release();
        say("released");
        if (!more)
            return 0;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString way = arguments.value(1);
    const QString path = arguments.value(2);
    if (way == QLatin1String("ours"))
        return takeOurs(path, arguments.value(3).toInt());
    if (way == QLatin1String("qt"))
        return takeQt(path);
    if (way == QLatin1String("race"))
        return race(path, arguments.value(3).toLocal8Bit());
    std::fprintf(stderr, "usage: lock_probe ours|qt|race <lock> [<wait ms>|<gate>]\n");
    return 2;
}
