/*
 * Checks PulseCaptureMonitor against a live sound server whose default source is test_mic. Other
 * processes' capture streams, started as parec clients, must appear in otherCaptureStreams and run
 * the default source. A PulseRecordStream of our own must run it without counting as another's,
 * and a new default source must be followed. The monitor learns of changes asynchronously, so
 * every check polls with waitUntil.
 */
#include "ParecRecorder.h"

#include "platform/pulse/PulseCaptureMonitor.h"
#include "platform/pulse/PulseRecordStream.h"
#include "support/PulseTestTools.h"
#include "support/SharedConnectionDefaults.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// True when any stream the monitor lists as another's capture carries that application name.
bool hasStream(const PulseCaptureMonitor& monitor, const QString& applicationName)
{
    for (const PulseSourceOutputInfo& stream : monitor.otherCaptureStreams()) {
        if (stream.applicationName == applicationName)
            return true;
    }
    return false;
}

// What the server and the monitor each hold, for a failure's message.
std::string bothViews(const PulseCaptureMonitor& monitor)
{
    // With false, the running flag counts every stream on the source, our own included, as the
    // tests below show.
    QString text = QStringLiteral("monitor: default source %1, running %2, streams of others:")
                       .arg(monitor.defaultSourceName())
                       .arg(monitor.isDefaultSourceRunning(false));
    for (const PulseSourceOutputInfo& stream : monitor.otherCaptureStreams())
        text += QStringLiteral(" %1 on source %2;").arg(stream.applicationName).arg(stream.sourceIndex);
    text += QStringLiteral("\nserver: default source ") + PulseTestTools::pactl({QStringLiteral("get-default-source")});
    text += QStringLiteral("\n") + PulseTestTools::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    text += QStringLiteral("\n") + PulseTestTools::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    return text.toStdString();
}

} // namespace

class PulseCaptureMonitorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The waits make each test start with test_mic as default and nothing running on it, so
        // signal counts begin from a known state.
        ASSERT_TRUE(PulseContext::shared().isConnected());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return monitor.defaultSourceName() == QStringLiteral("test_mic"); }));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !monitor.isDefaultSourceRunning(false); }));
    }

    PulseCaptureMonitor monitor{PulseContext::shared()};
};

TEST_F(PulseCaptureMonitorTest, AnotherProcessRecordingShowsUpAndRunsTheDefaultSource)
{
    // The spy exists before parec starts, so both the start and the stop are counted: one change
    // each, two in all.
    QSignalSpy changes(&monitor, &PulseCaptureMonitor::defaultSourceRunningChanged);
    ParecRecorder zoom(QStringLiteral("ZOOM VoiceEngine"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return hasStream(monitor, QStringLiteral("ZOOM VoiceEngine")); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return monitor.isDefaultSourceRunning(false); }));
    EXPECT_TRUE(monitor.isDefaultSourceRunning(true));
    EXPECT_EQ(changes.count(), 1);

    for (const PulseSourceOutputInfo& stream : monitor.otherCaptureStreams()) {
        EXPECT_NE(stream.clientIndex, PA_INVALID_INDEX); // the remapped microphone's own stream is left out
        if (stream.applicationName == QStringLiteral("ZOOM VoiceEngine")) {
            // parec is an alias of pacat, so the server reports pacat as its process binary.
            EXPECT_EQ(stream.processBinary, QStringLiteral("pacat"));
        }
    }

    zoom.stop();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !hasStream(monitor, QStringLiteral("ZOOM VoiceEngine")); }));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !monitor.isDefaultSourceRunning(false); }));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(PulseCaptureMonitorTest, OwnRecordingRunsTheSourceButIsNotSomeoneElses)
{
    // Opens a stream of our own on test_mic; the delivery callback drops the audio.
    PulseRecordStream own({QStringLiteral("test_mic"), QStringLiteral("Own recording")}, [](const PulseRecordStream::Delivery&) {}, {});
    own.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return monitor.isDefaultSourceRunning(false); }));
    // True counts only others' streams, so our own stream, which made the false query true, leaves
    // this one false.
    EXPECT_FALSE(monitor.isDefaultSourceRunning(true));
    EXPECT_TRUE(monitor.otherCaptureStreams().isEmpty());

    ParecRecorder other(QStringLiteral("Firefox"));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return monitor.isDefaultSourceRunning(true); }));
    EXPECT_TRUE(hasStream(monitor, QStringLiteral("Firefox")));
    own.close();
}

TEST_F(PulseCaptureMonitorTest, FollowsANewDefaultSource)
{
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    ParecRecorder onMonitor(QStringLiteral("Recorder"), QStringLiteral("test_sink.monitor"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return hasStream(monitor, QStringLiteral("Recorder")); }));
    // The recorder sits on the sink's monitor, not on the default source, so the default stays
    // idle.
    EXPECT_FALSE(monitor.isDefaultSourceRunning(false));

    QSignalSpy changes(&monitor, &PulseCaptureMonitor::defaultSourceRunningChanged);
    PulseTestTools::pactl({QStringLiteral("set-default-source"), QStringLiteral("test_sink.monitor")});
    // PipeWire's session manager makes the new default; on a busy machine it
    // may take a few seconds to get to it.
    const bool followed = TestEnvironment::waitUntil([&] { return monitor.isDefaultSourceRunning(true); }, 15000);
    // Both views are taken before the default is put back, so a failure shows the state that
    // failed.
    const std::string views = followed ? std::string() : bothViews(monitor);
    // test_mic is restored before the expectations, so a failed check still leaves later tests
    // their default.
    PulseTestTools::pactl({QStringLiteral("set-default-source"), QStringLiteral("test_mic")});
    EXPECT_TRUE(followed) << views;
    EXPECT_GE(changes.count(), 1);
    // Confirms the restored default reached the monitor before the next test's setup waits on it.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return monitor.defaultSourceName() == QStringLiteral("test_mic"); }));
}
