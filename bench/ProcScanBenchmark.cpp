// The scan of the running processes that each meeting check makes, with
// thousands of extra sleeping processes on the machine: the CPU time of one
// scan when every scan is a full pass over /proc (listing and every program
// link), and when scans look only at what changed since the last one, as the
// app's scans do. Scans come 2.5 s apart, as the checks do, so the ids other
// programs take meanwhile count too. The last line is the app's own scan.
//
//   proc_scan_bench [extra processes (4000)] [scans (10)]
#include "SleepingProcesses.h"

#include "services/meetings/SystemRunningApplicationsProvider.h"
#include "platform/proc/ProcProcessCache.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

// The median CPU time of one scan, after a first one that reads every process.
double medianScanMs(const std::function<void()>& scan, int scans)
{
    scan();
    std::vector<double> times;
    for (int i = 0; i < scans; ++i) {
        QThread::msleep(2500);
        const double before = threadCpuMs();
        scan();
        times.push_back(threadCpuMs() - before);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int extra = std::max(0, application.arguments().value(1, QStringLiteral("4000")).toInt());
    const int scans = std::max(1, application.arguments().value(2, QStringLiteral("10")).toInt());
    SleepingProcesses sleepers(extra);
    std::printf("%d extra sleeping processes, load %s\n", sleepers.count(), qPrintable(loadAverage()));

    ProcProcessCache::Options everyScanFull;
    everyScanFull.fullScanEvery = 1;
    ProcProcessCache full(everyScanFull);
    std::printf("every scan a full pass: %.2f ms of CPU per scan\n", medianScanMs([&] { full.processes(); }, scans));

    SystemRunningApplicationsProvider provider;
    std::printf("the app's scan of the running applications: %.2f ms of CPU per scan (load %s)\n",
                medianScanMs([&] { provider.runningApplications(); }, scans), qPrintable(loadAverage()));
    return 0;
}
