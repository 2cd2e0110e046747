#pragma once

#include "platform/proc/ProcProcessCache.h"
#include "services/meetings/RunningApplicationsProvider.h"

#include <QHash>

// The processes in /proc, by process id, each identified through the identity
// table. The applications the table knows are watched closely, so their end
// shows at the next scan; the list is built again only when it changed, and
// a process is identified once.
class SystemRunningApplicationsProvider : public RunningApplicationsProvider {
public:
    SystemRunningApplicationsProvider();

    QList<RunningApplication> runningApplications() override;

private:
    struct Identified {
        QString executable;
        QString flatpakId;
        RunningApplication application;
    };

    ProcProcessCache m_processes;
    quint64 m_generation = 0;
    QList<RunningApplication> m_applications;
    QHash<qint64, Identified> m_identified; // by process id
};
