#pragma once

#include "common/Error.h"
#include "platform/pulse/PulseStreamLifecycle.h"
#include "platform/pulse/QuickWakeHold.h"

#include <QByteArray>
#include <QString>

#include <pulse/stream.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// A record stream on one source of the shared connection, delivering 32-bit
// float interleaved stereo at 44,100 Hz (the server converts whatever the
// source has). Pieces arrive about every 100 ms unless the source itself runs
// faster: without a fragment size an idle null sink's monitor delivers in
// two-second lumps, and a smaller one costs CPU for nothing a recording needs.
// Every piece the server sends wakes the sound server's thread, and that wake
// is most of what a recording costs besides the MP3 encoding.
//
// The server sends a piece whenever its source produces one, often a period
// split in two (a large piece and a few frames) or many small ones for a
// low-latency output. Everything readable at once goes out as one delivery,
// and less than `minimumDeliveryFrames` waits for the next: each delivery
// wakes the consumer's thread, and a few frames are too little to judge a
// buffer's level by. Gaps the server reports in the stream arrive as silence,
// so the stream's frame count stays whole.
//
// Each delivery says where it lies in the stream (its first frame, counted
// from the stream's start) and carries the timing reports that came since
// the last one: the server is asked about every `reportIntervalMs` (every
// `firstReportIntervalMs` during the stream's first `firstReportsSeconds`),
// which frame its source is capturing at that moment (its write position,
// plus the frames still in the source's device, less those a monitored output
// still has to play). A report is an upper bound on when that frame was
// captured: the answer travels, and servers that move audio in blocks report
// at block edges. Answers that took long to come (the process was held up)
// are left out, being far too late to tell anything.
class PulseRecordStream {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int minimumDeliveryFrames = sampleRate / 20; // 50 ms
    static constexpr int reportIntervalMs = 100;
    // The first reports come faster, so a new stream is placed soon.
    static constexpr double firstReportsSeconds = 1.0;
    static constexpr int firstReportIntervalMs = 25;
    // A report the server made this long after it was asked for is dropped:
    // the server was busy, and its positions may be older than its stamp.
    static constexpr double longestReportTripSeconds = 0.01;

    // The frame (fractional: latencies are not whole frames) that the source
    // was capturing at `seconds`, on the steady clock (CLOCK_MONOTONIC, as
    // std::chrono::steady_clock reads it).
    struct TimingReport {
        double frame = 0;
        double seconds = 0;
    };
    struct Delivery {
        QByteArray interleavedFloats;
        int64_t firstFrame = 0;
        std::vector<TimingReport> reports;
        // The reports count what an output has yet to play (its monitor's):
        // they put the frames where they are heard, after they come.
        bool reportsWhereHeard = false;
    };

    // Both run on the sound server's thread with its lock held: hand the data
    // on (keeping the QByteArray is cheap, it is shared) and never wait there.
    using DataHandler = std::function<void(const Delivery& delivery)>;
    // The server ended the stream: its source went away (with `dontMove`), the
    // connection was lost, or the stream was killed.
    using EndHandler = std::function<void(const Error& error)>;

    struct Options {
        QString sourceName;
        QString streamName;
        // Stay on this source: losing it ends the stream instead of moving it
        // elsewhere, and a new default source does not take it away.
        bool dontMove = true;
        int fragmentMilliseconds = 100;
    };

    PulseRecordStream(Options options, DataHandler onData, EndHandler onEnded);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Connects and waits until the server has set the stream up. Throws an
    // Error of domain "PulseAudio" (no such source, not connected, ...). Never
    // call it on the sound server's thread.
    void open();
    // Disconnects; no handler runs once it returns. Safe to call twice.
    void close();
    // Hands on at once what was read and held back for being too little.
    void deliverPending();

    const QString& sourceName() const { return m_options.sourceName; }

    // Seconds on the steady clock the reports use.
    static double steadySeconds();

private:
    static void onStateChanged(pa_stream* stream, void* userdata);
    static void onReadable(pa_stream* stream, size_t bytes, void* userdata);
    static void onTimingUpdated(pa_stream* stream, int success, void* userdata);
    static void onReportDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* userdata);
    void askForTiming(pa_stream* stream);
    // Asks again once the interval has passed.
    void scheduleReport();
    void deliverLocked();
    void closeLocked();

    Options m_options;
    DataHandler m_onData;
    EndHandler m_onEnded;
    pa_stream* m_stream = nullptr;
    // The server's thread only, from here on.
    QByteArray m_pending; // read and not yet delivered
    int64_t m_framesRead = 0;
    int64_t m_pendingFirstFrame = 0;
    std::vector<TimingReport> m_reports;
    bool m_reportsWhereHeard = false;
    pa_operation* m_timingRequest = nullptr;
    pa_time_event* m_reportTimer = nullptr;
    double m_timingAskedAt = 0;
    double m_readyAt = 0;
    QuickWakeHold m_quickWakes;
    std::minstd_rand m_random{std::random_device{}()};
    PulseStreamLifecycle m_lifecycle;
};
