#pragma once

#include "audio/CaptureTiming.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// When the frames of one capture stream were captured, learnt from the sound
// server's timing reports. A report comes after the fact by a varying amount
// (the answer travels, and a server that moves audio in blocks reports at
// block edges), hardly ever before: the earliest of the last few seconds is
// the truth, and the stream's frames follow it one after another at the
// stream's rate. The reports of a stream's first half second, while the
// server settles its latencies (they can be a block early), do not count; the
// next half second's place it (a server that moves audio in blocks may report
// late by one amount for a few tenths of a second at a time, so a shorter
// stretch can miss every report that came in time), and each later report that
// comes earlier moves it earlier at once.
//
// A stream that loses audio (an overrun, a server that dropped what the
// process did not read in time) reports later from then on: once the reports
// have stayed later for `jumpConfirmSeconds` by more than they scatter (a
// server's blocks may be a few milliseconds or a tenth of a second), the
// frames from the loss on are placed that much later, leaving the stretch that
// was never captured empty. Smaller changes, and reports that creep later
// little by little (two device clocks, a source that buffers more), move the
// estimate gradually and are followed by whoever places the frames.
//
// Frames are counted at 44,100 Hz from the stream's start.
class StreamClock {
public:
    static constexpr double rate = 44100;
    // Reports needed before the stream is placed, and before the frames
    // after a loss are.
    static constexpr size_t reportsToPlace = 12;
    static constexpr double settlingSeconds = 0.5;
    // How long the reports that place a stream must go on.
    static constexpr double placingSeconds = 0.5;
    static constexpr size_t reportsToSettleLoss = 12;
    // The estimate is taken over this many reports (about ten seconds of
    // them: a virtual source's buffering may swing over several seconds)
    // once at least `steadyReports` have come.
    static constexpr size_t windowReports = 100;
    static constexpr size_t steadyReports = 10;
    // Reports later than the estimate by more than this and by more than
    // the reports scatter, plus `agreementSeconds`, suggest a loss.
    static constexpr double jumpSeconds = 0.015;
    static constexpr double agreementSeconds = 0.01;
    static constexpr size_t jumpReports = 5;
    static constexpr double jumpConfirmSeconds = 0.4;
    // A loss moves the reports later by at least this many seconds per second
    // between the last one in line and the first after it.
    static constexpr double lossRiseRate = 0.1;
    // The latest reports of a loss, which tell its size once they agree
    // as closely as the reports scatter.
    static constexpr std::ptrdiff_t jumpSettledReports = 3;

    // A frame cannot come before it was captured: the earliest of the
    // pieces' arrivals of the last `arrivalWindowSeconds` bounds where the
    // stream is placed, as well as its reports. A virtual source (a remapped
    // or echo-cancelled microphone) may report late by up to a tenth of a
    // second, scattered, for seconds, while its pieces come as soon as they
    // were captured.
    static constexpr double arrivalWindowSeconds = 10;
    // The reports put the frames where an output plays them, after they come
    // (an output's monitor): the arrivals bound nothing.
    void placeWhereHeard();

    void addReport(const CaptureTimingReport& report);
    // A piece of the stream arrived: frames up to `endFrame` were captured by
    // `seconds`. The first one places a stream that the server gives no
    // report of.
    void noteArrival(double endFrame, double seconds);
    // Places the stream with what is known, however little: its reports
    // stopped, or its time is up.
    void placeWithWhatIsKnown();

    bool isPlaced() const { return m_placed; }
    bool hasReports() const { return m_lastReportedFrame.has_value(); }
    // When `frame` was captured, by the present estimate. Only once placed.
    double timeOf(double frame) const;
    // The frame captured at `seconds`, by the present estimate.
    double frameAt(double seconds) const;
    // Where the stretch that `frame` belongs to begins: the stream's start,
    // or a loss found before it.
    double segmentOf(double frame) const;
    // Where the first loss after `frame` was found, if any: the frames from
    // there on lie that much later.
    std::optional<double> nextSegmentAfter(double frame) const;
    // Frames before this one stay where they are now: a loss being confirmed
    // may move those after it. Nothing is settled before the first report.
    std::optional<double> settledUntil() const;
    // The frame of the latest report.
    std::optional<double> lastReportedFrame() const { return m_lastReportedFrame; }

private:
    struct Sample {
        double frame;
        double offset; // capture time of frame 0 by this report
        double seconds;
    };
    struct Segment {
        double fromFrame;
        double offset; // by the reports
        bool settled;
        // By the arrivals of its pieces, for a stream bound by them: of
        // those that end after `boundFrom` (after a loss, the first frame
        // surely captured after it).
        std::optional<double> arrivalBound;
        double boundFrom;
        double placedOffset() const { return arrivalBound ? std::min(offset, *arrivalBound) : offset; }
    };
    // The capture time of frame 0 that the samples tell.
    static double earliestOf(const std::vector<double>& offsets);
    // By the reports: what a new report is held against.
    double currentOffset() const;
    // Where the stream is placed now.
    double placedOffset() const;
    // Bounds the last segment by the arrivals of its pieces.
    void boundLastSegment();
    // Takes a report into the window.
    void keep(const Sample& sample);
    // Follows the window, once it holds enough reports.
    void updateEstimate();
    // Starts a new segment when the suspect reports tell of a loss.
    void confirmLoss();
    // How far the reports of the window scatter above their earliest.
    double spread() const;
    double jumpThreshold() const;
    // Where a loss of `size` seconds found between the reports of frames
    // `before` and `after` began: from the pieces' arrivals where they tell,
    // else halfway.
    double lossStart(double before, double after, double size) const;

    bool m_placed = false;
    // Placed segments, the last one being followed; earlier ones are final.
    std::vector<Segment> m_segments;
    // The reports that placed the stream, and those that came before, while
    // the server settled.
    std::vector<Sample> m_firstReports;
    std::vector<Sample> m_settlingReports;
    std::optional<double> m_firstReportSeconds;
    std::deque<Sample> m_window;
    std::vector<Sample> m_suspects;
    std::optional<double> m_lastNormalFrame;
    std::optional<Sample> m_lastNormal;
    std::optional<double> m_lastReportedFrame;
    std::optional<double> m_arrivalOffset;
    // The latest pieces' arrivals: their last frame and when they came.
    std::deque<Sample> m_arrivals;
    static constexpr size_t keptArrivals = 128;
    bool m_boundByArrivals = true;
    // The pieces' arrivals of the last `arrivalWindowSeconds`.
    std::deque<Sample> m_arrivalWindow;
};
