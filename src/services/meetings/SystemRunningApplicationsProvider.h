#pragma once

#include "platform/proc/ProcProcessCache.h"
#include "services/meetings/RunningApplicationsProvider.h"

#include <QHash>
#include <QString>

#include <utility>

// The processes in /proc, by process id, each identified through the identity
// table. The applications the table knows are watched closely, so their end
// shows at the next scan; the list is built again only when it changed, and
// each program is identified once.
class SystemRunningApplicationsProvider : public RunningApplicationsProvider {
public:
    SystemRunningApplicationsProvider();

    QList<RunningApplication> runningApplications() override;

private:
    ProcProcessCache m_processes;
    quint64 m_generation = 0;
    QList<RunningApplication> m_applications;
    QHash<std::pair<QString, QString>, QString> m_bundleIDs; // by executable and Flatpak id
};
