/*
 * Lists running applications by bundle identifier from a cached process table, whose filter marks
 * the processes the identity table can find. The list is rebuilt only when the cache's generation
 * changes. Each pair of executable and Flatpak id is resolved once and remembered.
 */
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
    // With an unchanged generation, the list from the last rebuild is returned as it stands.
    if (m_processes.generation() == m_generation)
        return m_applications;
    m_generation = m_processes.generation();

    m_applications.clear();
    m_applications.reserve(processes.size());
    for (const ProcProcess& process : processes) {
        const std::pair<QString, QString> program{process.executable, process.flatpakId};
        // m_bundleIDs only grows, so a program seen once keeps its resolved id for the provider's
        // lifetime.
        auto known = m_bundleIDs.constFind(program);
        if (known == m_bundleIDs.cend())
            known = m_bundleIDs.insert(program, AppIdentityTable::resolve(hintsOf(process)).bundleID);
        m_applications.append(RunningApplication{*known});
    }
    return m_applications;
}
