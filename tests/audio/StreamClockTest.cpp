#include "audio/StreamClock.h"

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A monitor stream's reports on the PulseAudio daemon as the recorder got
// them after an output switch: seconds since the stream's first report, and
// how much earlier (ms) than the first one each put the stream's start. The
// server moves audio in blocks, and its reports are late by the same amount
// for a few tenths of a second at a time; the earliest, -18.13 ms, is where
// the stream's frames were captured.
const std::vector<std::pair<double, double>> monitorReports = {
    {0.000, 0.00},   {0.032, -0.14},  {0.059, -0.15},  {0.080, -0.16},  {0.102, -18.19}, {0.124, -18.17},
    {0.154, -18.18}, {0.172, -18.18}, {0.192, -18.18}, {0.222, 8.01},   {0.243, 7.66},   {0.264, 7.66},
    {0.294, 7.64},   {0.315, -18.12}, {0.352, -18.13}, {0.387, -18.13}, {0.408, 7.67},   {0.435, 7.68},
    {0.458, 7.68},   {0.473, 7.68},   {0.511, -10.83}, {0.526, -10.82}, {0.551, -10.83}, {0.577, -10.83},
    {0.601, -10.84}, {0.625, 10.69},  {0.662, 10.71},  {0.697, 10.74},  {0.722, -10.81}, {0.755, -10.83},
    {0.777, -10.81}, {0.795, -10.82}, {0.831, 7.22},   {0.869, 7.23},   {0.906, 7.21},   {0.978, -18.13},
    {1.040, 8.04},   {1.139, -18.11}, {1.272, 8.08},   {1.405, -18.12}, {1.522, -10.47}, {1.657, 7.59},
    {1.766, -18.13}, {1.832, 8.43},   {1.930, -18.15}, {1.991, -18.14}, {2.082, 8.44},   {2.221, 11.40},
};

} // namespace

// Once placed, the stream stays within a millisecond of where its frames were
// captured: from reports that come late by one amount for a while (the real
// ones above, whose first dozen after the settling all came late), and when a
// run of late reports follows the placing.
TEST(StreamClock, PlacesAStreamByItsEarliestReportsThoughTheyComeLateForAWhile)
{
    std::vector<std::pair<double, double>> lateAfterPlacing;
    for (int i = 0; i < 60; ++i)
        lateAfterPlacing.push_back({0.05 * i, i >= 10 && i < 14 ? -18.13 : (i < 24 ? 0.0 : 7.5)});
    const struct {
        const char* name;
        const std::vector<std::pair<double, double>>& reports;
        double earliest; // ms
        double placedBy;
    } cases[] = {{"a monitor after a switch", monitorReports, -18.13, 1.1},
                 {"late reports after the placing", lateAfterPlacing, -18.13, 1.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamClock clock;
        constexpr double start = 100;
        std::optional<double> placedAt;
        for (const auto& [seconds, earlier] : c.reports) {
            const double offset = start + earlier / 1000;
            const double at = start + seconds;
            clock.addReport({(at - offset) * StreamClock::rate, at});
            if (!clock.isPlaced())
                continue;
            placedAt = placedAt.value_or(seconds);
            EXPECT_NEAR(clock.timeOf(0), start + c.earliest / 1000, 0.001) << "at " << seconds << " s";
        }
        ASSERT_TRUE(placedAt.has_value());
        EXPECT_LE(*placedAt, c.placedBy);
    }
}

// A virtual source (a remapped or echo-cancelled microphone) reports late by
// anything up to a tenth of a second for seconds, while its pieces come a
// few milliseconds after they were captured: placed by its arrivals too, its
// frames sit within 3 ms of when they were captured from the start. An
// output's monitor, whose reports put its frames where they are heard, a
// tenth of a second after they come, is placed by its reports alone. Either
// way a loss moves the frames after it by the loss.
TEST(StreamClock, PlacesASourceThatReportsLateByWhenItsPiecesCame)
{
    const struct {
        const char* name;
        double reportsLateBy;
        double arrivalsLateBy;
        bool whereHeard;
    } cases[] = {{"a virtual source", 0.1, 0.002, false}, {"a monitor", 0.02, -0.1, true}};
    for (const auto& c : cases) {
        for (const double loss : {0.0, 0.3}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(loss);
            std::mt19937 random(7);
            std::uniform_real_distribution<double> reportLate(0.0, c.reportsLateBy);
            std::uniform_real_distribution<double> arrivalLate(c.arrivalsLateBy, c.arrivalsLateBy + 0.01);
            StreamClock clock;
            if (c.whereHeard)
                clock.placeWhereHeard();
            constexpr double start = 100;
            constexpr double lossAt = 8;
            // The frame captured at `seconds` (the loss's audio never came).
            const auto frameOf = [&](double seconds) {
                const double heard = seconds < start + lossAt ? seconds - start
                                                              : std::max(lossAt, seconds - start - loss);
                return heard * StreamClock::rate;
            };
            double nextReport = start;
            for (double t = start + 0.02; t < start + 15; t += 0.02) {
                while (nextReport <= t) {
                    clock.addReport({frameOf(nextReport - reportLate(random)), nextReport});
                    nextReport += 0.05;
                }
                clock.noteArrival(frameOf(t), t + arrivalLate(random));
                if (!clock.isPlaced() || (t > start + lossAt && t < start + lossAt + 2))
                    continue;
                const double seconds = t - 0.5;
                EXPECT_NEAR(clock.timeOf(frameOf(seconds)), seconds, 0.003) << "at " << t - start << " s";
            }
        }
    }
}
