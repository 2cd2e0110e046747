/*
 * Tests WaveformBars::downsampleAmplitudes, which turns recorded amplitudes into a set number of
 * bars. Empty input gives random bars between 0.1 and 0.6. Input no longer than the bar count
 * comes back unchanged. Longer input is cut into buckets, each blended from its RMS and peak, then
 * spread so the lowest bar is 0.12 and the highest is 1.
 */
#include "viewmodels/WaveformBars.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::Each;
using ::testing::FloatEq;
using ::testing::Ge;
using ::testing::Le;

namespace {

TEST(WaveformBars, NoAmplitudesGiveRandomBarsBetweenPointOneAndPointSix)
{
    const QList<float> bars = WaveformBars::downsampleAmplitudes({}, 120);
    ASSERT_EQ(bars.size(), 120);
    EXPECT_THAT(bars, Each(Ge(0.1f)));
    EXPECT_THAT(bars, Each(Le(0.6f)));
    EXPECT_TRUE(WaveformBars::downsampleAmplitudes({}, 0).isEmpty());
}

TEST(WaveformBars, NoMoreAmplitudesThanBarsAreKeptAsTheyAre)
{
    QList<float> amplitudes;
    for (int i = 0; i < 50; ++i)
        amplitudes.append(0.01f * static_cast<float>(i));
    EXPECT_EQ(WaveformBars::downsampleAmplitudes(amplitudes, 120), amplitudes);
}

TEST(WaveformBars, TwoAmplitudesPerBarSpreadFromPointTwelveToOne)
{
    QList<float> amplitudes;
    for (int i = 0; i < 240; ++i)
        amplitudes.append(static_cast<float>(i % 40) / 40.0f);
    const QList<float> bars = WaveformBars::downsampleAmplitudes(amplitudes, 120);
    ASSERT_EQ(bars.size(), 120);
    // Values i % 40 / 40 run from 0 to 0.975, so the pairs range from quiet to loud; the spread
    // sends the quietest to 0.12 and the loudest to 1.
    EXPECT_FLOAT_EQ(*std::min_element(bars.begin(), bars.end()), 0.12f);
    EXPECT_FLOAT_EQ(*std::max_element(bars.begin(), bars.end()), 1.0f);
    // Louder pairs give higher bars.
    EXPECT_LT(bars.at(0), bars.at(10));
}

TEST(WaveformBars, EqualAmplitudesGiveFlatLowBars)
{
    const QList<float> bars = WaveformBars::downsampleAmplitudes(QList<float>(240, 0.4f), 120);
    ASSERT_EQ(bars.size(), 120);
    // With every bucket equal there is no range to spread over, so each bar takes the floor value
    // 0.12.
    EXPECT_THAT(bars, Each(FloatEq(0.12f)));
}

TEST(WaveformBars, BarBlendsLoudnessAndPeak)
{
    // Buckets {1, 1}, {0, 1}, {0, 0}: 0.7 * rms + 0.3 * peak gives 1, 0.795 and
    // 0; shaped: 1, 0.12 + 0.88 * 0.795^0.75, 0.12.
    const QList<float> bars = WaveformBars::downsampleAmplitudes({1, 1, 0, 1, 0, 0}, 3);
    ASSERT_EQ(bars.size(), 3);
    EXPECT_FLOAT_EQ(bars.at(0), 1.0f);
    EXPECT_NEAR(bars.at(1), 0.8609f, 1e-4);
    EXPECT_FLOAT_EQ(bars.at(2), 0.12f);
}

} // namespace
