/*
 * Records the default output's monitor on its own serial queue. Starting registers a sound-server
 * event listener and opens the stream on the current default sink's monitor. Listener events post
 * at most one pending followDefaultOutput, which reopens the stream if the default has moved. When
 * the stream ends by itself while running, the error handler closes it and tries the current
 * default, calling onStreamLost only if nothing opened. Stop closes the stream but keeps the
 * listener, and the destructor removes the listener on the queue before draining deliveries.
 */
#include "audio/SystemAudioCapture.h"

#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "platform/pulse/PulseContext.h"

#include <algorithm>

namespace {

Error noOutput()
{
    return Error(QStringLiteral("SystemAudioCapture"), 1,
                 QStringLiteral("No audio output found for system audio capture."));
}

} // namespace

SystemAudioCapture::SystemAudioCapture()
    : m_stream(
          m_queue, QStringLiteral("System audio"),
          [this](const CapturedBuffer& buffer) {
              // Pieces read before a stop are not handed on after it.
              if (m_isRunning && !m_isShutDown && onCapturedBuffer)
                  onCapturedBuffer(buffer);
          },
          [this](const Error& error) {
              // Ends reported while not running are ignored.
              if (!m_isRunning)
                  return;
              // Its output went away, or the server did: record whatever is
              // the default now, or wait for one.
              ConsoleLine::print(QStringLiteral("[SystemAudioCapture] System audio stream ended: ") + error.message());
              m_stream.close();
              followDefaultOutput();
              // followDefaultOutput catches its own errors, so an open stream here means it found
              // a default to record and the loss is not reported.
              if (!m_stream.isOpen() && !m_isShutDown && onStreamLost)
                  onStreamLost(error);
          })
    , m_queue(QStringLiteral("com.tarvell.nimbrel.systemaudioqueue"), SerialQueue::Priority::UserInteractive)
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    // Teardown runs on the queue so it cannot interleave with a queued look at the outputs.
    // Setting m_isShutDown makes listener events and deliveries that still arrive do nothing.
    m_queue.sync([this] {
        if (m_listenerId != 0)
            PulseContext::shared().removeEventListener(m_listenerId);
        m_stream.close();
        m_isRunning = false;
        m_isShutDown = true;
    });
    m_stream.drainDeliveries();
}

QFuture<void> SystemAudioCapture::start()
{
    return m_queue.async([this] { startOnQueue(); });
}

void SystemAudioCapture::startOnQueue()
{
    if (m_isRunning)
        return;
    listenForChanges();
    openOnDefaultOutput();
    // Set only after opening succeeds. If opening throws, the listener stays registered and a
    // later start tries again without adding a second one, since m_listenerId is then nonzero.
    m_isRunning = true;
}

void SystemAudioCapture::listenForChanges()
{
    if (m_listenerId != 0)
        return;
    // On the sound server's thread: only note that the default may have
    // moved; the queue looks. A burst of events makes one look.
    m_listenerId = PulseContext::shared().addEventListener(
        [this](PulseContext::Facility facility, PulseContext::Change change, uint32_t) {
            // Server events cover a new default. Sinks added or removed may change which output is
            // default, while a plain change to a sink's properties does not.
            const bool defaultMayHaveMoved = facility == PulseContext::Facility::Server
                || (facility == PulseContext::Facility::Sink && change != PulseContext::Change::Changed);
            // exchange(true) reports whether a look is already queued, so a burst of events posts
            // only one.
            if (!defaultMayHaveMoved || !m_isRunning || m_isShutDown || m_isFollowQueued.exchange(true))
                return;
            m_queue.post([this] { followDefaultOutput(); });
        });
}

void SystemAudioCapture::openOnDefaultOutput()
{
    PulseContext& pulse = PulseContext::shared();
    const QString sinkName = PulseContext::wait(pulse.serverInfo()).defaultSinkName;
    if (sinkName.isEmpty())
        throw noOutput();
    const std::optional<PulseSinkInfo> sink = PulseContext::wait(pulse.sink(sinkName));
    if (!sink || sink->monitorSourceName.isEmpty())
        throw noOutput();
    // Reopening on the monitor already open would only add a gap, so an unchanged default keeps
    // the running stream.
    if (m_stream.isOpen() && m_stream.sourceName() == sink->monitorSourceName)
        return;
    m_stream.open(sink->monitorSourceName);
}

void SystemAudioCapture::followDefaultOutput()
{
    // Cleared before looking, so an event that arrives during the look queues a fresh one rather
    // than being lost.
    m_isFollowQueued = false;
    if (!m_isRunning || m_isShutDown)
        return;
    const QString before = m_stream.sourceName();
    try {
        openOnDefaultOutput();
    } catch (const Error& error) {
        // The next change of outputs tries again; the stream on the old
        // output, if it still runs, goes on meanwhile.
        ConsoleLine::print(QStringLiteral("[SystemAudioCapture] Waiting for an audio output: ") + error.message());
        return;
    }
    if (m_stream.sourceName() != before)
        ConsoleLine::print(QStringLiteral("[SystemAudioCapture] Recording the default output: ") + m_stream.sourceName());
}

void SystemAudioCapture::deliverPending()
{
    m_queue.post([this] { m_stream.deliverPending(); });
}

QFuture<void> SystemAudioCapture::stop()
{
    return m_queue.async([this] {
        if (!m_isRunning)
            return;
        // The listener stays registered, but its events are ignored while not running.
        m_stream.close();
        m_isRunning = false;
    });
}

QFuture<void> SystemAudioCapture::restartIfStopped()
{
    return m_queue.async([this] {
        if (m_isRunning)
            return;
        ConsoleLine::print(QStringLiteral("[SystemAudioCapture] Attempting to restart system audio stream after sleep/wake..."));
        try {
            startOnQueue();
            ConsoleLine::print(QStringLiteral("[SystemAudioCapture] System audio stream restarted successfully."));
        } catch (const Error& error) {
            ConsoleLine::print(QStringLiteral("[SystemAudioCapture] Restart failed: ") + error.message());
        }
    });
}

QString SystemAudioCapture::currentSourceName()
{
    return m_queue.sync([this] { return m_stream.sourceName(); });
}

bool SystemAudioCapture::hasPermission()
{
    try {
        // Any monitor source counts. A server error gives false rather than throwing.
        const QList<PulseSourceInfo> sources = PulseContext::wait(PulseContext::shared().sources());
        return std::any_of(sources.begin(), sources.end(), [](const PulseSourceInfo& s) { return s.isMonitor; });
    } catch (const Error&) {
        return false;
    }
}

void SystemAudioCapture::requestPermission()
{
}
