/*
 * Unit tests drive MeetingDetector entirely on fakes: a clock the test advances in 2.5 s poll
 * steps, a window list, running applications and audio inputs whose fields the test writes
 * directly. A FakeRecordingControl answers the detector's start and stop requests and reports back
 * through notifyRecordingStarted and notifyRecordingStopped, so offers, acceptance, cooldowns and
 * the end-of-call countdown play out in sequence. Scripted window lists with delays check that
 * gathering runs off the main thread and that stale results are dropped. Each test sets the fakes,
 * advances the clock and reads detectedMeeting, meetingEndPrompt and autoStopCountdown.
 */
#include "FakeMeetingClock.h"
#include "FakeMeetingProbes.h"

#include "common/Settings.h"
#include "services/RecordingControl.h"
#include "services/meetings/MeetingDetector.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The two switches read by the detector. SetUp registers both as true by default, and single tests
// store false to turn one off.
const QString kAutoDetect = QStringLiteral("nimbrel_autoDetectMeetings");
const QString kAutoStopPrompt = QStringLiteral("nimbrel_autoStopMeetingPrompt");

// The owner name and bundle ID here are the ones the detector must recognise as Zoom.
MeetingWindow zoomWindow(const QString& title = QStringLiteral("Zoom Meeting - Design review"))
{
    return MeetingWindow{title, QStringLiteral("zoom.us"), QStringLiteral("us.zoom.xos"), QRect(0, 0, 1200, 800)};
}

MeetingWindow chromeWindow(const QString& title)
{
    return MeetingWindow{title, QStringLiteral("Google Chrome"), QStringLiteral("com.google.chrome"),
                         QRect(0, 0, 1200, 800)};
}

// Stands in for the view model: starts and stops recordings when asked and
// reports them back to the detector, as the application core does.
class FakeRecordingControl : public RecordingControl {
public:
    // Holds a reference to the detector. The fixture declares control after detector, so control
    // is destroyed first.
    explicit FakeRecordingControl(MeetingDetector& detector)
        : m_detector(detector)
    {
    }

    RecorderState recorderState() const override
    {
        return recording ? RecorderState::recording : RecorderState::idle;
    }
    double recordingDuration() const override { return 0; }

    // A start while already recording is ignored, so titles gets one entry per real recording. An
    // untitled start is logged as "New Recording". The detector is told whether the start came
    // from a meeting through fromMeeting.has_value().
    void startNewRecording(const std::optional<QString>& customTitle,
                           const std::optional<DetectedMeeting>& fromMeeting) override
    {
        if (recording)
            return;
        recording = true;
        titles.append(customTitle.value_or(QStringLiteral("New Recording")));
        m_detector.notifyRecordingStarted(fromMeeting, fromMeeting.has_value());
    }

    // A stop while idle is ignored, so stops counts only real stops, and each of those is reported
    // to the detector.
    void stopRecording() override
    {
        if (!recording)
            return;
        recording = false;
        ++stops;
        m_detector.notifyRecordingStopped();
    }

    bool recording = false;
    QStringList titles;
    int stops = 0;

private:
    MeetingDetector& m_detector;
};

} // namespace

class MeetingDetectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own settings file in a temporary directory.
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
        settings->registerDefaults({{kAutoDetect, true}, {kAutoStopPrompt, true}});
    }

    void makeDetector()
    {
        auto fakeClock = std::make_unique<FakeMeetingClock>();
        auto fakeWindows = std::make_unique<FakeWindowList>();
        auto fakeApps = std::make_unique<FakeRunningApplications>();
        auto fakeAudio = std::make_unique<FakeAudioInputs>();
        clock = fakeClock.get();
        windows = fakeWindows.get();
        apps = fakeApps.get();
        audio = fakeAudio.get();
        detector = std::make_unique<MeetingDetector>(
            MeetingDetector::Probes{std::move(fakeClock), std::move(fakeWindows), std::move(fakeApps),
                                    std::move(fakeAudio)},
            *settings);
        // Accepting an offer starts a recording titled after the meeting, with the meeting passed
        // along so the detector can follow it.
        control = std::make_unique<FakeRecordingControl>(*detector);
        detector->onStartRecordingRequested = [this](const DetectedMeeting& meeting) {
            control->startNewRecording(meeting.suggestedRecordingTitle(), meeting);
        };
        detector->onStopRecordingRequested = [this] { control->stopRecording(); };
        // Waits out the check begun at construction, then settles, so every test starts with one
        // window-list call made.
        clock->waitWhile([d = detector.get()] { return d->isCheckRunning(); });
        clock->settle(); // the first check runs at once
    }

    // A detector whose window list answers from `script`; the test waits
    // for its checks itself.
    ScriptedWindowList& makeDetectorWithWindows(QList<ScriptedWindowList::Answer> script)
    {
        auto fakeClock = std::make_unique<FakeMeetingClock>();
        auto scripted = std::make_unique<ScriptedWindowList>(std::move(script));
        auto fakeAudio = std::make_unique<FakeAudioInputs>();
        clock = fakeClock.get();
        audio = fakeAudio.get();
        ScriptedWindowList& list = *scripted;
        detector = std::make_unique<MeetingDetector>(
            MeetingDetector::Probes{std::move(fakeClock), std::move(scripted),
                                    std::make_unique<FakeRunningApplications>(), std::move(fakeAudio)},
            *settings);
        return list;
    }

    // Runs the main thread's events until no check is under way.
    bool waitForChecks(int timeoutMs = 10000)
    {
        // Sleeps 1 ms between settles so the worker can finish. Returns false if a check still
        // runs after timeoutMs.
        QElapsedTimer waited;
        waited.start();
        do {
            QThread::msleep(1);
            clock->settle();
        } while (detector->isCheckRunning() && waited.elapsed() < timeoutMs);
        return !detector->isCheckRunning();
    }

    // Polls until the given number of checks have run.
    void checks(int count) { clock->advance(2.5 * count); }

    // A Zoom call offered and accepted: its recording is being followed.
    void recordZoomCall()
    {
        windows->list = QList{zoomWindow()};
        checks(1);
        ASSERT_TRUE(detector->detectedMeeting());
        // Accepting the offer makes the fake control record, and the detector then follows this
        // call.
        detector->confirmStartRecording();
        ASSERT_TRUE(control->recording);
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    FakeMeetingClock* clock = nullptr;
    FakeWindowList* windows = nullptr;
    FakeRunningApplications* apps = nullptr;
    FakeAudioInputs* audio = nullptr;
    std::unique_ptr<MeetingDetector> detector;
    std::unique_ptr<FakeRecordingControl> control;
};

// Starting and stopping -----------------------------------------------------

TEST_F(MeetingDetectorTest, FirstLaunchMonitorsWithOneTimerAndOneListener)
{
    // The settings are replaced before makeDetector, with nothing stored and no defaults, so
    // detection is on by default. The one window-list call is the first check, which runs at once.
    settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("fresh.ini"))); // no defaults registered
    makeDetector();
    EXPECT_TRUE(detector->isDetectionEnabled());
    EXPECT_EQ(windows->calls, 1);
    EXPECT_EQ(clock->activeTimers(), 1);
    EXPECT_EQ(audio->listeners(), 1);

    // Enabling twice more must not add a second timer or listener, but the value does get stored.
    detector->setIsDetectionEnabled(true);
    detector->setIsDetectionEnabled(true);
    EXPECT_EQ(clock->activeTimers(), 1);
    EXPECT_EQ(audio->listeners(), 1);
    EXPECT_TRUE(settings->isStored(kAutoDetect));
}

TEST_F(MeetingDetectorTest, StoredOffLeavesTheDetectorIdleUntilSwitchedOn)
{
    settings->setValue(kAutoDetect, false);
    makeDetector();
    windows->list = QList{zoomWindow()};
    checks(4);
    // A microphone change is ignored too while detection is off.
    audio->announceMicChange();
    clock->settle();
    EXPECT_FALSE(detector->isDetectionEnabled());
    EXPECT_EQ(windows->calls, 0);
    EXPECT_EQ(clock->activeTimers(), 0);

    QSignalSpy enabled(detector.get(), &MeetingDetector::isDetectionEnabledChanged);
    // Switching on emits once, stores true, and runs an immediate check that finds the Zoom window
    // on settle.
    detector->setIsDetectionEnabled(true);
    clock->settle();
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_TRUE(settings->boolValue(kAutoDetect));
    EXPECT_TRUE(detector->detectedMeeting());

    // Switching off clears the offer and releases the timer and the microphone listener.
    detector->setIsDetectionEnabled(false);
    EXPECT_FALSE(detector->detectedMeeting());
    EXPECT_EQ(clock->activeTimers(), 0);
    EXPECT_EQ(audio->listeners(), 0);
}

TEST_F(MeetingDetectorTest, MicrophoneChangeChecksBetweenPolls)
{
    makeDetector();
    windows->list = QList{zoomWindow()};
    // A microphone change runs a check without the clock moving, so the call count goes from 1 to
    // 2.
    audio->announceMicChange();
    clock->settle();
    EXPECT_EQ(windows->calls, 2);
    EXPECT_TRUE(detector->detectedMeeting());
}

// The gathering runs on a worker ------------------------------------------------

TEST_F(MeetingDetectorTest, ASlowGatheringLeavesTheMainThreadFreeAndIsNotStartedTwice)
{
    // The first answer takes 3000 ms and the next comes at once.
    ScriptedWindowList& windowList = makeDetectorWithWindows({{3000, {zoomWindow()}}, {0, {zoomWindow()}}});
    int beatsWhileGathering = 0;
    QTimer beat;
    beat.setInterval(20);
    // Counts main-thread timer ticks while the worker is inside the slow answer.
    QObject::connect(&beat, &QTimer::timeout, [&] { beatsWhileGathering += windowList.gathering ? 1 : 0; });
    beat.start();

    QElapsedTimer mainThread;
    mainThread.start();
    clock->settle(); // the first check starts
    ASSERT_TRUE(detector->isCheckRunning());
    // Waits until the worker has actually entered the slow answer.
    while (!windowList.gathering && mainThread.elapsed() < 1000)
        QThread::msleep(1);
    clock->advance(2.5); // a poll falls due while it runs: nothing more to learn
    audio->announceMicChange(); // a change may come after its reads: one more check
    clock->settle();
    // settle returned long before the 3 s answer, so the main thread did not block on it.
    EXPECT_LT(mainThread.elapsed(), 1500) << "the main thread waited for the gathering";
    EXPECT_EQ(windowList.calls, 1);
    EXPECT_FALSE(detector->detectedMeeting());

    ASSERT_TRUE(waitForChecks());
    EXPECT_GE(beatsWhileGathering, 20) << "the main thread's timers stopped while it gathered";
    EXPECT_TRUE(detector->detectedMeeting());
    // The poll that fell due during the check was dropped, and the microphone change queued
    // exactly one more check.
    EXPECT_EQ(windowList.calls, 2); // the check the change asked for, and no other

    clock->advance(2.5);
    ASSERT_TRUE(waitForChecks());
    EXPECT_EQ(windowList.calls, 3);
}

TEST_F(MeetingDetectorTest, AnAnswerGatheredBeforeDetectionWasSwitchedOffIsDropped)
{
    // One slow answer, during which detection is switched off.
    ScriptedWindowList& windowList = makeDetectorWithWindows({{1500, {zoomWindow()}}});
    QSignalSpy announced(detector.get(), &MeetingDetector::meetingDetectedAnnounced);
    clock->settle();
    ASSERT_TRUE(detector->isCheckRunning());
    detector->setIsDetectionEnabled(false);
    ASSERT_TRUE(waitForChecks());
    // The answer arrived after the switch and was discarded: no offer and no announcement.
    EXPECT_FALSE(detector->detectedMeeting());
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(windowList.calls, 1);
}

// The older check ends after the switch; a fresh one takes its place.
TEST_F(MeetingDetectorTest, SwitchedOffAndOnDuringACheckOnlyTheFreshCheckCounts)
{
    const MeetingWindow retro = zoomWindow(QStringLiteral("Zoom Meeting - Retro"));
    ScriptedWindowList& windowList = makeDetectorWithWindows({{1500, {zoomWindow()}}, {0, {retro}}});
    QSignalSpy announced(detector.get(), &MeetingDetector::meetingDetectedAnnounced);
    clock->settle();
    ASSERT_TRUE(detector->isCheckRunning());
    detector->setIsDetectionEnabled(false);
    detector->setIsDetectionEnabled(true);
    ASSERT_TRUE(waitForChecks());
    // Two calls: the stale one ran to its end, and a fresh check started after switching back on.
    EXPECT_EQ(windowList.calls, 2);
    ASSERT_EQ(announced.count(), 1);
    // Only the fresh check's Retro window was announced. The stale check's Design review window
    // was not.
    EXPECT_EQ(detector->detectedMeeting()->suggestedRecordingTitle(), QStringLiteral("Zoom - Retro"));
}

// The offer -----------------------------------------------------------------

TEST_F(MeetingDetectorTest, OffersACallOnceAndReplacesItWhenTheTitleChanges)
{
    makeDetector();
    QSignalSpy announced(detector.get(), &MeetingDetector::meetingDetectedAnnounced);
    windows->list = QList{zoomWindow()};
    checks(1);
    ASSERT_TRUE(detector->detectedMeeting());
    // A copy is kept to compare against later polls.
    const DetectedMeeting first = *detector->detectedMeeting();
    EXPECT_EQ(first.suggestedRecordingTitle(), QStringLiteral("Zoom - Design review"));
    EXPECT_EQ(first.detectedAt, clock->now());

    // Three more polls with the same title neither announce again nor move detectedAt.
    checks(3);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(detector->detectedMeeting(), first); // first detection time kept

    // A changed title counts as a new meeting and is announced again.
    windows->list = QList{zoomWindow(QStringLiteral("Zoom Meeting - Retro"))};
    checks(1);
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(detector->detectedMeeting()->meetingDetail, QStringLiteral("Retro"));

    // An empty window list withdraws the offer.
    windows->list = QList<MeetingWindow>{};
    checks(1);
    EXPECT_FALSE(detector->detectedMeeting());
}

TEST_F(MeetingDetectorTest, DismissedCallWaitsFullCooldown)
{
    makeDetector();
    QSignalSpy announced(detector.get(), &MeetingDetector::meetingDetectedAnnounced);
    windows->list = QList{zoomWindow()};
    checks(1);
    detector->dismissDetectedMeeting();
    EXPECT_FALSE(detector->detectedMeeting());

    // The cooldown lasts 120 s from the dismissal. The check at 119 s still falls inside it, and
    // the poll at 120 s (48 × 2.5) offers the call again.
    clock->advance(119); // 47 polls, all within the cooldown
    audio->announceMicChange(); // one more check at exactly 119 s
    clock->settle();
    EXPECT_FALSE(detector->detectedMeeting());
    EXPECT_EQ(announced.count(), 1);

    clock->advance(1); // the poll at exactly 120 s
    EXPECT_TRUE(detector->detectedMeeting());
    EXPECT_EQ(announced.count(), 2);
}

// The cooldown applies only to the dismissed title, so a meeting with another title is offered at
// the next poll.
TEST_F(MeetingDetectorTest, DismissalKeysOnTheTitleSoAnotherMeetingIsOfferedAtOnce)
{
    makeDetector();
    windows->list = QList{zoomWindow()};
    checks(1);
    detector->dismissDetectedMeeting();
    windows->list = QList{zoomWindow(QStringLiteral("Zoom Meeting - Retro"))};
    checks(1);
    ASSERT_TRUE(detector->detectedMeeting());
    EXPECT_EQ(detector->detectedMeeting()->suggestedRecordingTitle(), QStringLiteral("Zoom - Retro"));
}

TEST_F(MeetingDetectorTest, AcceptingStartsARecordingTitledAfterTheCall)
{
    makeDetector();
    windows->list = QList{zoomWindow()};
    checks(1);
    // Accepting clears the offer, so a second confirm has nothing to start.
    detector->confirmStartRecording();
    EXPECT_EQ(control->titles, QStringList{QStringLiteral("Zoom - Design review")});
    EXPECT_FALSE(detector->detectedMeeting());

    detector->confirmStartRecording(); // nothing on offer any more
    EXPECT_EQ(control->titles.size(), 1);
}

// A Meet tab is offered only while Chrome captures. After the dismissal's 120 s cooldown, the
// default microphone being used by someone else is enough on its own.
TEST_F(MeetingDetectorTest, GoogleMeetNeedsTheMicrophone)
{
    makeDetector();
    windows->list = QList{chromeWindow(QStringLiteral("Meet - abc-defg-hij - Google Chrome"))};
    checks(1);
    EXPECT_FALSE(detector->detectedMeeting());

    audio->capturing = {QStringLiteral("com.google.chrome")};
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting());

    detector->dismissDetectedMeeting();
    clock->advance(120);
    audio->capturing.clear();
    audio->micUsedByOthers = true; // the default microphone runs for someone
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting());
}

TEST_F(MeetingDetectorTest, ExitSignalWithdrawsTheOffer)
{
    makeDetector();
    audio->capturing = {QStringLiteral("com.google.chrome")};
    windows->list = QList{chromeWindow(QStringLiteral("Meet - abc-defg-hij - Google Chrome"))};
    checks(1);
    ASSERT_TRUE(detector->detectedMeeting());
    // A "Call ended" window of the same browser withdraws the offer, even though the Meet tab is
    // still listed.
    windows->list = QList{chromeWindow(QStringLiteral("Call ended - Google Chrome")),
                          chromeWindow(QStringLiteral("Meet - abc-defg-hij - Google Chrome"))};
    checks(1);
    EXPECT_FALSE(detector->detectedMeeting());
}

TEST_F(MeetingDetectorTest, RunningApplicationsCountOnlyWhileTheMicrophoneOrZoomEngineRuns)
{
    makeDetector();
    // With no window list, the detector falls back to running applications. Teams is offered,
    // titled "Microsoft Teams Call" and with no window title, only once someone else uses the
    // microphone.
    windows->list = std::nullopt; // no display to ask
    apps->applications = {{QStringLiteral("org.mozilla.firefox")}, {QStringLiteral("com.microsoft.teams")}};
    checks(1);
    EXPECT_FALSE(detector->detectedMeeting());

    audio->micUsedByOthers = true;
    checks(1);
    ASSERT_TRUE(detector->detectedMeeting());
    EXPECT_EQ(detector->detectedMeeting()->suggestedRecordingTitle(), QStringLiteral("Microsoft Teams Call"));
    EXPECT_FALSE(detector->detectedMeeting()->windowTitle);
}

TEST_F(MeetingDetectorTest, NoOfferWhileAnOrdinaryRecordingRuns)
{
    makeDetector();
    windows->list = QList{zoomWindow()};
    checks(1);
    // A plain recording clears the offer. While it runs, neither polls nor microphone changes read
    // the window list.
    control->startNewRecording(std::nullopt, std::nullopt);
    EXPECT_FALSE(detector->detectedMeeting()); // cleared when the recording started

    const int callsBefore = windows->calls;
    checks(10);
    audio->announceMicChange();
    clock->settle();
    EXPECT_EQ(windows->calls, callsBefore);
    EXPECT_FALSE(detector->detectedMeeting());

    // Once the plain recording stops, the call is offered at the next poll, since no detected call
    // was stopped.
    control->stopRecording();
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting()); // not a detected call: no cooldown
}

TEST_F(MeetingDetectorTest, StoppingATrackedRecordingByHandPutsTheCallOnCooldown)
{
    makeDetector();
    recordZoomCall();
    // A hand stop of a followed recording starts the 120 s cooldown. It still holds after 47 polls
    // (117.5 s), and the 48th poll, at 120 s, offers the call.
    control->stopRecording();
    checks(47); // 117.5 s
    EXPECT_FALSE(detector->detectedMeeting());
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting());
}

// The end of a tracked call -------------------------------------------------

TEST_F(MeetingDetectorTest, SevenMissesAndAHitStartOver)
{
    // Seven polls without the window, then one with it, reset the absence count. Seven more misses
    // give no prompt, and the eighth consecutive miss does.
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(7);
    windows->list = QList{zoomWindow()};
    checks(1);
    windows->list = QList<MeetingWindow>{};
    checks(7);
    EXPECT_FALSE(detector->meetingEndPrompt());

    QSignalSpy ended(detector.get(), &MeetingDetector::meetingEndedAnnounced);
    checks(1);
    ASSERT_TRUE(detector->meetingEndPrompt());
    EXPECT_EQ(detector->meetingEndPrompt()->appName, QStringLiteral("Zoom"));
    // The prompt opens a 30 s countdown and announces the app name and 30.
    EXPECT_EQ(detector->autoStopCountdown(), 30);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("Zoom"));
    EXPECT_EQ(ended.at(0).at(1).toInt(), 30);
}

TEST_F(MeetingDetectorTest, CountdownRunsFromThirtyThenStopsTheRecording)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(8);
    ASSERT_EQ(detector->autoStopCountdown(), 30);

    QList<int> shown;
    // Collects each countdown value shown. The 30 was set before this connection, and the final
    // clearing is skipped by the check.
    QObject::connect(detector.get(), &MeetingDetector::autoStopCountdownChanged, [&] {
        if (detector->autoStopCountdown())
            shown.append(*detector->autoStopCountdown());
    });
    // After 29 s the countdown shows 1 and the recording still runs. The 30th second stops it once
    // and clears both the prompt and the countdown.
    clock->advance(29);
    EXPECT_EQ(detector->autoStopCountdown(), 1);
    EXPECT_TRUE(control->recording);

    clock->advance(1);
    EXPECT_FALSE(control->recording);
    EXPECT_EQ(control->stops, 1);
    EXPECT_FALSE(detector->autoStopCountdown());
    EXPECT_FALSE(detector->meetingEndPrompt());
    QList<int> expected;
    for (int second = 29; second >= 1; --second)
        expected.append(second);
    EXPECT_EQ(shown, expected);

    // The call that ended gets no cooldown: a new one in Zoom is offered at once.
    windows->list = QList{zoomWindow()};
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting());
}

TEST_F(MeetingDetectorTest, CountdownEndWithoutStopCallbackOnlyClearsTheOffer)
{
    makeDetector();
    recordZoomCall();
    // Without a stop callback, the countdown's end only clears the prompt. The recording runs on
    // and is no longer followed, so 20 more polls bring no second prompt.
    detector->onStopRecordingRequested = nullptr;
    windows->list = QList<MeetingWindow>{};
    checks(8);
    clock->advance(30);
    EXPECT_TRUE(control->recording);
    EXPECT_FALSE(detector->meetingEndPrompt());
    checks(20); // no longer tracked: no second offer
    EXPECT_FALSE(detector->meetingEndPrompt());
}

TEST_F(MeetingDetectorTest, ExitPhraseEndsABrowserCallAtOnceUnlessTheBrowserStillCaptures)
{
    makeDetector();
    audio->capturing = {QStringLiteral("com.google.chrome")};
    windows->list = QList{chromeWindow(QStringLiteral("Meet - abc-defg-hij - Google Chrome"))};
    checks(1);
    detector->confirmStartRecording();
    ASSERT_EQ(control->titles, QStringList{QStringLiteral("Google Meet - abc-defg-hij")});

    // "You left the meeting" would end the call at once, but not while Chrome still captures.
    // Three polls stay under the eight-miss threshold, and the first poll after capture stops
    // brings the prompt.
    windows->list = QList{chromeWindow(QStringLiteral("You left the meeting - Google Chrome"))};
    checks(3); // another tab still captures
    EXPECT_FALSE(detector->meetingEndPrompt());

    audio->capturing.clear();
    checks(1);
    EXPECT_TRUE(detector->meetingEndPrompt());
}

TEST_F(MeetingDetectorTest, CallComingBackDuringTheCountdownKeepsRecordingTracked)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(8);
    ASSERT_TRUE(detector->meetingEndPrompt());
    // The call coming back clears the prompt and countdown, so 40 s later the recording still
    // runs. It stays followed, and eight new misses prompt again.
    windows->list = QList{zoomWindow()};
    checks(1);
    EXPECT_FALSE(detector->meetingEndPrompt());
    EXPECT_FALSE(detector->autoStopCountdown());
    clock->advance(40);
    EXPECT_TRUE(control->recording);

    windows->list = QList<MeetingWindow>{};
    checks(8);
    EXPECT_TRUE(detector->meetingEndPrompt()); // still followed
}

TEST_F(MeetingDetectorTest, KeepRecordingEndsTheFollowing)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(8);
    // "Keep recording" ends the following. A different Zoom meeting then gets neither a prompt nor
    // an offer while the recording runs.
    detector->dismissMeetingEndPrompt();
    EXPECT_FALSE(detector->meetingEndPrompt());
    windows->list = QList{zoomWindow(QStringLiteral("Zoom Meeting - Other"))};
    checks(40);
    EXPECT_FALSE(detector->meetingEndPrompt());
    EXPECT_FALSE(detector->detectedMeeting());
    EXPECT_TRUE(control->recording);

    // Since the recording is no longer followed, stopping it leaves no cooldown.
    control->stopRecording(); // not tracked any more: no cooldown
    checks(1);
    EXPECT_TRUE(detector->detectedMeeting());
}

TEST_F(MeetingDetectorTest, StopPromptSwitchedOffNeverOffers)
{
    settings->setValue(kAutoStopPrompt, false);
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(40);
    EXPECT_FALSE(detector->meetingEndPrompt());
    EXPECT_TRUE(control->recording);
}

TEST_F(MeetingDetectorTest, StopNowStopsAndLeavesNoCooldown)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(8);
    // Stopping from the prompt stops once. The 60 s that follow bring no second stop from the
    // countdown.
    detector->confirmStopRecording();
    EXPECT_FALSE(control->recording);
    EXPECT_FALSE(detector->meetingEndPrompt());
    clock->advance(60);
    EXPECT_EQ(control->stops, 1);
}

TEST_F(MeetingDetectorTest, SwitchingDetectionOffDuringTheCountdownStillStops)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    checks(8);
    // Switching detection off hides the prompt, but the countdown keeps running and still stops
    // the recording after 30 s.
    detector->setIsDetectionEnabled(false);
    EXPECT_FALSE(detector->meetingEndPrompt());
    EXPECT_EQ(detector->autoStopCountdown(), 30);
    clock->advance(30);
    EXPECT_FALSE(control->recording);
}

TEST_F(MeetingDetectorTest, ZoomStaysPresentWhileItCapturesOrItsEngineRuns)
{
    makeDetector();
    recordZoomCall();
    windows->list = QList<MeetingWindow>{};
    // Zoom counts as present while it captures. With capture cleared, the running us.zoom.aomhost
    // process keeps it present too, and with only us.zoom.xos left, eight misses prompt.
    audio->capturing = {QStringLiteral("us.zoom.xos")};
    checks(10);
    EXPECT_FALSE(detector->meetingEndPrompt());

    audio->capturing.clear();
    apps->applications = {{QStringLiteral("us.zoom.xos")}, {QStringLiteral("us.zoom.aomhost")}};
    checks(10);
    EXPECT_FALSE(detector->meetingEndPrompt());

    apps->applications = {{QStringLiteral("us.zoom.xos")}};
    checks(8);
    EXPECT_TRUE(detector->meetingEndPrompt());
}

// Our own recording holds the default microphone. Were that counted, the
// running-application fallback would keep finding the open Zoom application
// and the end of the call would never be noticed.
TEST_F(MeetingDetectorTest, OwnRecordingDoesNotKeepAnEndedCallAlive)
{
    makeDetector();
    recordZoomCall();
    // The microphone is held only by us, so the open Zoom application does not keep the ended call
    // present.
    audio->micUsedByUs = true;
    apps->applications = {{QStringLiteral("us.zoom.xos")}};
    windows->list = QList<MeetingWindow>{};
    checks(8);
    EXPECT_TRUE(detector->meetingEndPrompt());

    // Someone else on the microphone still counts.
    detector->dismissMeetingEndPrompt();
    // Dismissing, stopping and passing 120 s clear the way for a fresh followed call.
    control->stopRecording();
    clock->advance(120);
    recordZoomCall();
    // With someone else on the microphone, the running Zoom application keeps the call present
    // through 12 misses.
    audio->micUsedByOthers = true;
    windows->list = QList<MeetingWindow>{};
    checks(12);
    EXPECT_FALSE(detector->meetingEndPrompt());
}
