/*
 * Tests WaveformExtractor, which reads an audio file through a DecoderService, reduces each
 * decoded buffer to one RMS level with bufferLevels, and turns those levels into bars with
 * barsFromLevels. The fixture extracts from real MP3 tones, written by writeToneMp3, through
 * Mp3DecoderAdapter. The later tests use ScriptedDecoder instead, whose reads return fixed blocks,
 * to pin down decoding errors, levels across channels and cancelling mid-read. A missing, empty,
 * non-audio or cancelled file gives no result, while a readable file asked for zero bars gives an
 * empty list.
 */
#include "viewmodels/WaveformExtractor.h"

#include "viewmodels/adapters/Mp3DecoderAdapter.h"
#include "viewmodels/collaborators/DecoderService.h"

#include "ToneMp3.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using ::testing::Each;
using ::testing::FloatEq;
using ::testing::Ge;
using ::testing::Le;

namespace {

class WaveformExtractorTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::optional<QList<float>> extract(const QString& name, int targetCount,
                                        const std::atomic_bool* cancelled = nullptr) const
    {
        // A null cancel flag is passed unless a test gives one.
        return m_extractor.extractWaveformFromFile(path(name), targetCount, cancelled);
    }
    QTemporaryDir m_dir;
    const WaveformExtractor m_extractor{std::make_shared<Mp3DecoderAdapter>()};
};

TEST_F(WaveformExtractorTest, ARisingToneGivesRisingBarsFromPointTwelveToOne)
{
    // 15 seconds: some 160 buffers, more than one per bar.
    writeToneMp3(path("rise.mp3"), 15, [](double t) { return t / 15; });
    const auto bars = extract("rise.mp3", 120);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->size(), 120);
    EXPECT_THAT(*bars, Each(Ge(0.12f)));
    EXPECT_THAT(*bars, Each(Le(1.0f)));
    // The tone's amplitude starts at 0, so the first bar is the floor 0.12 and the last one is
    // near the top.
    EXPECT_FLOAT_EQ(bars->front(), 0.12f);
    EXPECT_GT(bars->back(), 0.95f);
    // Rising on the whole: each tenth above the one before.
    for (int tenth = 1; tenth < 10; ++tenth)
        EXPECT_GT(bars->at(tenth * 12 + 6), bars->at((tenth - 1) * 12 + 6)) << tenth;
}

TEST_F(WaveformExtractorTest, SilenceGivesEqualBarsAtPointTwelve)
{
    writeToneMp3(path("silence.mp3"), 15, [](double) { return 0.0; });
    const auto bars = extract("silence.mp3", 120);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->size(), 120);
    EXPECT_THAT(*bars, Each(FloatEq(0.12f)));
}

TEST_F(WaveformExtractorTest, AFileOfFewerBuffersThanBarsStillFillsEveryBarWithinRange)
{
    // One second: about eleven buffers for 120 bars.
    writeToneMp3(path("short.mp3"), 1, [](double) { return 0.5; });
    const auto levels = m_extractor.bufferLevels(path("short.mp3"));
    ASSERT_TRUE(levels);
    // Fewer levels than bars, so some buckets get no buffer at all.
    EXPECT_LT(levels->size(), 120);
    const auto bars = extract("short.mp3", 120);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->size(), 120);
    EXPECT_THAT(*bars, Each(Ge(0.12f)));
    EXPECT_THAT(*bars, Each(Le(1.0f)));
    // The buckets without a buffer are the lowest bars.
    EXPECT_FLOAT_EQ(*std::min_element(bars->begin(), bars->end()), 0.12f);
}

TEST_F(WaveformExtractorTest, NoBarsAskedOfAReadableFileIsAnEmptyListNotNothing)
{
    writeToneMp3(path("tone.mp3"), 1, [](double) { return 0.5; });
    const auto bars = extract("tone.mp3", 0);
    ASSERT_TRUE(bars);
    EXPECT_TRUE(bars->isEmpty());
}

TEST_F(WaveformExtractorTest, AMissingEmptyOrNonAudioFileGivesNothing)
{
    TestFiles::writeFile(path("empty.mp3"), {});
    TestFiles::writeFile(path("notes.mp3"), QByteArray("These are meeting notes, not audio.\n").repeated(200));
    for (const QString name : {"missing.mp3", "empty.mp3", "notes.mp3"})
        EXPECT_FALSE(extract(name, 120)) << name.toStdString();
}

TEST_F(WaveformExtractorTest, ACancelledExtractionGivesNothing)
{
    writeToneMp3(path("tone.mp3"), 1, [](double) { return 0.5; });
    // Already set before the call, so extraction gives up before producing any result.
    const std::atomic_bool cancelled{true};
    EXPECT_FALSE(extract("tone.mp3", 120, &cancelled));
}

TEST(WaveformExtractorBars, BucketsBlendMeanAndPeakBeforeTheyAreSpread)
{
    // Two levels per bar, each bar 0.7 x mean + 0.3 x peak of its two.
    const QList<float> levels{0.1f, 0.1f, 0.3f, 0.5f, 0.5f, 0.8f};
    const float low = 0.1f;
    // Bucket {0.3, 0.5} has mean 0.4 and peak 0.5, so 0.28 + 0.15 = 0.43; the high bucket gives
    // 0.455 + 0.24 = 0.695, and the low one gives 0.1.
    const float middle = 0.7f * 0.4f + 0.3f * 0.5f;
    const float high = 0.7f * 0.65f + 0.3f * 0.8f;
    const auto bars = WaveformExtractor::barsFromLevels(levels, 3);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->size(), 3);
    EXPECT_FLOAT_EQ(bars->at(0), 0.12f);
    // The middle bar is placed between low and high: (0.43 - 0.1) / (0.695 - 0.1) ≈ 0.555, raised
    // to 0.75 ≈ 0.643, giving 0.12 + 0.88 × 0.643 ≈ 0.686.
    EXPECT_NEAR(bars->at(1), 0.12f + 0.88f * std::pow((middle - low) / (high - low), 0.75f), 1e-5);
    EXPECT_FLOAT_EQ(bars->at(2), 1.0f);
    // No levels give no result, unlike asking a readable file for zero bars.
    EXPECT_FALSE(WaveformExtractor::barsFromLevels({}, 120));
}

// A decoder that hands out the given blocks, one per read; an empty block
// stands for a decoding error.
class ScriptedDecoder : public DecoderService {
public:
    int channels = 1;
    // Each block holds interleaved samples, `channels` of them per frame.
    QList<std::vector<int16_t>> blocks;
    // Runs after each read.
    std::function<void()> afterRead;

    std::unique_ptr<Reader> open(const QString&) const override { return std::make_unique<ScriptedReader>(*this); }

private:
    class ScriptedReader : public Reader {
    public:
        explicit ScriptedReader(const ScriptedDecoder& decoder)
            : m_decoder(decoder)
        {
        }
        int channelCount() const override { return m_decoder.channels; }
        int64_t read(int16_t* samples, int64_t maxFrames) override
        {
            // Past the last block a read returns 0, the end of the file.
            if (m_next >= m_decoder.blocks.size())
                return 0;
            const std::vector<int16_t>& block = m_decoder.blocks.at(m_next++);
            // Frames are the block's size divided by channels, capped at maxFrames; samples past
            // the cap are dropped, because the next read moves on to the next block.
            const int64_t frames = std::min<int64_t>(int64_t(block.size()) / m_decoder.channels, maxFrames);
            std::copy_n(block.begin(), frames * m_decoder.channels, samples);
            if (m_decoder.afterRead)
                m_decoder.afterRead();
            // An empty block copies nothing and reports -1, a decoding error.
            return block.empty() ? -1 : frames;
        }

    private:
        // A reference, so the decoder must outlive every reader it opens.
        const ScriptedDecoder& m_decoder;
        qsizetype m_next = 0;
    };
};

TEST(WaveformExtractorDecoder, ADecodingErrorEndsTheFileWhereItStands)
{
    auto decoder = std::make_shared<ScriptedDecoder>();
    decoder->blocks = {std::vector<int16_t>(100, 16384), std::vector<int16_t>(100, 8192), {},
                       std::vector<int16_t>(100, 32767)};
    // The first two blocks give 16384 / 32768 = 0.5 and 8192 / 32768 = 0.25; the empty third block
    // ends the reading, so the full-scale fourth block is never counted.
    const auto levels = WaveformExtractor(decoder).bufferLevels(QStringLiteral("any.mp3"));
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 2);
    EXPECT_FLOAT_EQ(levels->at(0), 0.5f);
    EXPECT_FLOAT_EQ(levels->at(1), 0.25f);
}

TEST(WaveformExtractorDecoder, EachLevelIsTheRmsOfAllChannelsTogether)
{
    auto decoder = std::make_shared<ScriptedDecoder>();
    decoder->channels = 2;
    // Left at half scale, right silent: the mean square is half the left's.
    std::vector<int16_t> block;
    for (int frame = 0; frame < 50; ++frame)
        block.insert(block.end(), {16384, 0});
    decoder->blocks = {block};
    const auto levels = WaveformExtractor(decoder).bufferLevels(QStringLiteral("any.mp3"));
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 1);
    // Mean square (0.5² + 0²) / 2 = 0.125, so the RMS is √0.125 = 0.5 / √2 ≈ 0.354.
    EXPECT_NEAR(levels->at(0), 0.5f / std::sqrt(2.0f), 1e-6);
}

TEST(WaveformExtractorDecoder, ACancelDuringTheReadGivesNothing)
{
    auto decoder = std::make_shared<ScriptedDecoder>();
    decoder->blocks = QList<std::vector<int16_t>>(10, std::vector<int16_t>(100, 16384));
    std::atomic_bool cancelled{false};
    int reads = 0;
    // Sets the flag during the third read; reads staying at 3 shows the extractor checks the flag
    // between reads and stops without a fourth.
    decoder->afterRead = [&] {
        if (++reads == 3)
            cancelled = true;
    };
    EXPECT_FALSE(WaveformExtractor(decoder).extractWaveformFromFile(QStringLiteral("any.mp3"), 120, &cancelled));
    EXPECT_EQ(reads, 3);
}

} // namespace
