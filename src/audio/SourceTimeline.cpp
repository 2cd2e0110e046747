#include "audio/SourceTimeline.h"

#include "audio/RecordingTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

SourceTimeline::SourceTimeline(const RecordingTimeline& recording)
    : m_recording(recording)
{
}

void SourceTimeline::clear()
{
    m_streams.clear();
    m_lastDeliveryAt.reset();
    m_rendered = 0;
    m_droppedFrames = 0;
    m_isCorrecting = false;
    m_phase = 0;
    m_lastLeft = 0;
    m_lastRight = 0;
    m_lastStream.reset();
}

SourceTimeline::Stream* SourceTimeline::streamFor(const CaptureTiming& timing, size_t frames, double arrival)
{
    for (Stream& stream : m_streams) {
        if (stream.id == timing.streamId)
            return &stream;
    }
    // A late piece of a stream that another one has already replaced.
    if (!m_streams.empty() && timing.streamId < m_streams.back().id)
        return nullptr;
    Stream& stream = m_streams.emplace_back();
    stream.id = timing.streamId;
    stream.frontFrame = stream.endFrame = timing.streamId == 0 ? 0 : timing.firstFrame;
    stream.firstArrival = stream.lastArrival = arrival;
    // Its first piece was read at `arrival`; whatever the latencies, nothing
    // of it was captured long before.
    stream.earliestStart = arrival - double(frames) / rate - 0.1;
    return &stream;
}

void SourceTimeline::add(const int16_t* samples, size_t count, const CaptureTiming& timing, double now)
{
    const size_t frames = count / 2;
    const double arrival = timing.arrivalSeconds > 0 ? timing.arrivalSeconds : now;
    m_lastDeliveryAt = now;
    Stream* stream = streamFor(timing, frames, arrival);
    if (!stream) {
        m_droppedFrames += int64_t(frames);
        return;
    }
    if (timing.placedWhereHeard)
        stream->clock.placeWhereHeard();
    for (const CaptureTimingReport& report : timing.reports)
        stream->clock.addReport(report);
    if (frames == 0)
        return;
    const int64_t first = timing.streamId == 0 ? stream->endFrame : timing.firstFrame;
    if (first > stream->endFrame) {
        // Frames the stream itself skipped are silence in their place.
        stream->data.appendZeros(size_t(first - stream->endFrame) * 2);
        stream->endFrame = first;
    }
    const size_t repeated = size_t(std::min<int64_t>(int64_t(frames), stream->endFrame - first));
    stream->data.append(samples + 2 * repeated, count - 2 * repeated);
    stream->endFrame = std::max(stream->endFrame, first + int64_t(frames));
    stream->lastArrival = arrival;
    if (timing.streamId == 0) {
        // A source that tells nothing of its timing is counted from the
        // recording's start.
        stream->clock.noteArrival(double(stream->endFrame), m_recording.startedAt() + double(stream->endFrame) / rate);
        stream->clock.placeWithWhatIsKnown();
    } else {
        stream->clock.noteArrival(double(stream->endFrame), arrival);
    }
}

void SourceTimeline::placeOverdue(double now)
{
    for (Stream& stream : m_streams) {
        if (!stream.clock.isPlaced() && now - stream.firstArrival >= placeAfterSeconds)
            stream.clock.placeWithWhatIsKnown();
    }
}

void SourceTimeline::placeAll()
{
    for (Stream& stream : m_streams)
        stream.clock.placeWithWhatIsKnown();
}

double SourceTimeline::positionOf(const Stream& stream, double frame) const
{
    return m_recording.reachedBy(stream.clock.timeOf(frame));
}

double SourceTimeline::settledPosition(const Stream& stream) const
{
    const std::optional<double> settled = stream.clock.settledUntil();
    double frame = settled ? std::min(*settled, double(stream.endFrame)) : double(stream.frontFrame);
    // Reports that stopped coming hold nothing up for long.
    const double awaited = double(stream.endFrame) - reportsAwaitedSeconds * rate;
    if (stream.clock.lastReportedFrame().value_or(awaited) <= awaited)
        frame = std::max(frame, awaited);
    const double position = positionOf(stream, frame);
    // A stream being written out, while it is brought back from early, lies
    // a little later than its clock says: what it holds ends where it ends.
    if (m_lastStream == stream.id)
        return std::min(position, double(m_rendered) + std::max(0.0, frame - double(stream.frontFrame)));
    return position;
}

double SourceTimeline::horizon(double now)
{
    placeOverdue(now);
    const double rendered = double(m_rendered);
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const Stream& stream = m_streams[i];
        if (!stream.clock.isPlaced())
            return std::max(rendered, m_recording.reachedBy(stream.earliestStart));
        const double own = settledPosition(stream);
        if (i + 1 == m_streams.size())
            return std::max(rendered, own);
        const Stream& next = m_streams[i + 1];
        if (!next.clock.isPlaced())
            return std::max(rendered, std::min(own, m_recording.reachedBy(next.earliestStart)));
        // This stream counts until the next one begins, or until it ended.
        if (own >= positionOf(next, double(next.frontFrame)) || now - stream.lastArrival >= replacedStreamQuietSeconds)
            continue;
        return std::max(rendered, own);
    }
    return rendered;
}

double SourceTimeline::deliveredEnd()
{
    double end = double(m_rendered);
    for (const Stream& stream : m_streams) {
        if (stream.clock.isPlaced())
            end = std::max(end, positionOf(stream, double(stream.endFrame)));
    }
    return end;
}

bool SourceTimeline::hasDeliveredUpTo(double seconds)
{
    if (m_streams.empty())
        return false;
    const Stream& latest = m_streams.back();
    if (latest.clock.isPlaced())
        return latest.clock.timeOf(double(latest.endFrame)) >= seconds;
    return latest.lastArrival >= seconds;
}

bool SourceTimeline::isReplaced(const Stream& older, const Stream& newer) const
{
    // Switched where the newer one's first frame was captured: a difference
    // in how well the two are placed is then caught up on like drift, and no
    // frame of either is left out.
    if (older.data.empty())
        return positionOf(newer, double(newer.frontFrame)) <= double(m_rendered) + 0.5;
    return older.clock.timeOf(double(older.frontFrame)) >= newer.clock.timeOf(double(newer.frontFrame));
}

void SourceTimeline::retireReplacedStreams()
{
    while (m_streams.size() >= 2 && m_streams[1].clock.isPlaced() && isReplaced(m_streams[0], m_streams[1])) {
        // What the older stream still holds, the newer one captured too; and
        // what the newer one captured before the older one's next frame
        // (known only once the older one had gone on), the older one gave.
        const std::optional<double> reached = m_streams[0].data.empty()
            ? std::nullopt
            : std::optional(m_streams[0].clock.timeOf(double(m_streams[0].frontFrame)));
        m_streams.pop_front();
        Stream& taking = m_streams.front();
        const double covered = reached
            ? (*reached - taking.clock.timeOf(double(taking.frontFrame))) * rate
            : double(m_rendered) - positionOf(taking, double(taking.frontFrame));
        if (covered >= 1)
            dropFront(taking, std::min<int64_t>(std::llround(covered), taking.endFrame - taking.frontFrame));
    }
}

void SourceTimeline::dropFront(Stream& stream, int64_t frames)
{
    stream.data.dropFront(size_t(frames) * 2);
    stream.frontFrame += frames;
}

void SourceTimeline::emitSilence(int16_t* out, size_t frames)
{
    std::fill(out, out + frames * 2, int16_t(0));
    m_rendered += int64_t(frames);
    m_lastLeft = m_lastRight = 0;
    m_lastStream.reset();
    m_phase = 0;
}

void SourceTimeline::emitFrames(Stream& stream, int16_t* out, size_t frames)
{
    const int16_t* data = stream.data.data();
    std::copy(data, data + frames * 2, out);
    m_lastLeft = data[frames * 2 - 2];
    m_lastRight = data[frames * 2 - 1];
    m_lastStream = stream.id;
    m_lastSegment = stream.clock.segmentOf(double(stream.frontFrame));
    dropFront(stream, int64_t(frames));
    m_rendered += int64_t(frames);
}

namespace {

// Cubic (Catmull-Rom) between b and c, `t` of the way from b.
int16_t interpolate(int a, int b, int c, int d, double t)
{
    const double v = b + 0.5 * t * (c - a + t * (2.0 * a - 5.0 * b + 4.0 * c - d + t * (3.0 * (b - c) + d - a)));
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

double SourceTimeline::correctionStep(double offFrames)
{
    // At most half a percent faster or slower (9 cents, below what a listener
    // notices in a voice), about a second for each 5 ms; never so slow that
    // the last fraction of a frame takes long.
    const double change = std::clamp(std::abs(offFrames) / rate, 0.0005, 0.005);
    return offFrames > 0 ? 1.0 - change : 1.0 + change;
}

size_t SourceTimeline::emitStretched(Stream& stream, int16_t* out, size_t frames, double step, bool finishing)
{
    // The source read `step` frames on for each frame written, between its
    // frames where that falls: a pitch change no one hears instead of a
    // frame doubled or left out.
    size_t written = 0;
    while (written < frames && stream.data.size() >= 6) {
        const int16_t* d = stream.data.data();
        out[0] = interpolate(m_lastLeft, d[0], d[2], d[4], m_phase);
        out[1] = interpolate(m_lastRight, d[1], d[3], d[5], m_phase);
        out += 2;
        ++written;
        m_phase += step;
        bool crossed = false;
        while (m_phase >= 1 && stream.data.size() >= 6) {
            m_lastLeft = stream.data.data()[0];
            m_lastRight = stream.data.data()[1];
            dropFront(stream, 1);
            m_phase -= 1;
            crossed = true;
        }
        if (crossed && finishing) {
            // Back on a frame: the rest is copied as it is.
            m_phase = 0;
            break;
        }
    }
    m_rendered += int64_t(written);
    return written;
}

void SourceTimeline::render(size_t frames, int16_t* out)
{
    const double steadyFrames = steadySeconds * rate;
    const double discontinuityFrames = discontinuitySeconds * rate;
    const double lateFrames = lateDropSeconds * rate;
    while (frames > 0) {
        retireReplacedStreams();
        size_t limit = frames;
        if (m_streams.size() >= 2 && m_streams[1].clock.isPlaced()) {
            // Up to where the newer stream takes over.
            const Stream& older = m_streams[0];
            const Stream& newer = m_streams[1];
            const double until = older.data.empty()
                ? positionOf(newer, double(newer.frontFrame)) - double(m_rendered)
                : (newer.clock.timeOf(double(newer.frontFrame)) - older.clock.timeOf(double(older.frontFrame))) * rate;
            limit = std::min(limit, size_t(std::max(1.0, std::ceil(until))));
        }
        Stream* stream = m_streams.empty() ? nullptr : &m_streams.front();
        if (!stream || !stream->clock.isPlaced() || stream->data.empty()) {
            emitSilence(out, limit);
            out += limit * 2;
            frames -= limit;
            continue;
        }
        const size_t available = stream->data.size() / 2;
        const double captured = stream->clock.timeOf(double(stream->frontFrame));
        const std::optional<double> target = m_recording.positionOf(captured);
        if (!target) {
            // Captured before the start, in a pause or after the stop: not part
            // of the recording.
            const std::optional<double> resumed = m_recording.nextRecordedAfter(captured);
            const int64_t skip = resumed ? std::llround(stream->clock.frameAt(*resumed)) - stream->frontFrame
                                         : int64_t(available);
            dropFront(*stream, std::clamp<int64_t>(skip, 1, int64_t(available)));
            continue;
        }
        const double off = *target - double(m_rendered);
        // A stream that goes on from the frame before, in the same stretch
        // of its clock, is only brought back gently, however its estimate
        // moved; one that begins (a new stream, the frames after a loss, after
        // silence) goes exactly where it belongs.
        const double segment = stream->clock.segmentOf(double(stream->frontFrame));
        const bool continuing = m_lastStream == stream->id && m_lastSegment == segment;
        if (!continuing)
            m_phase = 0;
        if (off >= (continuing ? discontinuityFrames : 1.0)) {
            const size_t gap = std::min(limit, size_t(std::llround(off)));
            emitSilence(out, gap);
            out += gap * 2;
            frames -= gap;
            continue;
        }
        if (off <= -(continuing ? discontinuityFrames : lateFrames)) {
            const int64_t late = std::min<int64_t>(std::llround(-off), int64_t(available));
            dropFront(*stream, late);
            m_droppedFrames += late;
            continue;
        }
        size_t run = std::min(limit, available);
        // Up to where a loss was found, at most: the frames after it lie later.
        if (const std::optional<double> loss = stream->clock.nextSegmentAfter(double(stream->frontFrame)))
            run = std::min(run, size_t(std::max(1.0, std::ceil(*loss - double(stream->frontFrame)))));
        // Once off by more than the drift left alone, brought all the way back.
        if (std::abs(off) > steadyFrames)
            m_isCorrecting = true;
        else if (std::abs(off) < steadyFrames / 4)
            m_isCorrecting = false;
        if (m_isCorrecting || m_phase > 0) {
            const size_t written
                = emitStretched(*stream, out, run, m_isCorrecting ? correctionStep(off) : m_lastStep, !m_isCorrecting);
            if (m_isCorrecting)
                m_lastStep = correctionStep(off);
            if (written > 0) {
                m_lastStream = stream->id;
                m_lastSegment = segment;
                out += written * 2;
                frames -= written;
                continue;
            }
            // Too few frames to read between: the rest as it is.
            m_phase = 0;
        }
        emitFrames(*stream, out, run);
        out += run * 2;
        frames -= run;
    }
}
