#include "services/meetings/SystemRunningApplicationsProvider.h"

#include "platform/proc/AppIdentityTable.h"

namespace {

AppIdentityTable::Hints hintsOf(const ProcProcess& process)
{
    AppIdentityTable::Hints hints;
    hints.appId = process.flatpakId;
    hints.executable = process.executable;
    return hints;
}

} // namespace

SystemRunningApplicationsProvider::SystemRunningApplicationsProvider()
    : m_processes(ProcProcessCache::Options{
          {}, [](const ProcProcess& process) { return AppIdentityTable::find(hintsOf(process)).has_value(); }})
{
}

QList<RunningApplication> SystemRunningApplicationsProvider::runningApplications()
{
    const QList<ProcProcess> processes = m_processes.processes();
    if (m_processes.generation() == m_generation)
        return m_applications;
    m_generation = m_processes.generation();

    QHash<qint64, Identified> identified;
    identified.reserve(processes.size());
    m_applications.clear();
    m_applications.reserve(processes.size());
    for (const ProcProcess& process : processes) {
        auto known = m_identified.constFind(process.pid);
        Identified entry = known != m_identified.cend() && known->executable == process.executable
                && known->flatpakId == process.flatpakId
            ? *known
            : Identified{process.executable, process.flatpakId,
                         RunningApplication{AppIdentityTable::resolve(hintsOf(process)).bundleID}};
        m_applications.append(entry.application);
        identified.insert(process.pid, std::move(entry));
    }
    m_identified = std::move(identified);
    return m_applications;
}
