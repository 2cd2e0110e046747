// Idle-window benchmark: starts the real application on a generated library
// with meeting detection on, leaves its window alone and prints, first on the
// machine as it is and then with thousands of extra sleeping processes (a
// developer's desktop with a few browsers has 1,000 to 3,000), the share of
// one core the whole process uses and the longest stretch of work its GUI
// thread does at once, timed by X pings (see WindowPing). The last line is that
// stretch with the extra processes.
//
//   idle_window_bench [seconds per phase (30)] [extra processes (4000)] [recordings (1000)] [peer]
//
// With "peer" it measures a bare Qt window instead (bare_window), which does
// no work: the figures the toolkit and the machine give by themselves.
//
// It needs a display with a window manager, a session bus and a sound server:
// `scripts/test --run build/bench/idle_window_bench`.
#include "AppStartupWindowWatch.h"
#include "GeneratedHome.h"
#include "HomeFolders.h"
#include "BenchArguments.h"
#include "ProcessCpu.h"
#include "SleepingProcesses.h"
#include "WindowPing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int kMapTimeoutMs = 60000;
// Start-up work (the index, the waveforms of the first rows) ends well before.
constexpr int kSettleAfterStartMs = 15000;
// The first check after the processes appear reads each of them once.
constexpr int kSettleAfterProcessesMs = 10000;
constexpr double kWorkTargetMs = 5;
constexpr double kIdleTargetPercent = 0.3;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int processCount()
{
    return int(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size());
}

// The X server of DISPLAY, so its waits for a CPU can be left out of a ping.
qint64 xServerPid()
{
    const QString display =
        qEnvironmentVariable("DISPLAY").section(QLatin1Char(':'), 1, 1).section(QLatin1Char('.'), 0, 0);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        const QByteArray program = arguments.value(0).mid(arguments.value(0).lastIndexOf('/') + 1);
        if ((program == "Xvfb" || program == "Xorg" || program == "X") && arguments.contains(":" + display.toLatin1()))
            return entry.toLongLong();
    }
    return 0;
}

// CPU time so far of each of a process's threads, in nanoseconds, by name.
QMap<QString, qint64> threadCpu(qint64 pid)
{
    QMap<QString, qint64> times;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        QFile schedstat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        times[name] += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return times;
}

// The threads that used most of the time between two readings, busiest first.
QString busiestThreads(const QMap<QString, qint64>& before, const QMap<QString, qint64>& after)
{
    QList<QPair<qint64, QString>> used;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        used.append({it.value() - before.value(it.key()), it.key()});
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList parts;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, used.size()); ++i)
        parts.append(QStringLiteral("%1 %2 ms").arg(used[i].second).arg(double(used[i].first) / 1e6, 0, 'f', 1));
    return parts.join(QStringLiteral(", "));
}

class Bench {
public:
    explicit Bench(QString program)
        : m_program(std::move(program))
    {
    }
    int run(int seconds, int extraProcesses, int recordings);

private:
    bool start(const HomeFolders& folders);
    void stop();
    // The whole process's share of one core over `seconds`; the busiest threads meanwhile.
    double idleCpu(int seconds, QString& busiest) const;
    bool phase(const char* name, int seconds);

    QString m_program;
    QProcess m_app;
    qint64 m_pid = 0;
    qint64 m_server = 0;
    WindowPing m_ping;
    double m_lastWorkMs = -1;
};

bool Bench::start(const HomeFolders& folders)
{
    m_app.setProcessEnvironment(generatedHomeEnvironment(folders));
    m_app.setStandardOutputFile(folders.home + QStringLiteral("/app.log"));
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    AppStartupWindowWatch watch;
    if (!watch.isConnected() || !m_ping.isConnected()) {
        std::printf("no X display answers\n");
        return false;
    }
    m_app.start(m_program, {});
    if (!m_app.waitForStarted(10000)) {
        std::printf("cannot start %s\n", qPrintable(m_program));
        return false;
    }
    m_pid = m_app.processId();
    if (!watch.waitForMappedWindow(m_pid, kMapTimeoutMs) || !m_ping.findWindow(m_pid)) {
        std::printf("the main window was never mapped\n");
        return false;
    }
    return true;
}

void Bench::stop()
{
    m_app.terminate();
    if (!m_app.waitForFinished(15000)) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

double Bench::idleCpu(int seconds, QString& busiest) const
{
    const QMap<QString, qint64> threadsBefore = threadCpu(m_pid);
    const double before = processCpuSeconds(m_pid);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(quint64(seconds) * 1000);
    const double after = processCpuSeconds(m_pid);
    busiest = busiestThreads(threadsBefore, threadCpu(m_pid));
    if (before < 0 || after < 0)
        return -1;
    return 100 * (after - before) / (double(clock.elapsed()) / 1000);
}

bool Bench::phase(const char* name, int seconds)
{
    QString busiest;
    const double cpu = idleCpu(seconds, busiest);
    if (cpu < 0 || m_app.state() != QProcess::Running) {
        std::printf("the application ended\n");
        return false;
    }
    std::printf("%s, %d processes on the machine, load %s:\n", name, processCount(), qPrintable(loadAverage()));
    std::printf("  idle CPU over %d s: %.2f %% of one core (target at most %.1f); busiest threads: %s\n", seconds, cpu,
                kIdleTargetPercent, qPrintable(busiest));
    std::fflush(stdout);
    const WindowPing::Figures pings = m_ping.run(seconds, m_server, kWorkTargetMs);
    std::printf("  %d pings over %d s (%d unanswered), median round trip %.2f ms; longest stall less the time "
                "off the CPU %.2f ms\n",
                pings.pings, seconds, pings.unanswered, pings.medianRoundTripMs, pings.longestStallMs);
    std::printf("  longest stretch of the GUI thread's own work: %.2f ms (target at most %.0f)\n", pings.longestWorkMs,
                kWorkTargetMs);
    if (!pings.longWork.isEmpty()) {
        std::printf("  longer than %.0f ms at:", kWorkTargetMs);
        for (const auto& [at, ms] : pings.longWork)
            std::printf(" %.1f s (%.1f ms)", at, ms);
        std::printf("\n");
    }
    std::fflush(stdout);
    m_lastWorkMs = pings.longestWorkMs;
    return pings.pings > 0;
}

int Bench::run(int seconds, int extraProcesses, int recordings)
{
    for (const char* variable : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"}) {
        if (qEnvironmentVariableIsEmpty(variable)) {
            std::printf("%s is not set: run it under the test services, "
                        "e.g. scripts/test --run build/bench/idle_window_bench\n",
                        variable);
            return 2;
        }
    }
    QTemporaryDir dir;
    const HomeFolders folders{dir.filePath(QStringLiteral("home"))};
    if (!writeGeneratedHome(folders, recordings, 150))
        return 1;
    m_server = xServerPid();
    if (!start(folders)) {
        stop();
        return 1;
    }
    QThread::msleep(kSettleAfterStartMs);
    bool ok = phase("as the machine is", seconds);
    if (ok) {
        SleepingProcesses sleepers(extraProcesses);
        std::printf("%d extra sleeping processes started\n", sleepers.count());
        QThread::msleep(kSettleAfterProcessesMs);
        ok = sleepers.count() == extraProcesses && phase("with the extra processes", seconds);
    }
    stop();
    if (!ok)
        return 1;
    std::printf("longest stretch of GUI-thread work with %d extra processes: %.2f ms\n", extraProcesses, m_lastWorkMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool peer = arguments.value(4) == QStringLiteral("peer");
    return Bench(QString::fromUtf8(peer ? BARE_WINDOW_EXECUTABLE : NIMBREL_EXECUTABLE))
        .run(argumentOr(arguments, 1, 30), argumentOr(arguments, 2, 4000), argumentOr(arguments, 3, 1000));
}
