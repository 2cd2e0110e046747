#pragma once

#include "audio/CaptureTiming.h"
#include "audio/SampleQueue.h"
#include "audio/StreamClock.h"

#include <cstdint>
#include <deque>
#include <optional>

class RecordingTimeline;

// What one source (the microphone, or the system audio) captured during a
// recording, placed in the recording by when it was captured rather than by
// how much came before it. A source may deliver from several streams in turn
// (a new output followed, a microphone that came back), each with its own
// clock; while one takes over from another both deliver, and the newer one
// counts from the moment it began to capture.
//
// Rendering goes through the recording in order. A stretch that the source
// did not capture (a loss, a stream that ended, a device that came back
// later) is silence of exactly that length in place; where a source goes on,
// no silence is added. A stream whose frames drift from where its clock puts
// them (two device clocks, an estimate that settled) is brought back gently
// once it is off by more than `steadySeconds`: it is read a little faster or
// slower, between its frames, until it is back where it belongs. Nothing a
// source delivered is left out to line it up, except frames that belong to a
// moment already written.
//
// Mixer queue only.
class SourceTimeline {
public:
    static constexpr double rate = 44100;
    // Drift within this is left alone.
    static constexpr double steadySeconds = 0.002;
    // The first frames of a stream (or of what follows a loss) this much
    // later than where they belong are dropped: a moment already written.
    static constexpr double lateDropSeconds = 0.05;
    // A stream that goes on is brought back gently unless it is off by this
    // much, which no clock drifts by.
    static constexpr double discontinuitySeconds = 0.1;
    // A new stream whose clock has not yet been learnt is placed anyway once
    // its first piece is this old.
    static constexpr double placeAfterSeconds = 1.5;
    // Frames this far beyond a stream's last report are placed for good: the
    // reports may have stopped.
    static constexpr double reportsAwaitedSeconds = 1.0;
    // A stream being replaced that has delivered nothing for this long has
    // ended.
    static constexpr double replacedStreamQuietSeconds = 0.3;

    explicit SourceTimeline(const RecordingTimeline& recording);

    // Forgets everything, for a new recording.
    void clear();
    // A delivery: `count` 44,100 Hz interleaved stereo samples with their
    // timing (frames at 44,100 Hz). `now` is the steady clock's time; it
    // stands in for a delivery's arrival when the source gave none.
    void add(const int16_t* samples, size_t count, const CaptureTiming& timing, double now);

    bool hasDelivered() const { return m_lastDeliveryAt.has_value(); }
    std::optional<double> lastDeliveryAt() const { return m_lastDeliveryAt; }
    // How far into the recording rendering is final: the source's later
    // frames may still move (a stream not yet placed, a loss being confirmed).
    double horizon(double now);
    // Where everything delivered ends, by the present estimates.
    double deliveredEnd();
    // Whether what was captured up to `seconds` has been delivered.
    bool hasDeliveredUpTo(double seconds);
    // Places every stream with what is known, for the last rendering at a stop.
    void placeAll();

    int64_t rendered() const { return m_rendered; }
    // Renders the next `frames` frames of the recording into `out`
    // (interleaved stereo), silence where the source captured nothing.
    void render(size_t frames, int16_t* out);
    // Frames that came too late for their place and were left out.
    int64_t droppedFrames() const { return m_droppedFrames; }

private:
    struct Stream {
        uint64_t id = 0;
        StreamClock clock;
        SampleQueue data;
        int64_t frontFrame = 0; // the stream frame of data's first sample
        int64_t endFrame = 0;   // the stream frame after the last one delivered
        double firstArrival = 0;
        double lastArrival = 0;
        // No frame of it was captured before this.
        double earliestStart = 0;
    };

    Stream* streamFor(const CaptureTiming& timing, size_t frames, double arrival);
    void placeOverdue(double now);
    // Where a placed stream's frame belongs (past the stop, or within a
    // pause: where recording goes on).
    double positionOf(const Stream& stream, double frame) const;
    double settledPosition(const Stream& stream) const;
    bool isReplaced(const Stream& older, const Stream& newer) const;
    void retireReplacedStreams();
    void dropFront(Stream& stream, int64_t frames);
    void emitSilence(int16_t* out, size_t frames);
    void emitFrames(Stream& stream, int16_t* out, size_t frames);
    static double correctionStep(double offFrames);
    size_t emitStretched(Stream& stream, int16_t* out, size_t frames, double step, bool finishing);

    const RecordingTimeline& m_recording;
    std::deque<Stream> m_streams;
    std::optional<double> m_lastDeliveryAt;
    int64_t m_rendered = 0;
    int64_t m_droppedFrames = 0;
    bool m_isCorrecting = false;
    // Where between the front frame and the next reading stands while a
    // drift is brought back, and how fast it went on last.
    double m_phase = 0;
    double m_lastStep = 1;
    // Where the last frame written came from: its stream and the stretch of
    // its clock; nothing after silence.
    std::optional<uint64_t> m_lastStream;
    double m_lastSegment = 0;
    int16_t m_lastLeft = 0;
    int16_t m_lastRight = 0;
};
