// Construction, the subscriptions and the source settings.

#include "ViewModelFixture.h"

#include "common/SettingsKeys.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"

using ::testing::ElementsAre;

namespace {

// Tests what the recording view model reads and wires up when it is built: stored gains, the echo
// guard, the last recording type, the first selection and its player load, and the permission
// banner. It also covers how events from the recorder, device manager and meeting detector flow
// through it. Each test prepares the fake settings, library or devices, calls makeViewModel, and
// inspects the view model's sources, recorder and library parts along with the calls the fakes
// recorded. Several tests drop m_vm and build it again, to see which settings outlasted the first
// instance.
struct GainCase {
    std::optional<QVariant> storedMic;
    std::optional<QVariant> storedSys;
    float expectedMic;
    float expectedSys;
};

// Each case gives the raw stored values, or none, and the gains expected back from them.
class StoredGains : public ViewModelFixture, public ::testing::WithParamInterface<GainCase> {};

TEST_P(StoredGains, ComeBackAsStoredHeldToTheOneGainRange)
{
    const GainCase& c = GetParam();
    // A key is written only when the case has a value, so the none case reads the defaults.
    if (c.storedMic)
        m_settings->setValue(SettingsKeys::micVolume, *c.storedMic);
    if (c.storedSys)
        m_settings->setValue(SettingsKeys::sysVolume, *c.storedSys);
    RecordingViewModel& vm = makeViewModel();

    EXPECT_FLOAT_EQ(vm.sources().micVolume(), c.expectedMic);
    EXPECT_FLOAT_EQ(vm.sources().sysVolume(), c.expectedSys);
    // The same gains reach the recorder fake when the view model is built.
    EXPECT_FLOAT_EQ(m_recorder->micGain, c.expectedMic);
    EXPECT_FLOAT_EQ(m_recorder->sysGain, c.expectedSys);
    // Reading a fallback stores nothing.
    EXPECT_EQ(m_settings->isStored(SettingsKeys::micVolume), c.storedMic.has_value());
    EXPECT_EQ(m_settings->isStored(SettingsKeys::sysVolume), c.storedSys.has_value());
}

// Nothing stored gives 1.4 and 0.9. Low values such as 0.05 and 0.0 are kept as they are. 2.5 and
// 2.0 stay inside the range, while 7.0 and -1.0 are held to 2.5 and 0.0. Strings that are not
// numbers fall back to the defaults.
INSTANTIATE_TEST_SUITE_P(Gains, StoredGains,
                         ::testing::Values(GainCase{std::nullopt, std::nullopt, 1.4f, 0.9f},
                                           // Sources the user muted, or nearly, in the source bar.
                                           GainCase{0.05, 0.0, 0.05f, 0.0f},
                                           GainCase{0.06, 0.06, 0.06f, 0.06f},
                                           GainCase{2.5, 2.0, 2.5f, 2.0f},
                                           // Beyond what any control offers: held to the range.
                                           GainCase{7.0, -1.0, 2.5f, 0.0f},
                                           GainCase{QStringLiteral("loud"), QStringLiteral(""), 1.4f, 0.9f}));

using Construction = ViewModelFixture;

// With nothing stored, the echo guard is on; a registered default of false turns it off on the
// next build.
TEST_F(Construction, EchoGuardFollowsAnyStoredOrRegisteredValueElseOn)
{
    makeViewModel();
    EXPECT_TRUE(m_vm->sources().isEchoGuardEnabled());
    EXPECT_TRUE(m_recorder->echoGuard);

    m_vm.reset();
    m_settings->registerDefaults({{SettingsKeys::echoGuardEnabled, false}});
    makeViewModel();
    EXPECT_FALSE(m_vm->sources().isEchoGuardEnabled());
    EXPECT_FALSE(m_recorder->echoGuard);
}

TEST_F(Construction, RecordingTypeComesFromItsRawValueElseMeeting)
{
    // Each case below writes over the previous stored value; the first case stores none.
    const std::pair<std::optional<QString>, RecordingType> cases[] = {
        {std::nullopt, RecordingType::meeting},
        {QStringLiteral("standup"), RecordingType::meeting}, // a type that no longer exists
        {QStringLiteral("Lecture"), RecordingType::meeting}, // raw values are case-sensitive
        {QStringLiteral("lecture"), RecordingType::lecture},
    };
    for (const auto& [stored, expected] : cases) {
        if (stored)
            m_settings->setValue(SettingsKeys::lastRecordingType, *stored);
        makeViewModel();
        // The streamed text names the case, so a failing iteration can be told apart.
        EXPECT_EQ(m_vm->recorder().activeRecordingType(), expected)
            << qPrintable(stored.value_or(QStringLiteral("(none)")));
        m_vm.reset();
    }
}

// With nothing selected there is nothing to play, the player gets no load, and the search field
// keeps focus.
TEST_F(Construction, EmptyLibraryLeavesNoSelectionAndTheSearchFocused)
{
    makeViewModel();
    EXPECT_TRUE(m_vm->library().recordings().isEmpty());
    EXPECT_FALSE(m_vm->library().selectedRecording());
    EXPECT_TRUE(m_vm->library().isSearchFocused());
    EXPECT_TRUE(m_player->loads.isEmpty());
    settle();
    EXPECT_EQ(m_focus->releases, 0) << "nothing selected, nothing to play: the keyboard stays";
}

TEST_F(Construction, SelectsTheNewestRecordingWithItsOwnFileLoaded)
{
    RecordingItem older = makeRecording(QStringLiteral("Older"), 60);
    RecordingItem newer = makeRecording(QStringLiteral("Newer"), 5);
    // The newest recording has an enhanced file on disk, yet the player loads its plain audio and
    // the enhanced toggle stays off.
    newer.enhancedFileName = m_storage->newEnhancedRecordingFileName(newer);
    writeFile(m_storage->enhancedDestinationURL(newer).url, 2048);
    seedLibrary({older, newer});

    makeViewModel();
    ASSERT_EQ(m_vm->library().recordings().size(), 2);
    EXPECT_EQ(m_vm->library().recordings().first().id, newer.id);
    ASSERT_TRUE(m_vm->library().selectedRecording());
    EXPECT_EQ(m_vm->library().selectedRecording()->id, newer.id);
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(newer));
    // The player is told the duration from the library before it opens the file.
    EXPECT_EQ(m_player->knownDurations.last(), newer.duration) << "the length shows before the file is open";
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_vm->library().isSearchFocused());
    EXPECT_FALSE(m_vm->library().isPlayingEnhanced());
}

TEST_F(Construction, TakesTheDeviceManagersMicrophoneAndPublishesItself)
{
    makeViewModel();
    // The microphone comes from the device manager's choice and is passed on to the recorder.
    EXPECT_EQ(m_vm->sources().selectedMicID(), QStringLiteral("builtin"));
    ASSERT_FALSE(m_recorder->micUpdates.isEmpty());
    ASSERT_TRUE(m_recorder->micUpdates.last());
    EXPECT_EQ(m_recorder->micUpdates.last()->id, QStringLiteral("builtin"));
    // The view model and its recorder part register themselves as the shared instances.
    EXPECT_EQ(RecordingViewModel::shared(), m_vm.get());
    EXPECT_EQ(RecordingControl::shared(), &m_vm->recorder());
    EXPECT_FALSE(m_vm->sources().showPermissionBanner());
}

TEST_F(Construction, ShowsThePermissionBannerUntilTheDesktopLetsSystemAudioBeRecorded)
{
    m_permission.granted = false;
    makeViewModel();
    EXPECT_TRUE(m_vm->sources().showPermissionBanner());

    // The first request is not granted, so the banner stays. Once a request is granted, the banner
    // hides.
    m_vm->sources().requestSystemAudioPermission();
    EXPECT_EQ(m_permission.requests, 1);
    EXPECT_TRUE(m_vm->sources().showPermissionBanner());
    m_permission.grantOnRequest = true;
    m_vm->sources().requestSystemAudioPermission();
    EXPECT_FALSE(m_vm->sources().showPermissionBanner());
}

using Subscriptions = ViewModelFixture;

TEST_F(Subscriptions, LiveWaveformKeepsTheNewest600Samples)
{
    makeViewModel();
    // With 700 samples pushed, the first 100 are dropped, leaving 101 through 700.
    for (int i = 1; i <= 700; ++i)
        m_recorder->emitWaveformSample(static_cast<float>(i));
    const QList<float>& points = m_vm->recorder().liveWaveformPoints();
    ASSERT_EQ(points.size(), 600);
    EXPECT_EQ(points.first(), 101.0f);
    EXPECT_EQ(points.last(), 700.0f);
}

TEST_F(Subscriptions, LevelsArePublished)
{
    makeViewModel();
    m_recorder->emitLevels(0.3f, 0.0f);
    EXPECT_FLOAT_EQ(m_vm->recorder().micLevel(), 0.3f);
    EXPECT_FLOAT_EQ(m_vm->recorder().sysLevel(), 0.0f);
}

TEST_F(Subscriptions, MicrophoneChoiceFlowsBothWaysWithoutEcho)
{
    makeViewModel();

    // The device manager falls back to another device.
    const qsizetype updatesBefore = m_recorder->micUpdates.size();
    // A fallback chosen by the device manager reaches the view model and makes exactly one
    // recorder update.
    m_devices->choose(QStringLiteral("usb"));
    EXPECT_EQ(m_vm->sources().selectedMicID(), QStringLiteral("usb"));
    ASSERT_EQ(m_recorder->micUpdates.size(), updatesBefore + 1);
    EXPECT_EQ(m_recorder->micUpdates.last()->id, QStringLiteral("usb"));

    // The user picks one: the manager takes it, and its echo changes nothing.
    m_vm->sources().setSelectedMicID(QStringLiteral("builtin"));
    EXPECT_EQ(m_devices->selected, QStringLiteral("builtin"));
    EXPECT_EQ(m_recorder->micUpdates.size(), updatesBefore + 2);
    EXPECT_EQ(m_recorder->micUpdates.last()->id, QStringLiteral("builtin"));

    // An unknown id gives the recorder the default microphone.
    m_vm->sources().setSelectedMicID(QString());
    EXPECT_EQ(m_recorder->micUpdates.last()->id, QStringLiteral("builtin"));
}

// While the server stalls, lookups wait until the test resolves them.
TEST_F(Subscriptions, AMicrophoneTheServerIsSlowToFindHoldsUpNeitherTheChoiceNorTheWindow)
{
    makeViewModel();
    const AudioDevice usb = m_devices->mics.at(1);
    const AudioDevice builtin = m_devices->mics.at(0);
    m_devices->serverStalled = true;
    const qsizetype updatesBefore = m_recorder->micUpdates.size();

    // Two choices while the server stalls: both return at once, and only the
    // newer one reaches the recorder, whichever answer comes last.
    m_vm->sources().setSelectedMicID(QStringLiteral("usb"));
    m_vm->sources().setSelectedMicID(QStringLiteral("builtin"));
    // The selection changes at once, but the recorder gets nothing until a lookup answers.
    EXPECT_EQ(m_vm->sources().selectedMicID(), QStringLiteral("builtin"));
    EXPECT_EQ(m_recorder->micUpdates.size(), updatesBefore);
    ASSERT_EQ(m_devices->lookups.count(), 2);
    // The newer lookup answers first and the older one last; the older answer is dropped, so only
    // "builtin" reaches the recorder.
    m_devices->lookups.resolve(1, std::optional<AudioDevice>(builtin));
    m_devices->lookups.resolve(0, std::optional<AudioDevice>(usb));
    ASSERT_TRUE(waitFor([&] { return m_recorder->micUpdates.size() > updatesBefore; }));
    settle();
    ASSERT_EQ(m_recorder->micUpdates.size(), updatesBefore + 1);
    EXPECT_EQ(m_recorder->micUpdates.last()->id, QStringLiteral("builtin"));

    // A recording starts once the microphone is known, with that microphone.
    m_vm->recorder().startNewRecording();
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    EXPECT_TRUE(m_recorder->startedPath.isEmpty()) << "started before the microphone was known";
    ASSERT_EQ(m_devices->lookups.count(), 3);
    m_devices->lookups.resolve(2, std::optional<AudioDevice>(usb));
    ASSERT_TRUE(waitFor([&] { return !m_recorder->startedPath.isEmpty(); }));
    ASSERT_TRUE(m_recorder->startedMic);
    EXPECT_EQ(m_recorder->startedMic->id, QStringLiteral("usb"));
    m_recorder->starts.resolve(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
}

TEST_F(Subscriptions, DeviceAndMeetingChangesAreRepeatedOneTurnLater)
{
    makeViewModel();
    int deviceChanges = 0;
    int meetingChanges = 0;
    QObject::connect(&m_vm->sources(), &SourceSettings::deviceManagerChanged, [&] { ++deviceChanges; });
    QObject::connect(&m_vm->recorder(), &RecorderViewModel::meetingDetectorChanged, [&] { ++meetingChanges; });

    Q_EMIT m_devices->availableMicsChanged();
    m_meetings->announceChange();
    // Neither change is repeated at once; each is re-emitted once after the event loop turns.
    EXPECT_EQ(deviceChanges, 0);
    EXPECT_EQ(meetingChanges, 0);
    settle();
    EXPECT_EQ(deviceChanges, 1);
    EXPECT_EQ(meetingChanges, 1);
}

// Changes made while recording go straight to the recorder and are stored.
TEST_F(Subscriptions, SourceSettingsReachTheRecorderAndTheStore)
{
    makeViewModel();
    startRecording();

    m_vm->sources().setMicVolume(1.0f);
    EXPECT_FLOAT_EQ(m_recorder->micGain, 1.0f);
    EXPECT_DOUBLE_EQ(m_settings->value(SettingsKeys::micVolume).toDouble(), 1.0);
    m_vm->sources().setSysVolume(0.3f);
    EXPECT_FLOAT_EQ(m_recorder->sysGain, 0.3f);
    EXPECT_FLOAT_EQ(m_settings->value(SettingsKeys::sysVolume).toFloat(), 0.3f);
    m_vm->sources().setIsEchoGuardEnabled(false);
    EXPECT_FALSE(m_recorder->echoGuard);
    EXPECT_FALSE(m_settings->boolValue(SettingsKeys::echoGuardEnabled));

    // The source switches are not stored.
    m_vm->sources().setIsMicEnabled(false);
    m_vm->sources().setIsSystemAudioEnabled(false);
    EXPECT_FALSE(m_recorder->micEnabled);
    EXPECT_FALSE(m_recorder->systemAudioEnabled);
    m_vm.reset();
    makeViewModel();
    EXPECT_TRUE(m_vm->sources().isMicEnabled());
    EXPECT_TRUE(m_vm->sources().isSystemAudioEnabled());
    EXPECT_FLOAT_EQ(m_vm->sources().micVolume(), 1.0f);
    EXPECT_FLOAT_EQ(m_vm->sources().sysVolume(), 0.3f);
    EXPECT_FALSE(m_vm->sources().isEchoGuardEnabled());
}

TEST_F(Subscriptions, AcceptedMeetingStartsARecordingOnlyWhenIdle)
{
    makeViewModel();
    DetectedMeeting meeting;
    meeting.appName = QStringLiteral("Zoom");
    meeting.meetingDetail = QStringLiteral("Design review");

    // Accepted while idle: a recording starts, titled "app - detail", and the detector is told
    // which meeting it came from.
    m_meetings->onStart(meeting);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QStringLiteral("Zoom - Design review"));
    EXPECT_EQ(m_meetings->lastMeeting, meeting);
    EXPECT_TRUE(m_meetings->lastFromMeeting);

    // Starting, recording, paused, stopping: ignored.
    const auto requestIsIgnored = [&] {
        m_meetings->onStart(meeting);
        return m_recorder->starts.count() == 1 && m_meetings->started == 1;
    };
    EXPECT_TRUE(requestIsIgnored());
    m_recorder->starts.resolveLast();
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
    EXPECT_TRUE(requestIsIgnored());
    m_vm->recorder().pauseResumeRecording();
    EXPECT_TRUE(requestIsIgnored());
    m_vm->recorder().stopRecording();
    EXPECT_TRUE(requestIsIgnored());
}

// A stop request acts only while recording; when idle, starting or already stopping it changes
// nothing, so only one stop reaches the recorder.
TEST_F(Subscriptions, MeetingStopRequestStopsOnlyARunningRecording)
{
    makeViewModel();
    m_meetings->onStop(); // idle
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::idle);

    m_vm->recorder().startNewRecording();
    m_meetings->onStop(); // starting
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    m_recorder->starts.resolve(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));

    m_meetings->onStop();
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    m_meetings->onStop(); // stopping
    EXPECT_EQ(m_recorder->stops.count(), 1);
}

} // namespace
