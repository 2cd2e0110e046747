#include "platform/pulse/PulseRecordStream.h"

#include "platform/pulse/PulseContext.h"

#include <pulse/sample.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

const pa_sample_spec sampleSpec = {PA_SAMPLE_FLOAT32LE, PulseRecordStream::sampleRate,
                                   PulseRecordStream::channels};
constexpr int64_t bytesPerFrame = int64_t(sizeof(float)) * PulseRecordStream::channels;

} // namespace

PulseRecordStream::PulseRecordStream(Options options, DataHandler onData, EndHandler onEnded)
    : m_options(std::move(options))
    , m_onData(std::move(onData))
    , m_onEnded(std::move(onEnded))
{
}

PulseRecordStream::~PulseRecordStream()
{
    close();
}

double PulseRecordStream::steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PulseRecordStream::open()
{
    PulseContext& pulse = PulseContext::shared();
    if (pulse.isMainloopThread())
        throw Error(QStringLiteral("PulseAudio"), PA_ERR_BADSTATE,
                    QStringLiteral("A stream cannot be opened on the sound server's own thread."));
    m_lifecycle.begin();
    pulse.withLock([this](pa_context* context) {
        closeLocked();
        if (!context) {
            m_lifecycle.fail(PulseContext::notConnectedError());
            return;
        }
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        const QByteArray name = (m_options.streamName.isEmpty() ? QStringLiteral("Recording") : m_options.streamName).toUtf8();
        m_stream = pa_stream_new(context, name.constData(), &sampleSpec, &map);
        if (!m_stream) {
            m_lifecycle.fail(PulseContext::errorOf(context));
            return;
        }
        // Its first second's reports come fast and are read as they come; a
        // new stream is placed by them.
        m_quickWakes.take();
        pa_stream_set_state_callback(m_stream, &PulseRecordStream::onStateChanged, this);
        pa_stream_set_read_callback(m_stream, &PulseRecordStream::onReadable, this);

        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(-1);
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(-1);
        attributes.fragsize = static_cast<uint32_t>(
            pa_usec_to_bytes(pa_usec_t(m_options.fragmentMilliseconds) * PA_USEC_PER_MSEC, &sampleSpec));
        int flags = PA_STREAM_ADJUST_LATENCY;
        if (m_options.dontMove)
            flags |= PA_STREAM_DONT_MOVE;
        const QByteArray source = m_options.sourceName.toUtf8();
        if (pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attributes,
                                     static_cast<pa_stream_flags_t>(flags))
            < 0) {
            m_lifecycle.fail(PulseContext::errorOf(context));
            closeLocked();
        }
    });

    if (const std::optional<Error> error = m_lifecycle.wait()) {
        close();
        throw *error;
    }
}

void PulseRecordStream::close()
{
    PulseContext::shared().withLock([this](pa_context*) { closeLocked(); });
}

void PulseRecordStream::deliverPending()
{
    PulseContext::shared().withLock([this](pa_context*) {
        if (m_stream && !m_pending.isEmpty())
            deliverLocked();
    });
}

void PulseRecordStream::closeLocked()
{
    if (m_reportTimer) {
        pa_mainloop_api* api = PulseContext::shared().mainloopApi();
        api->time_free(m_reportTimer);
        m_reportTimer = nullptr;
    }
    if (m_timingRequest) {
        // Its answer would come to a stream that is gone.
        pa_operation_cancel(m_timingRequest);
        pa_operation_unref(m_timingRequest);
        m_timingRequest = nullptr;
    }
    PulseStreamLifecycle::release(m_stream);
    m_quickWakes.release();
    m_pending = QByteArray();
    m_framesRead = 0;
    m_pendingFirstFrame = 0;
    m_reports.clear();
    m_reportsWhereHeard = false;
}

void PulseRecordStream::onStateChanged(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    if (pa_stream_get_state(stream) == PA_STREAM_READY) {
        self->m_readyAt = steadySeconds();
        self->askForTiming(stream);
    }
    const std::optional<Error> ended = self->m_lifecycle.stateChanged(stream);
    if (ended && self->m_onEnded)
        self->m_onEnded(*ended);
}

void PulseRecordStream::askForTiming(pa_stream* stream)
{
    if (m_timingRequest)
        return;
    m_timingAskedAt = steadySeconds();
    m_timingRequest = pa_stream_update_timing_info(stream, &PulseRecordStream::onTimingUpdated, this);
    // A request the server refused asks again later.
    if (!m_timingRequest)
        scheduleReport();
}

void PulseRecordStream::onTimingUpdated(pa_stream* stream, int success, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    const double now = steadySeconds();
    if (self->m_timingRequest) {
        pa_operation_unref(self->m_timingRequest);
        self->m_timingRequest = nullptr;
    }
    self->scheduleReport();
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    // Before the source has handed over its first frame, the write position
    // tells when nothing was captured, not when something was.
    if (!timing || timing->write_index_corrupt || timing->write_index <= 0)
        return;
    // When the server made the report: its own stamp, which the wait for this
    // thread's next wake does not move (a server on this machine shares its
    // clock); where it gave none, when the answer came.
    double madeAt = now;
    if (timing->synchronized_clocks) {
        timeval wall{};
        gettimeofday(&wall, nullptr);
        const double sinceMade = double(wall.tv_sec - timing->timestamp.tv_sec)
            + double(wall.tv_usec - timing->timestamp.tv_usec) / 1e6;
        if (sinceMade >= 0 && sinceMade <= now - self->m_timingAskedAt)
            madeAt = now - sinceMade;
    }
    if (madeAt - self->m_timingAskedAt > longestReportTripSeconds)
        return;
    // What the server has taken from the source, what the source still holds
    // and, for the monitor of an output, what the output has yet to play.
    const double latencyFrames
        = (double(timing->source_usec) - double(timing->sink_usec)) * sampleRate / double(PA_USEC_PER_SEC);
    if (timing->sink_usec > 0)
        self->m_reportsWhereHeard = true;
    self->m_reports.push_back({double(timing->write_index) / double(bytesPerFrame) + latencyFrames, madeAt});
}

void PulseRecordStream::scheduleReport()
{
    pa_context* context = m_stream ? pa_stream_get_context(m_stream) : nullptr;
    if (!context)
        return;
    const bool first = steadySeconds() - m_readyAt < firstReportsSeconds;
    if (!first)
        m_quickWakes.release();
    // Half as long again or half as short, at random: a server that moves
    // audio in blocks of a steady period would otherwise be asked at the
    // same point of its period every time, and the reports made just after a
    // block, which tell the truth, might not come for many seconds.
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    const double interval = (first ? firstReportIntervalMs : reportIntervalMs) * spread(m_random);
    // Counted from the last question, not from when its answer was read: a
    // connection that wakes only every few tens of milliseconds reads it late.
    const double sinceAsked = std::max(0.0, steadySeconds() - m_timingAskedAt) * 1000;
    const double wait = std::max(1.0, interval - sinceAsked);
    const pa_usec_t due = pa_rtclock_now() + pa_usec_t(wait * double(PA_USEC_PER_MSEC));
    if (m_reportTimer)
        pa_context_rttime_restart(context, m_reportTimer, due);
    else
        m_reportTimer = pa_context_rttime_new(context, due, &PulseRecordStream::onReportDue, this);
}

void PulseRecordStream::onReportDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    if (self->m_stream && pa_stream_get_state(self->m_stream) == PA_STREAM_READY)
        self->askForTiming(self->m_stream);
}

void PulseRecordStream::onReadable(pa_stream* stream, size_t readable, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    // What the server says is there, and no further look: each call into
    // libpulse costs a system call or two, and a call's audio comes in many
    // small pieces.
    while (readable > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        readable -= std::min(readable, bytes);
        if (self->m_pending.isEmpty())
            self->m_pendingFirstFrame = self->m_framesRead;
        if (data)
            self->m_pending.append(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
        else
            self->m_pending.append(static_cast<qsizetype>(bytes), '\0'); // a gap: zero bytes are silent floats
        self->m_framesRead += int64_t(bytes) / bytesPerFrame;
        pa_stream_drop(stream);
    }
    constexpr qsizetype minimumBytes = qsizetype(minimumDeliveryFrames) * bytesPerFrame;
    if (self->m_pending.size() >= minimumBytes)
        self->deliverLocked();
}

void PulseRecordStream::deliverLocked()
{
    Delivery delivery;
    delivery.interleavedFloats = m_pending;
    delivery.firstFrame = m_pendingFirstFrame;
    delivery.reports.swap(m_reports);
    delivery.reportsWhereHeard = m_reportsWhereHeard;
    m_pending = QByteArray();
    if (m_onData)
        m_onData(delivery);
}
