/*
 * Tracks whether the default recording source is running and which recording streams exist, using
 * asynchronous queries through the shared PulseContext. A connection runs refreshAll. Server and
 * source events ask for the server info, which then queries the default source. Source-output
 * events re-read the stream list, and a disconnection clears it all. Each kind of query has its
 * own generation counter, so only its newest answer is applied.
 */
#include "platform/pulse/PulseCaptureMonitor.h"

#include <QCoreApplication>
#include <QFutureWatcher>

#include <optional>

// The process id is kept as text because it is compared with each stream's processId. If the
// context is already connected, its connected signal may have gone out before this object existed,
// so refreshAll also runs here.
PulseCaptureMonitor::PulseCaptureMonitor(PulseContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ownProcessId(QString::number(QCoreApplication::applicationPid()))
{
    connect(&m_context, &PulseContext::connected, this, &PulseCaptureMonitor::refreshAll);
    connect(&m_context, &PulseContext::disconnected, this, &PulseCaptureMonitor::onDisconnected);
    connect(&m_context, &PulseContext::serverEvent, this, &PulseCaptureMonitor::onServerEvent);
    if (m_context.isConnected())
        refreshAll();
}

// A stream with no client is held by a module and is left out here. A corked stream is paused and
// is left out too.
QList<PulseSourceOutputInfo> PulseCaptureMonitor::otherCaptureStreams() const
{
    QList<PulseSourceOutputInfo> streams;
    for (const PulseSourceOutputInfo& output : m_outputs) {
        if (output.clientIndex != PA_INVALID_INDEX && !output.isCorked && !isOwn(output))
            streams.append(output);
    }
    return streams;
}

// With excludingOwnStreams set, a running source also needs an uncorked stream of someone else on
// it. A running source whose only stream is this process's gives false.
bool PulseCaptureMonitor::isDefaultSourceRunning(bool excludingOwnStreams) const
{
    if (m_defaultSourceState != PulseDeviceState::Running)
        return false;
    if (!excludingOwnStreams)
        return true;
    // Streams a module holds count: they keep the source running too.
    for (const PulseSourceOutputInfo& output : m_outputs) {
        if (output.sourceIndex == m_defaultSourceIndex && !output.isCorked && !isOwn(output))
            return true;
    }
    return false;
}

// Matching on the process id as well catches this process's streams that carry a client index
// other than this connection's.
bool PulseCaptureMonitor::isOwn(const PulseSourceOutputInfo& output) const
{
    return (output.clientIndex != PA_INVALID_INDEX && output.clientIndex == m_ownClientIndex)
        || output.processId == m_ownProcessId;
}

void PulseCaptureMonitor::refreshAll()
{
    // This is read first, since the client index differs with each connection.
    m_ownClientIndex = m_context.ownClientIndex();
    refreshServer();
    refreshOutputs();
}

void PulseCaptureMonitor::refreshServer()
{
    whenAnswered<PulseServerInfo>(m_context.serverInfo(), m_serverGeneration, [this](const PulseServerInfo& server) {
        // A new default name drops the stored index, so no stream matches it until the source
        // query answers. The source is queried even when the name is unchanged, because its state
        // may have changed.
        if (server.defaultSourceName != m_defaultSourceName) {
            m_defaultSourceName = server.defaultSourceName;
            m_defaultSourceIndex = PA_INVALID_INDEX;
        }
        refreshDefaultSource();
    });
}

void PulseCaptureMonitor::refreshDefaultSource()
{
    if (m_defaultSourceName.isEmpty())
        return; // the server's answer has not come yet, or it has no source
    whenAnswered<std::optional<PulseSourceInfo>>(
        m_context.source(m_defaultSourceName), m_sourceGeneration, [this](const std::optional<PulseSourceInfo>& source) {
            const bool wasRunning = isDefaultSourceRunning(false);
            // A source that no longer exists reads as not running.
            m_defaultSourceIndex = source ? source->index : PA_INVALID_INDEX;
            m_defaultSourceState = source ? source->state : PulseDeviceState::Unknown;
            if (isDefaultSourceRunning(false) != wasRunning)
                Q_EMIT defaultSourceRunningChanged();
        });
}

void PulseCaptureMonitor::refreshOutputs()
{
    whenAnswered<QList<PulseSourceOutputInfo>>(m_context.sourceOutputs(), m_outputsGeneration,
                                              [this](const QList<PulseSourceOutputInfo>& outputs) { m_outputs = outputs; });
}

void PulseCaptureMonitor::onServerEvent(PulseContext::Facility facility, PulseContext::Change, quint32)
{
    switch (facility) {
    case PulseContext::Facility::Server: // the default source may have changed
        refreshServer();
        break;
    case PulseContext::Facility::Source:
        // Any source's change also asks for the default again: PipeWire's
        // service may tell a long-lived connection of a new default late or
        // not at all, and a source changing state often comes with it.
        refreshServer();
        break;
    case PulseContext::Facility::SourceOutput:
        refreshOutputs();
        break;
    default:
        break;
    }
}

void PulseCaptureMonitor::onDisconnected()
{
    const bool wasRunning = isDefaultSourceRunning(false);
    // Raising every generation drops any answer still coming from the lost connection. The signal
    // fires only if the source was running, since Unknown reads as not running.
    ++m_serverGeneration;
    ++m_sourceGeneration;
    ++m_outputsGeneration;
    m_ownClientIndex = PA_INVALID_INDEX;
    m_defaultSourceIndex = PA_INVALID_INDEX;
    m_defaultSourceState = PulseDeviceState::Unknown;
    m_outputs.clear();
    if (wasRunning)
        Q_EMIT defaultSourceRunningChanged();
}

template <typename T>
void PulseCaptureMonitor::whenAnswered(QFuture<T> future, int& generation, std::function<void(const T&)> apply)
{
    // Each call takes a new number, and an answer applies only if no later call of its kind came
    // first. For example, with calls 5 and 6, the answer to 5 is dropped even if it arrives last.
    // The slot is connected before setFuture, so a future that has already finished still reports.
    // A failed future throws from result().
    const int asked = ++generation;
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, asked, &generation, apply = std::move(apply)] {
        watcher->deleteLater();
        if (asked != generation)
            return;
        try {
            apply(watcher->result());
        } catch (...) {
            // Not connected or no answer: the reconnection or the next event asks again.
        }
    });
    watcher->setFuture(future);
}
