/*
 * Tests how RecordingTimeline maps wall-clock seconds onto recorded positions across a pause, a
 * stop and a restart. Positions scale recorded seconds by RecordingTimeline::rate.
 */
#include "audio/RecordingTimeline.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

TEST(RecordingTimeline, LeavesPausesAndWhatFollowsTheStopOut)
{
    // Started at 10 s, paused from 12 s to 15 s, stopped at 16 s.
    RecordingTimeline timeline;
    timeline.start(10);
    timeline.pause(12);
    timeline.resume(15);
    timeline.pause(16);
    const double r = RecordingTimeline::rate;
    struct Case {
        double seconds;
        std::optional<double> position;
        double reached;
    };
    // Example: at 15.5 s the recording holds 10–12 (2 s) plus 15–15.5 (0.5 s), so both values are
    // 2.5·r. At 13 s, inside the pause, there is no position, but 2·r has been reached.
    for (const Case& c : {Case{9.5, std::nullopt, 0}, Case{10, 0.0, 0}, Case{11, 1 * r, 1 * r},
                          Case{13, std::nullopt, 2 * r}, Case{15, 2 * r, 2 * r}, Case{15.5, 2.5 * r, 2.5 * r},
                          Case{16, std::nullopt, 3 * r}, Case{100, std::nullopt, 3 * r}}) {
        EXPECT_EQ(timeline.positionOf(c.seconds), c.position) << c.seconds;
        EXPECT_DOUBLE_EQ(timeline.reachedBy(c.seconds), c.reached) << c.seconds;
    }
    // From 13 s, inside the pause, the next recorded moment is the resume at 15 s. From 15.5 s,
    // inside the last stretch, no later start exists.
    EXPECT_EQ(timeline.nextRecordedAfter(13), 15.0);
    EXPECT_EQ(timeline.nextRecordedAfter(9), 10.0);
    EXPECT_EQ(timeline.nextRecordedAfter(15.5), std::nullopt);

    // A new recording forgets the old one's stretches.
    timeline.start(50);
    EXPECT_EQ(timeline.positionOf(51), 1 * r);
    EXPECT_EQ(timeline.positionOf(11), std::nullopt);
}
