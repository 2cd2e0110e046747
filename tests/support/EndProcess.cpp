/*
 * Stops a QProcess with SIGTERM, then SIGKILL after the grace period; a process not running is
 * left alone.
 */
#include "support/EndProcess.h"

#include <QProcess>

void endProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
