// The detector's microphone signals over the test sound server.
#include "FakeMeetingClock.h"
#include "FakeMeetingProbes.h"

#include "common/Settings.h"
#include "platform/ParecRecorder.h"
#include "platform/pulse/PulseRecordStream.h"
#include "services/meetings/MeetingDetector.h"
#include "services/meetings/SystemAudioInputProbe.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SystemAudioInputProbe, MeetingAppRecordingShowsUpAsCapturing)
{
    SystemAudioInputProbe probe;
    // Waits for an idle microphone first, so the spy created below counts only the changes this
    // test causes.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !probe.isDefaultMicRunning(false); }));
    QSignalSpy micChanges(&probe, &AudioInputProbe::defaultMicStateChanged);

    // The recorder opens a capture stream named like Zoom's engine, and the probe is expected to
    // report it under the us.zoom.xos bundle ID.
    ParecRecorder zoom(QStringLiteral("ZOOM VoiceEngine"));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return probe.activeAudioInputBundleIDs().contains(QStringLiteral("us.zoom.xos")); }));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return probe.isDefaultMicRunning(true); }));
    // Exactly one change so far: the default microphone went from idle to running.
    EXPECT_EQ(micChanges.count(), 1);

    // A second capturing application joins while the microphone already runs.
    ParecRecorder chrome(QStringLiteral("Google Chrome"));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return probe.activeAudioInputBundleIDs().contains(QStringLiteral("com.google.chrome")); }));

    zoom.stop();
    chrome.stop();
    // The bundle list empties only after both streams are gone.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return probe.activeAudioInputBundleIDs().isEmpty(); }));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !probe.isDefaultMicRunning(false); }));
    // Two changes in all. The second recorder added none, because the microphone was already
    // running, and stopping both recorders gave a single running-to-idle change.
    EXPECT_EQ(micChanges.count(), 2);
}

class MeetingDetectorPulseTest : public testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
        auto fakeClock = std::make_unique<FakeMeetingClock>();
        auto fakeWindows = std::make_unique<FakeWindowList>();
        auto fakeApps = std::make_unique<FakeRunningApplications>();
        // Raw pointers are taken before the unique_ptrs move into the detector, which then owns
        // the fakes. The pointers stay valid only as long as the detector lives.
        clock = fakeClock.get();
        windows = fakeWindows.get();
        apps = fakeApps.get();
        // Only the audio probe is real here, so its reports come from the test sound server.
        detector = std::make_unique<MeetingDetector>(
            MeetingDetector::Probes{std::move(fakeClock), std::move(fakeWindows), std::move(fakeApps),
                                    std::make_unique<SystemAudioInputProbe>()},
            *settings);
        // Lets the check started at construction finish before any test changes the fakes.
        clock->waitWhile([d = detector.get()] { return d->isCheckRunning(); });
        // Acceptance is answered by reporting the recording started straight back, without a
        // recording control in between.
        detector->onStartRecordingRequested
            = [this](const DetectedMeeting& meeting) { detector->notifyRecordingStarted(meeting, true); };
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    FakeMeetingClock* clock = nullptr;
    FakeWindowList* windows = nullptr;
    FakeRunningApplications* apps = nullptr;
    std::unique_ptr<MeetingDetector> detector;
};

TEST_F(MeetingDetectorPulseTest, MeetTabIsOfferedOnceTheBrowserRecords)
{
    windows->list = QList{MeetingWindow{QStringLiteral("Meet - abc-defg-hij - Google Chrome"),
                                        QStringLiteral("Google Chrome"), QStringLiteral("com.google.chrome"),
                                        QRect(0, 0, 1200, 800)}};
    // One poll with the Meet tab open while Chrome is not capturing must not offer the call.
    clock->advance(2.5);
    EXPECT_FALSE(detector->detectedMeeting());

    ParecRecorder chrome(QStringLiteral("Google Chrome"));
    // The fake clock advances inside the wait because the real stream reaches the probe on its own
    // schedule. Each try runs one more check.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        clock->advance(2.5);
        return detector->detectedMeeting().has_value();
    }));
}

// Our own recording of the call keeps the microphone running; the open Zoom
// application must not make the ended call look present for that reason.
TEST_F(MeetingDetectorPulseTest, OwnRecordingDoesNotHideTheEndOfACall)
{
    windows->list = QList{MeetingWindow{QStringLiteral("Zoom Meeting"), QStringLiteral("zoom.us"),
                                        QStringLiteral("us.zoom.xos"), QRect(0, 0, 1200, 800)}};
    clock->advance(2.5);
    ASSERT_TRUE(detector->detectedMeeting());
    detector->confirmStartRecording();

    // Opens a capture stream of our own, with a delivery handler that ignores the data. It stands
    // for the app's recording of the call.
    PulseRecordStream recording({QStringLiteral("test_mic"), QStringLiteral("Zoom - Meeting")},
                                [](const PulseRecordStream::Delivery&) {}, {});
    recording.open();
    SystemAudioInputProbe probe;
    // A separate probe confirms that the sound server sees the microphone running before the call
    // ends.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return probe.isDefaultMicRunning(false); }));

    windows->list = QList<MeetingWindow>{}; // the meeting window closed
    apps->applications = {{QStringLiteral("us.zoom.xos")}}; // the application stays open
    // Runs eight polls without the window. The end prompt appears only if our own stream is not
    // counted as someone else using the microphone.
    clock->advance(2.5 * 8);
    EXPECT_TRUE(detector->meetingEndPrompt());
    recording.close();
}
