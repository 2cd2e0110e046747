// The player's own logic over an output driven by hand; what it sounds like
// through the sound server is in AudioPlayerPulseTest.
#include "audio/AudioPlayerManager.h"
#include "audio/FakePlaybackOutput.h"
#include "audio/ToneFiles.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Frames per second of the fake output: playFor turns seconds into frames with it, and
// heardFrequency and the heard-length checks read the recording at it.
constexpr int kRate = 44100;

// Clamps each sample to -1..1 before scaling, so an out-of-range sample saturates instead of
// wrapping: 1.2 gives 32767, and 0.5 gives 16383 because the cast truncates 16383.5.
std::vector<int16_t> toInt16(const std::vector<float>& samples)
{
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float sample : samples)
        out.push_back(static_cast<int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767));
    return out;
}

class AudioPlayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 500 Hz for the first second, then 1000 Hz for two.
        m_path = m_dir.filePath(QStringLiteral("tones.mp3"));
        ToneFiles::write(m_path, {{1.0, 500}, {2.0, 1000}});
        auto output = std::make_unique<FakePlaybackOutput>();
        // The raw pointer is taken before the unique_ptr is moved into the player, which then owns
        // the fake; m_output stays usable only while m_player lives.
        m_output = output.get();
        m_player = std::make_unique<AudioPlayerManager>(std::move(output));
    }

    // Plays `seconds` of output through the fake, as the sound server would,
    // and lets the position timer see it.
    void playFor(double seconds)
    {
        // The cast truncates: 0.5 s gives 22050 frames, and 0.25 s gives 11025.
        const auto frames = static_cast<int64_t>(seconds * kRate);
        m_output->deliver(frames);
        m_output->hear(frames);
        settle();
    }

    // The predicate is never true, so this is a fixed 80 ms wait, long enough for the player's
    // position timer to run.
    void settle() { TestEnvironment::waitUntil([] { return false; }, 80); }

    // Loads and waits until the worker has opened (or failed to open) it.
    void open(const QString& path)
    {
        m_player->load(path);
        ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !m_player->isOpening(); }, 10000));
    }

    double heardFrequency(double fromSeconds, double seconds) const
    {
        // heard is interleaved stereo, hence the channel count of 2; fromSeconds and seconds are
        // measured from the start of heard, so tests clear it to measure from a fresh point.
        return ToneFiles::frequencyAt(toInt16(m_output->heard), 2, kRate, fromSeconds, seconds);
    }

    // Declared first so it is destroyed last, after the player that may still hold the tone file
    // open.
    QTemporaryDir m_dir;
    QString m_path;
    FakePlaybackOutput* m_output = nullptr;
    std::unique_ptr<AudioPlayerManager> m_player;
};

TEST_F(AudioPlayerManagerTest, StopRewindsWhatPlaysNextNotOnlyThePosition)
{
    open(m_path);
    m_player->play();
    playFor(2.0);
    ASSERT_NEAR(m_player->currentTime(), 2.0, 0.01);
    ASSERT_NEAR(heardFrequency(1.5, 0.3), 1000, 10);

    m_player->stop();
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 0.0);

    // Emptied so that heardFrequency's offsets count from the second play rather than from the
    // first.
    m_output->heard.clear();
    m_player->play();
    playFor(0.5);
    EXPECT_NEAR(heardFrequency(0.1, 0.3), 500, 10);
    EXPECT_NEAR(m_player->currentTime(), 0.5, 0.01);
}

TEST_F(AudioPlayerManagerTest, PositionCountsWhatWasHeardAtTheRate)
{
    // The player is reopened for each rate, and setRate comes before open. Position is heard time
    // times rate: 0.6 s heard at 2.0 reads 1.2, and at 0.75 it reads 0.45.
    for (float rate : {1.0f, 2.0f, 0.75f}) {
        SCOPED_TRACE(rate);
        m_output->heard.clear();
        m_player->setRate(rate);
        open(m_path);
        m_player->play();
        // A second rendered, 0.6 s of it heard: the rest is still queued.
        m_output->deliver(kRate);
        m_output->hear(static_cast<int64_t>(0.6 * kRate));
        settle();
        EXPECT_NEAR(m_player->currentTime(), 0.6 * rate, 0.01);

        // The whole file takes its length divided by the rate.
        for (int i = 0; i < 400 && m_player->isPlaying(); ++i) {
            // Each step renders and hears 2205 frames (50 ms). The 400-step cap allows 20 s, well
            // above the longest run here: 3 s at 0.75 takes 4 s.
            m_output->deliver(kRate / 20);
            m_output->hear(kRate / 20);
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(m_player->isPlaying());
        EXPECT_EQ(m_player->currentTime(), 0.0);
        // Samples divided by two channels, then by the rate. A 3 s file at 2.0 gives about 132300
        // samples, which is 1.5 s.
        const double heardSeconds = static_cast<double>(m_output->heard.size()) / 2 / kRate;
        EXPECT_NEAR(heardSeconds, m_player->duration() / rate, 0.05);
        // Same tones, whatever the rate.
        EXPECT_NEAR(heardFrequency(0.2 / rate, 0.4 / rate), 500, 15);
        EXPECT_NEAR(heardFrequency(2.0 / rate, 0.4 / rate), 1000, 15);
    }
}

TEST_F(AudioPlayerManagerTest, RateChosenWhilePausedWaitsForPlay)
{
    m_player->setRate(1.5f);
    open(m_path);
    m_player->play();
    playFor(0.4);
    // 0.4 s heard at 1.5 is 0.6 s of the file.
    EXPECT_NEAR(m_player->currentTime(), 0.6, 0.01) << "the rate set before loading applies";

    m_player->pause();
    m_player->setRate(2.0f);
    EXPECT_EQ(m_player->playbackRate(), 2.0f);
    // Paused, the output still fills its buffer: at the old rate.
    m_output->deliver(kRate / 10);
    m_player->play();
    playFor(0.25);
    // The 0.02 tolerance holds only if all 0.25 s heard after play counts at 2.0 (0.25 × 2 = 0.5).
    // Counting the 0.1 s taken while paused at 1.5 instead would give 0.45.
    EXPECT_NEAR(m_player->currentTime(), 0.6 + 0.5, 0.02);
}

TEST_F(AudioPlayerManagerTest, PlayNearTheEndStartsOver)
{
    open(m_path);
    const double duration = m_player->duration();
    // Allows two MP3 frames of 1152 samples, about 0.052 s, around the 3 s written.
    ASSERT_NEAR(duration, 3.0, 2 * 1152.0 / kRate);
    struct Case {
        double position;
        double expected;
    };
    // 50 ms before the end, play restarts from 0 and 500 Hz is heard. 150 ms before the end, it
    // plays on from there in the 1000 Hz part.
    for (const Case& c : {Case{duration - 0.05, 0.0}, Case{duration - 0.15, duration - 0.15}}) {
        SCOPED_TRACE(c.position);
        // Pausing first makes each case seek from a stopped transport, even after the previous
        // case's play.
        m_player->pause();
        m_player->seek(c.position);
        m_player->play();
        EXPECT_DOUBLE_EQ(m_player->currentTime(), c.expected);
        m_output->heard.clear();
        playFor(0.1);
        EXPECT_NEAR(heardFrequency(0.0, 0.1), c.expected == 0.0 ? 500 : 1000, 15);
    }
}

TEST_F(AudioPlayerManagerTest, AFileThatCannotBeOpenedLeavesNothingLoaded)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone.mp3"));
    open(m_path);
    m_player->seek(1.0);

    testing::internal::CaptureStdout();
    open(missing);
    const std::string printed = testing::internal::GetCapturedStdout();

    // rfind with position 0 can only match at index 0, so this checks that the printed text starts
    // with the message and the missing file's URL.
    EXPECT_EQ(printed.rfind("Failed to load audio file at " + QUrl::fromLocalFile(missing).toString().toStdString() + ": ", 0), 0u)
        << printed;
    // The failed path is still reported as loaded, while length and position fall back to zero.
    EXPECT_EQ(m_player->currentLoadedURL(), missing);
    EXPECT_EQ(m_player->duration(), 0.0);
    EXPECT_EQ(m_player->currentTime(), 0.0);
    m_player->play();
    m_player->seek(2.0);
    m_player->skipForward(15);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 0.0);
    // No transport call opened the output, including the earlier successful load, which was never
    // played.
    EXPECT_EQ(m_output->opens, 0);
}

// Ten minutes of 250 Hz, made of one short file back to back (our files carry
// no header): its open scans every frame, long after a short file's is done.
QString writeLongFile(const QDir& dir)
{
    const QString part = dir.filePath(QStringLiteral("part.mp3"));
    ToneFiles::write(part, {{3.0, 250}});
    QFile in(part);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QString path = dir.filePath(QStringLiteral("long.mp3"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // 200 copies of the 3 s part make 600 s, the length passed to load in the test below.
    for (int i = 0; i < 200; ++i)
        out.write(bytes);
    return path;
}

TEST_F(AudioPlayerManagerTest, TheNewestLoadWinsOverAnOpenStillRunning)
{
    const QString longPath = writeLongFile(QDir(m_dir.path()));
    // The second argument is a known length, shown before the open finishes. play is issued while
    // the open is still running.
    m_player->load(longPath, 600);
    m_player->play();
    EXPECT_TRUE(m_player->isOpening());
    m_player->load(m_path, 3.0);
    EXPECT_FALSE(m_player->isPlaying()) << "the play was for the older file";
    // The spies are created after the newer load, so they see only what the older open might
    // publish when it ends.
    QSignalSpy loadedURLs(m_player.get(), &AudioPlayerManager::currentLoadedURLChanged);
    QSignalSpy durations(m_player.get(), &AudioPlayerManager::durationChanged);

    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !m_player->isOpening(); }, 10000));
    // Whenever the older open ends, it changes nothing.
    settle();
    EXPECT_EQ(m_player->currentLoadedURL(), m_path);
    EXPECT_TRUE(loadedURLs.isEmpty());
    // The newer file is about 3 s long, so any value above 10 s could only come from the 600 s
    // file.
    for (const QList<QVariant>& change : durations)
        EXPECT_LT(change.at(0).toDouble(), 10.0) << "the older file's length was published";
    EXPECT_NEAR(m_player->duration(), 3.0, 2 * 1152.0 / kRate);
    EXPECT_FALSE(m_player->isPlaying());

    m_player->play();
    playFor(0.5);
    EXPECT_NEAR(heardFrequency(0.1, 0.3), 500, 10) << "the newer file plays";
}

TEST_F(AudioPlayerManagerTest, WhatIsAskedWhileTheFileOpensHappensOnceItIsOpen)
{
    struct Case {
        const char* name;
        bool missingFile;
        double seekTo; // < 0: no seek
        bool play;
        bool pauseAfter;
        bool expectPlaying;
        double expectTime;
        double expectHz; // 0: nothing heard
    };
    // A seek past the end clamps to 2.5 s, the length known at load time, even though the file
    // itself holds 3 s.
    const Case cases[] = {
        {"play", false, -1, true, false, true, 0.0, 500},
        {"seek, then play", false, 1.5, true, false, true, 1.5, 1000},
        {"play, then pause", false, -1, true, true, false, 0.0, 0},
        {"seek only", false, 2.0, false, false, false, 2.0, 0},
        {"a seek past the known length", false, 99, false, false, false, 2.5, 0},
        {"play a file that cannot be opened", true, 1.0, true, false, false, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_output->heard.clear();
        const QString path = c.missingFile ? m_dir.filePath(QStringLiteral("gone.mp3")) : m_path;
        // The library says 2.5 s; the file holds 3.
        m_player->load(path, 2.5);
        EXPECT_TRUE(m_player->isOpening());
        EXPECT_EQ(m_player->duration(), 2.5) << "the known length shows at once";
        if (c.seekTo >= 0)
            m_player->seek(c.seekTo);
        if (c.play)
            m_player->play();
        if (c.pauseAfter)
            m_player->pause();
        EXPECT_EQ(m_player->isPlaying(), c.play && !c.pauseAfter) << "the transport shows the choice at once";

        // Only the open prints (why a file failed); what fails above must show.
        testing::internal::CaptureStdout();
        // Stdout is captured from here on so the missing file's message stays out of the log,
        // while the expectations above it still print.
        const bool openEnded = TestEnvironment::waitUntil([this] { return !m_player->isOpening(); }, 10000);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(openEnded);
        if (c.missingFile)
            EXPECT_EQ(m_player->duration(), 0.0);
        else
            EXPECT_NEAR(m_player->duration(), 3.0, 2 * 1152.0 / kRate);
        EXPECT_EQ(m_player->isPlaying(), c.expectPlaying);
        EXPECT_NEAR(m_player->currentTime(), c.expectTime, 1e-6);
        // 0.2 s is rendered and heard; only the first 0.15 s is analysed. When no play is
        // expected, the check requires that nothing reached heard.
        m_output->deliver(kRate / 5);
        m_output->hear(kRate / 5);
        if (c.expectHz > 0)
            EXPECT_NEAR(heardFrequency(0.0, 0.15), c.expectHz, 15);
        else
            EXPECT_TRUE(m_output->heard.empty());
        // Stops between cases so each load starts from a stopped transport.
        m_player->stop();
    }
}

} // namespace
