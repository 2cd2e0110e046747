/*
 * Simulates a microphone and a system-audio source as a sound server delivers them, one SourceFeed
 * per source. A feed walks its streams in order, cutting each into pieces of 2,000 to 6,000
 * frames. StreamFrames maps each frame to its capture time at the device's rate, splitting the
 * stream into segments at losses. Every frame carries the capture tick coded as codeFloor + tick %
 * codeModulus, and next() hands out whichever feed's pending piece arrives first. captured()
 * answers from the configured streams and losses, while delivered() answers from the ticks
 * actually written into pieces.
 */
#include "CaptureSimulation.h"

#include <algorithm>
#include <cmath>

namespace {

// One stretch of a stream's frames captured one after another.
struct Segment {
    // The index, within the stream, of the first frame of this segment.
    int64_t firstFrame;
    // The capture time of that frame in seconds.
    double firstTime;
};

// Where a stream's frames were captured: losses skip what was captured
// during them.
class StreamFrames {
public:
    explicit StreamFrames(const CaptureSimulation::Stream& stream)
        : m_deviceRate(CaptureSimulation::rate * (1 + stream.ppm * 1e-6))
    {
        m_segments.push_back({0, stream.start});
        std::vector<std::pair<double, double>> losses = stream.losses;
        // Losses are sorted by moment so each new segment is measured from the one before it.
        std::sort(losses.begin(), losses.end());
        for (const auto& [moment, seconds] : losses) {
            const Segment& last = m_segments.back();
            // Frames from the segment's start up to the loss, rounded up. For a segment {0, 0.0}
            // with a 0.5 s loss at 1.0 s, frame 44,100 starts a new segment captured at 1.5 s.
            const int64_t frame = last.firstFrame + int64_t(std::ceil((moment - last.firstTime) * m_deviceRate));
            m_segments.push_back({frame, moment + seconds});
        }
    }

    double timeOf(int64_t frame) const
    {
        const Segment& s = segmentOf(frame);
        return s.firstTime + double(frame - s.firstFrame) / m_deviceRate;
    }
    // How many frames were captured by `seconds`.
    int64_t capturedBy(double seconds) const
    {
        int64_t count = 0;
        for (size_t i = 0; i < m_segments.size(); ++i) {
            const Segment& s = m_segments[i];
            if (seconds < s.firstTime)
                break;
            const int64_t until = i + 1 < m_segments.size() ? m_segments[i + 1].firstFrame
                                                             : std::numeric_limits<int64_t>::max();
            count = std::min(until, s.firstFrame + int64_t(std::floor((seconds - s.firstTime) * m_deviceRate)) + 1);
        }
        return count;
    }
    // The first frame after `frame` that follows a loss.
    int64_t nextLossAfter(int64_t frame) const
    {
        for (const Segment& s : m_segments) {
            if (s.firstFrame > frame)
                return s.firstFrame;
        }
        // With no later loss this is the int64 maximum, so the piece-length minimum ignores it.
        return std::numeric_limits<int64_t>::max();
    }

private:
    const Segment& segmentOf(int64_t frame) const
    {
        // The scan runs from the last segment back, so a frame gets the latest segment it has
        // reached; frames before 0 fall back to the first segment.
        for (size_t i = m_segments.size(); i-- > 0;) {
            if (frame >= m_segments[i].firstFrame)
                return m_segments[i];
        }
        return m_segments.front();
    }

    double m_deviceRate;
    std::vector<Segment> m_segments;
};

} // namespace

// Makes one source's deliveries one after another.
class CaptureSimulation::SourceFeed {
public:
    SourceFeed(AudioMixer::Source which, Source source, const std::vector<HoldUp>& holdUps, double until,
               unsigned seed)
        : m_which(which)
        , m_source(std::move(source))
        , m_holdUps(holdUps)
        , m_until(until)
        , m_delivered(size_t(until * rate) + 2, false)
        , m_random(seed)
    {
        startStream();
    }

    std::optional<Delivery> next()
    {
        while (m_stream < m_source.streams.size()) {
            const Stream& stream = m_source.streams[m_stream];
            // A stream is finished once every frame it captured by its end, or by `until` if
            // earlier, has been handed out; the loop then opens the next stream.
            const int64_t capturedByEnd = m_frames->capturedBy(std::min(stream.end, m_until));
            if (m_frame >= capturedByEnd) {
                ++m_stream;
                startStream();
                continue;
            }
            return piece(stream, capturedByEnd);
        }
        return std::nullopt;
    }

    bool captured(double seconds) const
    {
        for (const Stream& stream : m_source.streams) {
            // Works from the configured ranges: a moment counts if some stream covers it in
            // [start, end) and none of that stream's losses does.
            if (seconds < stream.start || seconds >= stream.end)
                continue;
            const bool lost = std::any_of(stream.losses.begin(), stream.losses.end(), [&](const auto& loss) {
                return seconds >= loss.first && seconds < loss.first + loss.second;
            });
            if (!lost)
                return true;
        }
        return false;
    }
    bool delivered(int64_t tick) const { return tick >= 0 && size_t(tick) < m_delivered.size() && m_delivered[size_t(tick)]; }

private:
    void startStream()
    {
        // Also called after the last stream; it then leaves the state as it is, and next() returns
        // nothing.
        if (m_stream >= m_source.streams.size())
            return;
        const Stream& stream = m_source.streams[m_stream];
        m_frames = std::make_unique<StreamFrames>(stream);
        m_frame = 0;
        m_lastArrival = stream.start;
        // The first timing report falls 25 ms after the stream starts.
        m_nextReport = stream.start + 0.025;
    }

    double delayed(double arrival) const
    {
        for (const HoldUp& hold : m_holdUps) {
            // Only the first matching hold-up applies. With a hold-up from 2.0 to 3.0 s and a lag
            // of 0.1 s, an arrival at 2.5 or 3.05 moves to 3.1, while one at 3.2 stays.
            if (arrival >= hold.from && arrival < hold.until + m_source.holdUpLag)
                return std::max(arrival, hold.until + m_source.holdUpLag);
        }
        return arrival;
    }

    Delivery piece(const Stream& stream, int64_t capturedByEnd)
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> pieceFrames(2000, 6000);
        const bool isMic = m_which == AudioMixer::Source::Microphone;
        // A piece holds no loss.
        const int64_t count = std::min<int64_t>(
            {pieceFrames(m_random), capturedByEnd - m_frame, m_frames->nextLossAfter(m_frame) - m_frame});
        Delivery delivery;
        delivery.source = m_which;
        delivery.samples.resize(size_t(count) * 2);
        // The frames of a piece follow on at the device's rate.
        const double firstTick = m_frames->timeOf(m_frame) * rate;
        // The tick step per frame carries the device's drift: at 100 ppm it is about 0.9999 ticks
        // per frame.
        const double ticksPerFrame = (m_frames->timeOf(m_frame + 1) - m_frames->timeOf(m_frame)) * rate;
        for (int64_t i = 0; i < count; ++i) {
            const auto tick = int64_t(firstTick + double(i) * ticksPerFrame + 0.5);
            // For example, tick 30,000 gives 2,000 + 5,000 = 7,000.
            const auto code = int16_t(codeFloor + tick % codeModulus);
            delivery.samples[size_t(i) * 2] = isMic ? code : 0;
            delivery.samples[size_t(i) * 2 + 1] = isMic ? 0 : code;
            // Ticks past the table are coded but not recorded.
            if (size_t(tick) < m_delivered.size())
                m_delivered[size_t(tick)] = true;
        }
        const double captured = m_frames->timeOf(m_frame + count - 1);
        // The arrival is the last frame's capture time plus latency, plus a uniform jitter in [0,
        // latencyJitter).
        double arrival = captured + m_source.latency + m_source.latencyJitter * unit(m_random);
        // Each arrival lies at least 1 µs after the previous one, so a source's pieces keep their
        // order even when a hold-up bunches them.
        arrival = std::max(delayed(arrival), m_lastArrival + 1e-6);
        // The reports asked for since the last piece; none while held up.
        while (m_nextReport <= arrival) {
            // A report is dropped if a hold-up would delay its moment, or if it falls more than 50
            // ms past the stream's end.
            if (delayed(m_nextReport) == m_nextReport && m_nextReport < stream.end + 0.05) {
                // Creep grows linearly through each period: with reportCreep 0.2 and a period of 1
                // s, a report at 3.25 s lags by 0.05 s.
                const double creep = m_source.reportCreep * std::fmod(m_nextReport, m_source.creepPeriod) / m_source.creepPeriod;
                const double seen = m_nextReport - m_source.reportJitter * unit(m_random) - creep;
                // The report gives the number of frames captured by the moment it saw, paired with
                // the moment it was made.
                delivery.timing.reports.push_back({double(m_frames->capturedBy(seen)), m_nextReport});
            }
            // Fast for the stream's first second, as the server is asked.
            m_nextReport += m_nextReport - stream.start < 1.0 ? 0.025 : 0.1;
        }
        delivery.arrival = arrival;
        // Ids 101, 102, … for the microphone's streams and 201, 202, … for the system's.
        delivery.timing.streamId = (isMic ? 100 : 200) + m_stream + 1;
        // Frames are counted within the current stream; the count restarts at 0 with each new
        // stream.
        delivery.timing.firstFrame = m_frame;
        delivery.timing.arrivalSeconds = arrival;
        m_lastArrival = arrival;
        m_frame += count;
        return delivery;
    }

    AudioMixer::Source m_which;
    Source m_source;
    std::vector<HoldUp> m_holdUps;
    double m_until;
    std::vector<bool> m_delivered;
    std::mt19937 m_random;
    size_t m_stream = 0;
    std::unique_ptr<StreamFrames> m_frames;
    int64_t m_frame = 0;
    double m_lastArrival = 0;
    double m_nextReport = 0;
};

CaptureSimulation::CaptureSimulation(Source microphone, Source system, std::vector<HoldUp> holdUps, double until,
                                     unsigned seed)
{
    m_feeds[0] = std::make_unique<SourceFeed>(AudioMixer::Source::Microphone, std::move(microphone), holdUps, until, seed);
    // The seeds differ by one, so the two sources draw different piece lengths and jitter.
    m_feeds[1] = std::make_unique<SourceFeed>(AudioMixer::Source::System, std::move(system), holdUps, until, seed + 1);
}

CaptureSimulation::~CaptureSimulation() = default;

std::optional<CaptureSimulation::Delivery> CaptureSimulation::next()
{
    for (size_t i = 0; i < 2; ++i) {
        if (!m_pending[i])
            m_pending[i] = m_feeds[i]->next();
    }
    if (!m_pending[0] && !m_pending[1])
        return std::nullopt;
    // The piece that arrives earlier goes first; on a tie the microphone's wins.
    const size_t first = !m_pending[1] || (m_pending[0] && m_pending[0]->arrival <= m_pending[1]->arrival) ? 0 : 1;
    Delivery delivery = std::move(*m_pending[first]);
    m_pending[first].reset();
    return delivery;
}

bool CaptureSimulation::captured(AudioMixer::Source which, double seconds) const
{
    return m_feeds[which == AudioMixer::Source::Microphone ? 0 : 1]->captured(seconds);
}

bool CaptureSimulation::delivered(AudioMixer::Source which, int64_t tick) const
{
    return m_feeds[which == AudioMixer::Source::Microphone ? 0 : 1]->delivered(tick);
}

std::optional<int64_t> CaptureSimulation::decode(int16_t code, int64_t expected)
{
    // Codes below half the floor, 0 included, count as silence.
    if (code < codeFloor / 2)
        return std::nullopt;
    // The tick nearest `expected` that leaves this remainder.
    const int64_t value = code - codeFloor;
    // Adding half the modulus before flooring picks the nearest match. For code 7,000 (value
    // 5,000) and expected 42,000, shifted is 49,500, turns is 1 and the result is 30,000, which is
    // 12,000 away, nearer than 55,000.
    const int64_t shifted = expected - value + codeModulus / 2;
    // This is floor division written out, because C++ division truncates toward zero for negative
    // values.
    const int64_t turns = shifted >= 0 ? shifted / codeModulus : -((-shifted + codeModulus - 1) / codeModulus);
    return value + turns * codeModulus;
}
