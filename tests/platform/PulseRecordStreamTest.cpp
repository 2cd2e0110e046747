#include "platform/pulse/PulseContext.h"
#include "platform/pulse/PulseRecordStream.h"
#include "support/PulseTestTools.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"
#include "support/ToneDetector.h"

#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>

#include <gtest/gtest.h>

using namespace PulseTestTools;

namespace {

// Collects what a stream delivers, as 16-bit samples for the tone detector,
// with where each delivery lies in the stream and the timing reports.
struct Collector {
    std::mutex mutex;
    std::vector<int16_t> samples;
    std::atomic<int> deliveries{0};
    std::atomic<bool> ended{false};
    std::optional<Error> endError;
    bool framesFollowOn = true;
    // Each report, with when the delivery carrying it arrived and how many
    // frames had been delivered then.
    struct Report {
        PulseRecordStream::TimingReport report;
        double arrived;
        double framesDelivered;
    };
    std::vector<Report> reports;

    PulseRecordStream::DataHandler dataHandler()
    {
        return [this](const PulseRecordStream::Delivery& delivery) {
            const QByteArray& bytes = delivery.interleavedFloats;
            const auto* floats = reinterpret_cast<const float*>(bytes.constData());
            std::lock_guard lock(mutex);
            framesFollowOn = framesFollowOn && delivery.firstFrame == int64_t(samples.size() / 2);
            for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(float)); ++i)
                samples.push_back(int16_t(std::clamp(floats[i], -1.0f, 1.0f) * 32767));
            const double now = PulseRecordStream::steadySeconds();
            for (const PulseRecordStream::TimingReport& report : delivery.reports)
                reports.push_back({report, now, double(samples.size() / 2)});
            ++deliveries;
        };
    }
    PulseRecordStream::EndHandler endHandler()
    {
        return [this](const Error& error) {
            std::lock_guard lock(mutex);
            endError = error;
            ended = true;
        };
    }
    size_t frames()
    {
        std::lock_guard lock(mutex);
        return samples.size() / 2;
    }
};

} // namespace

TEST(PulseRecordStream, CapturesWhatASinkPlaysInSmallPieces)
{
    Collector collector;
    PulseRecordStream stream({QStringLiteral("test_sink.monitor"), QStringLiteral("Monitor test")},
                             collector.dataHandler(), collector.endHandler());
    stream.open();
    // The first monitor data can take a moment; start before playing.
    TonePlayer player(QStringLiteral("test_sink"), sineTone(440, 1.0));
    ASSERT_TRUE(player.wait());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return collector.frames() > 44100 * 1.5; }, 6000));
    stream.close();
    const int deliveries = collector.deliveries;
    QThread::msleep(100);
    EXPECT_EQ(collector.deliveries, deliveries) << "a closed stream delivers nothing more";

    std::lock_guard lock(collector.mutex);
    EXPECT_GT(ToneDetector::peakAmplitude(collector.samples, 2, 44100, 440), 0.3);
    EXPECT_LT(ToneDetector::peakAmplitude(collector.samples, 2, 44100, 1000), 0.05);
    // About 100 ms a piece: many deliveries per second of audio, no lumps.
    EXPECT_GT(collector.deliveries, 10);
    EXPECT_FALSE(collector.ended);
    EXPECT_TRUE(collector.framesFollowOn) << "each delivery starts where the one before ended";
}

TEST(PulseRecordStream, ReportsWhichFrameItsSourceCapturesWhen)
{
    Collector collector;
    PulseRecordStream stream({QStringLiteral("test_sink.monitor"), QStringLiteral("Timing test")},
                             collector.dataHandler(), collector.endHandler());
    TonePlayer player(QStringLiteral("test_sink"), sineTone(440, 3.0));
    stream.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return collector.frames() > 44100 * 2; }, 8000));
    stream.close();

    std::lock_guard lock(collector.mutex);
    // The first second's come fast, so a new stream is placed soon; then
    // about ten a second (fewer on a busy machine, whose slow answers are
    // left out).
    const double firstReport = collector.reports.front().report.seconds;
    const auto fast = std::count_if(collector.reports.begin(), collector.reports.end(), [&](const Collector::Report& r) {
        return r.report.seconds - firstReport < PulseRecordStream::firstReportsSeconds;
    });
    EXPECT_GE(fast, 8);
    const double reportSpan = collector.reports.back().report.seconds - firstReport;
    EXPECT_GE(double(collector.reports.size()) / reportSpan, 3.0);
    for (size_t i = 0; i < collector.reports.size(); ++i) {
        const Collector::Report& r = collector.reports[i];
        SCOPED_TRACE(i);
        // Made before the delivery that carries it, in order, on the clock
        // that the deliveries are timed by.
        EXPECT_LE(r.report.seconds, r.arrived);
        EXPECT_GT(r.report.seconds, r.arrived - 1.0);
        if (i > 0) {
            EXPECT_GT(r.report.seconds, collector.reports[i - 1].report.seconds);
            EXPECT_GE(r.report.frame, collector.reports[i - 1].report.frame);
        }
        // The frame being captured then is near what had been delivered: a
        // monitor's output plays what it took in a moment later.
        EXPECT_NEAR(r.report.frame, r.framesDelivered, 0.5 * 44100);
    }
    // The frames follow the clock: across the reports, frames and seconds
    // advance together. A busy server stamps some reports late (never
    // early), so the earliest of each third tells; the first half second's
    // are left out (PipeWire's very first report of a stream is off while it
    // settles its positions, and a recording's clock leaves them out too).
    auto earliestIn = [&](size_t from, size_t to) {
        double earliest = 1e9;
        for (size_t i = from; i < to; ++i) {
            const PulseRecordStream::TimingReport& r = collector.reports[i].report;
            earliest = std::min(earliest, r.seconds - r.frame / 44100);
        }
        return earliest;
    };
    const auto settled = size_t(std::find_if(collector.reports.begin(), collector.reports.end(),
                                             [&](const Collector::Report& r) { return r.report.seconds - firstReport >= 0.5; })
                                - collector.reports.begin());
    const size_t third = (collector.reports.size() - settled) / 3;
    ASSERT_GE(third, 3u);
    EXPECT_NEAR(earliestIn(settled, settled + third), earliestIn(collector.reports.size() - third, collector.reports.size()),
                0.01);
}

TEST(PulseRecordStream, OpeningAMissingSourceFails)
{
    PulseRecordStream stream({QStringLiteral("no_such_source"), QStringLiteral("Missing")}, {}, {});
    try {
        stream.open();
        FAIL() << "opened a source that does not exist";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("PulseAudio"));
        EXPECT_EQ(error.code(), PA_ERR_NOENTITY);
    }
}

TEST(PulseRecordStream, EndsInsteadOfMovingWhenItsSourceGoesAway)
{
    TemporaryModule sink(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=vanishing_sink")});
    Collector collector;
    PulseRecordStream stream({QStringLiteral("vanishing_sink.monitor"), QStringLiteral("Vanishing")},
                             collector.dataHandler(), collector.endHandler());
    stream.open();
    sink.remove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return collector.ended.load(); }));
    // Nothing of ours is left reading from another source.
    const uint32_t own = PulseContext::shared().ownClientIndex();
    const auto outputs = PulseContext::wait(PulseContext::shared().sourceOutputs());
    EXPECT_TRUE(std::none_of(outputs.begin(), outputs.end(),
                             [own](const PulseSourceOutputInfo& o) { return o.clientIndex == own; }));
}
