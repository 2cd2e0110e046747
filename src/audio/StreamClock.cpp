#include "audio/StreamClock.h"

#include <algorithm>
#include <limits>

double StreamClock::earliestOf(const std::vector<double>& offsets)
{
    return *std::min_element(offsets.begin(), offsets.end());
}

void StreamClock::addReport(const CaptureTimingReport& report)
{
    const Sample sample{report.frame, report.seconds - report.frame / rate, report.seconds};
    m_lastReportedFrame = std::max(m_lastReportedFrame.value_or(report.frame), report.frame);
    if (!m_placed) {
        m_lastNormalFrame = report.frame;
        if (!m_firstReportSeconds)
            m_firstReportSeconds = report.seconds;
        // The server settles a new stream's latencies first.
        if (report.seconds - *m_firstReportSeconds < settlingSeconds) {
            m_settlingReports.push_back(sample);
            return;
        }
        m_firstReports.push_back(sample);
        if (m_firstReports.size() >= reportsToPlace
            && sample.seconds - m_firstReports.front().seconds >= placingSeconds)
            placeWithWhatIsKnown();
        return;
    }
    if (sample.offset > currentOffset() + jumpThreshold()) {
        m_suspects.push_back(sample);
        confirmLoss();
        return;
    }
    // One report in line with the estimate (or earlier) is enough to tell
    // that the later ones were the server's jitter.
    m_suspects.clear();
    keep(sample);
    updateEstimate();
    if (m_window.size() >= reportsToSettleLoss)
        m_segments.back().settled = true;
}

void StreamClock::keep(const Sample& sample)
{
    m_window.push_back(sample);
    while (m_window.size() > windowReports)
        m_window.pop_front();
    m_lastNormalFrame = std::max(m_lastNormalFrame.value_or(sample.frame), sample.frame);
    m_lastNormal = sample;
}

void StreamClock::updateEstimate()
{
    if (m_window.size() < steadyReports)
        return;
    std::vector<double> offsets;
    offsets.reserve(m_window.size());
    for (const Sample& s : m_window)
        offsets.push_back(s.offset);
    m_segments.back().offset = earliestOf(offsets);
}

void StreamClock::placeWhereHeard()
{
    if (!m_boundByArrivals)
        return;
    m_boundByArrivals = false;
    m_arrivalWindow.clear();
    for (Segment& segment : m_segments)
        segment.arrivalBound.reset();
}

void StreamClock::boundLastSegment()
{
    if (!m_boundByArrivals || m_segments.empty())
        return;
    Segment& segment = m_segments.back();
    segment.arrivalBound.reset();
    for (const Sample& arrival : m_arrivalWindow) {
        // A piece came after its last frame was captured.
        if (arrival.frame > segment.boundFrom)
            segment.arrivalBound = std::min(segment.arrivalBound.value_or(arrival.offset), arrival.offset);
    }
}

void StreamClock::confirmLoss()
{
    const double span = m_suspects.back().seconds - m_suspects.front().seconds;
    if (m_suspects.size() < jumpReports || span < jumpConfirmSeconds)
        return;
    // While the loss goes on, each report is later than the one before; its
    // size is known once the latest ones agree. The reports made during it
    // tell only part of it, and those after it all of it: the earliest of
    // those is the size.
    const auto latest = m_suspects.end() - std::min<std::ptrdiff_t>(m_suspects.size(), jumpSettledReports);
    const auto [earliest, latestReport] = std::minmax_element(
        latest, m_suspects.end(), [](const Sample& a, const Sample& b) { return a.offset < b.offset; });
    const double agreement = spread() + agreementSeconds;
    if (latestReport->offset - earliest->offset > agreement)
        return;
    std::vector<Sample> after;
    std::vector<double> offsets;
    for (const Sample& s : m_suspects) {
        if (s.offset >= latestReport->offset - agreement) {
            after.push_back(s);
            offsets.push_back(s.offset);
        }
    }
    const double offset = *std::min_element(offsets.begin(), offsets.end());
    // A loss comes at once: the reports go from in line to later by its size
    // within the loss and the wait for the next report. Reports that creep
    // later a little at a time (a source that buffers more and more, a slow
    // clock) tell of no loss; they are followed like drift.
    const Sample& firstAfter = after.front();
    if (m_lastNormal && offset - m_lastNormal->offset < lossRiseRate * (firstAfter.seconds - m_lastNormal->seconds)) {
        for (const Sample& s : m_suspects)
            keep(s);
        m_suspects.clear();
        updateEstimate();
        return;
    }
    // Somewhere between the last report clearly short of the loss's size and
    // the first that told all of it.
    double before = m_lastNormalFrame.value_or(m_suspects.front().frame);
    double first = m_suspects.front().frame;
    const double clearlyShort = offset - jumpThreshold();
    for (size_t i = 0; i + 1 < m_suspects.size() && m_suspects[i].offset < clearlyShort; ++i) {
        before = m_suspects[i].frame;
        first = m_suspects[i + 1].frame;
    }
    const double from = lossStart(before, first, offset - currentOffset());
    m_segments.push_back(Segment{from, offset, after.size() >= reportsToSettleLoss, std::nullopt, first});
    boundLastSegment();
    m_window.assign(after.begin(), after.end());
    m_lastNormalFrame = m_suspects.back().frame;
    m_lastNormal = m_suspects.back();
    m_suspects.clear();
}

void StreamClock::noteArrival(double endFrame, double seconds)
{
    // Without reports the stream is placed where its first piece came and
    // counted on from there.
    if (!m_arrivalOffset)
        m_arrivalOffset = seconds - endFrame / rate;
    m_arrivals.push_back(Sample{endFrame, seconds - endFrame / rate, seconds});
    while (m_arrivals.size() > keptArrivals)
        m_arrivals.pop_front();
    if (!m_boundByArrivals)
        return;
    m_arrivalWindow.push_back(m_arrivals.back());
    while (m_arrivalWindow.front().seconds < seconds - arrivalWindowSeconds)
        m_arrivalWindow.pop_front();
    boundLastSegment();
}

double StreamClock::lossStart(double before, double after, double size) const
{
    // The pieces arrive a steady while after their frames were captured;
    // the first one that came the loss's size later holds its start.
    std::optional<double> usual;
    double pieceStart = before;
    for (const Sample& arrival : m_arrivals) {
        if (arrival.frame <= before) {
            usual = std::min(usual.value_or(arrival.offset), arrival.offset);
            pieceStart = arrival.frame;
            continue;
        }
        if (arrival.frame > after + rate)
            break;
        if (usual && arrival.offset >= *usual + size / 2)
            return std::clamp(pieceStart, before, after);
        pieceStart = arrival.frame;
    }
    return (before + after) / 2;
}

void StreamClock::placeWithWhatIsKnown()
{
    if (m_placed)
        return;
    std::optional<double> offset = m_arrivalOffset;
    // The steady reports that placed the stream go on counting; those of the
    // settling do not.
    const bool steady = !m_firstReports.empty();
    if (m_firstReports.empty())
        m_firstReports.swap(m_settlingReports);
    if (!m_firstReports.empty()) {
        std::vector<double> offsets;
        for (const Sample& s : m_firstReports)
            offsets.push_back(s.offset);
        offset = earliestOf(offsets);
    }
    if (!offset)
        return;
    if (!m_firstReports.empty())
        m_lastNormal = m_firstReports.back();
    m_placed = true;
    constexpr double always = -std::numeric_limits<double>::infinity();
    m_segments.assign(1, Segment{always, *offset, true, std::nullopt, always});
    boundLastSegment();
    if (steady) {
        for (const Sample& s : m_firstReports)
            keep(s);
    }
}

double StreamClock::spread() const
{
    // Until the window has filled, the first reports tell how they scatter.
    std::vector<double> offsets;
    const auto take = [&](const auto& samples) {
        for (const Sample& s : samples)
            offsets.push_back(s.offset);
    };
    if (m_window.size() >= steadyReports)
        take(m_window);
    else
        take(m_firstReports);
    if (offsets.size() < 2)
        return 0;
    // Most of them: one that came very late says nothing of the rest.
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() * 9 / 10] - offsets.front();
}

double StreamClock::jumpThreshold() const
{
    return std::max(jumpSeconds, spread() + agreementSeconds);
}

double StreamClock::currentOffset() const
{
    return m_segments.empty() ? m_arrivalOffset.value_or(0) : m_segments.back().offset;
}

double StreamClock::placedOffset() const
{
    return m_segments.empty() ? currentOffset() : m_segments.back().placedOffset();
}

double StreamClock::timeOf(double frame) const
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
        if (frame >= it->fromFrame)
            return it->placedOffset() + frame / rate;
    }
    return placedOffset() + frame / rate;
}

double StreamClock::frameAt(double seconds) const
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
        const double frame = (seconds - it->placedOffset()) * rate;
        if (frame >= it->fromFrame)
            return frame;
    }
    return (seconds - placedOffset()) * rate;
}

double StreamClock::segmentOf(double frame) const
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
        if (frame >= it->fromFrame)
            return it->fromFrame;
    }
    return -std::numeric_limits<double>::infinity();
}

std::optional<double> StreamClock::nextSegmentAfter(double frame) const
{
    for (const Segment& segment : m_segments) {
        if (segment.fromFrame > frame)
            return segment.fromFrame;
    }
    return std::nullopt;
}

std::optional<double> StreamClock::settledUntil() const
{
    // The frames after a loss wait until enough reports have come to place
    // them well, and so does the silence in its place.
    if (!m_segments.empty() && !m_segments.back().settled)
        return m_segments.back().fromFrame - 1;
    if (!m_suspects.empty())
        return m_lastNormalFrame;
    if (!hasReports() && m_arrivalOffset)
        return std::numeric_limits<double>::infinity();
    return m_lastReportedFrame;
}
