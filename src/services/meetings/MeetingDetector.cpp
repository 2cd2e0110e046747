/*
 * Watches for calls in meeting applications, offers to record one, and while a call it started is
 * being recorded, notices when the call ends and counts down to stopping. Monitoring is a
 * microphone-change listener plus a poll timer. Both go through scheduleMeetingCheck onto the
 * event loop, and performMeetingCheck reads the microphone state there. The window and application
 * scan runs on a serial worker, and its findings come back with a ticket to finishMeetingCheck.
 * m_isCheckRunning and m_checkAgain keep one check in flight at a time. The recorder must report
 * notifyRecordingStarted and notifyRecordingStopped so the detector switches between offering and
 * following.
 */
#include "services/meetings/MeetingDetector.h"

#include "common/SerialQueue.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "services/meetings/MeetingLog.h"
#include "services/meetings/MeetingScanRules.h"
#include "services/meetings/MeetingTables.h"
#include "services/meetings/SystemAudioInputProbe.h"
#include "services/meetings/SystemMeetingClock.h"
#include "services/meetings/SystemRunningApplicationsProvider.h"
#include "services/meetings/SystemWindowListProvider.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Whether any identifier contains `part`: one family of applications, such as Zoom's.
bool anyContains(const QSet<QString>& ids, const QString& part)
{
    // A substring match anywhere in an identifier; an empty set gives false.
    return std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) { return id.contains(part); });
}

} // namespace

MeetingDetector& MeetingDetector::shared()
{
    // Allocated once and never deleted, so it lives until the process exits.
    static MeetingDetector* instance = new MeetingDetector(Probes{}, Settings::shared());
    return *instance;
}

MeetingDetector::MeetingDetector(Probes probes, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_probes(std::move(probes))
    , m_settings(settings)
{
    // Any probe the caller left empty is filled with the system one, so a caller can replace only
    // some of them.
    if (!m_probes.clock)
        m_probes.clock = std::make_unique<SystemMeetingClock>();
    if (!m_probes.windows)
        m_probes.windows = std::make_unique<SystemWindowListProvider>();
    if (!m_probes.applications)
        m_probes.applications = std::make_unique<SystemRunningApplicationsProvider>();
    if (!m_probes.audioInputs)
        m_probes.audioInputs = std::make_unique<SystemAudioInputProbe>();
    // One serial queue, so scans run one after another and never overlap.
    m_worker = std::make_unique<SerialQueue>(QStringLiteral("com.tarvell.nimbrel.meetingscan"),
                                             SerialQueue::Priority::Utility);

    // The stored preference decides at construction whether monitoring starts at once.
    m_isDetectionEnabled = preference(SettingsKeys::autoDetectMeetings);
    if (m_isDetectionEnabled)
        startMonitoring();
}

// The worker goes first (it is the last member) and finishes a check it is
// running, whose answer then goes nowhere.
MeetingDetector::~MeetingDetector() = default;

void MeetingDetector::setIsDetectionEnabled(bool enabled)
{
    // The signal fires only on a change, but the setting is written and monitoring restarted on
    // every call; restarting also queues a fresh check.
    const bool changed = enabled != m_isDetectionEnabled;
    m_isDetectionEnabled = enabled;
    if (changed)
        Q_EMIT isDetectionEnabledChanged();
    m_settings.setValue(SettingsKeys::autoDetectMeetings, enabled);
    if (enabled)
        startMonitoring();
    else
        stopMonitoring();
}

// Monitoring ---------------------------------------------------------------

void MeetingDetector::startMonitoring()
{
    stopMonitoring(); // starting twice leaves one timer and one listener
    setupAudioListeners();
    // The clock may call back after the detector is gone; the QPointer then turns the call into
    // nothing.
    QPointer<MeetingDetector> self(this);
    m_pollTimer = m_probes.clock->repeat(pollInterval, [self] {
        if (self)
            self->scheduleMeetingCheck(Trigger::poll);
    });
    // The first check does not wait a whole poll interval.
    scheduleMeetingCheck(Trigger::change);
}

void MeetingDetector::stopMonitoring()
{
    invalidateRunningCheck();
    m_pollTimer.reset();
    removeAudioListeners();
    // Stopping withdraws any offer and end prompt, emitting their change signals if they were set.
    setDetectedMeeting(std::nullopt);
    setMeetingEndPrompt(std::nullopt);
}

void MeetingDetector::setupAudioListeners()
{
    // Dropping the old connection first keeps repeated setups from delivering each change twice.
    removeAudioListeners();
    m_micListener = connect(m_probes.audioInputs.get(), &AudioInputProbe::defaultMicStateChanged, this,
                            &MeetingDetector::handleMicStateChanged);
}

void MeetingDetector::removeAudioListeners()
{
    if (m_micListener)
        disconnect(m_micListener);
    m_micListener = {};
}

void MeetingDetector::handleMicStateChanged()
{
    if (m_isDetectionEnabled)
        scheduleMeetingCheck(Trigger::change);
}

void MeetingDetector::scheduleMeetingCheck(Trigger trigger)
{
    // Queued, so the check runs later from the event loop and never inside the caller, such as a
    // signal handler.
    QMetaObject::invokeMethod(
        this, [this, trigger] { performMeetingCheck(trigger); }, Qt::QueuedConnection);
}

// One check ----------------------------------------------------------------

void MeetingDetector::performMeetingCheck(Trigger trigger)
{
    if (!m_isDetectionEnabled)
        return;
    if (m_isRecording && !m_isAutoTrackedMeetingRecording)
        return; // ordinary recordings are never followed
    if (m_isCheckRunning) {
        // A poll due meanwhile adds nothing to the check under way; a
        // microphone change may have come after its reads, so one more follows.
        if (trigger == Trigger::change)
            m_checkAgain = true;
        return;
    }
    m_isCheckRunning = true;
    // The ticket ties the answer to this request; finishMeetingCheck ignores answers whose ticket
    // is no longer the latest.
    const quint64 ticket = ++m_checkTicket;
    // The microphone state and the tracked-call flag are read here on the main thread; the worker
    // gets only the two providers and this copy.
    const MeetingGathering::Request request{m_probes.clock->now(), isDefaultMicRunningSomewhere(),
                                            isFollowingZoomCall()};
    WindowListProvider* windows = m_probes.windows.get();
    RunningApplicationsProvider* applications = m_probes.applications.get();
    m_worker->post([this, windows, applications, request, ticket] {
        const MeetingGathering::Findings findings = MeetingGathering::gather(*windows, *applications, request);
        // The detector outlives this: its destructor waits for the worker.
        QMetaObject::invokeMethod(
            this, [this, ticket, findings] { finishMeetingCheck(ticket, findings); }, Qt::QueuedConnection);
    });
}

void MeetingDetector::finishMeetingCheck(quint64 ticket, const MeetingGathering::Findings& findings)
{
    // Cleared first, so the performMeetingCheck call below may start a new check.
    m_isCheckRunning = false;
    // Monitoring or the recording changed while it ran: its answer was asked
    // for another state, so a new check takes its place.
    const bool current = ticket == m_checkTicket;
    if (current) {
        if (findings.scan.meeting)
            MeetingLog::print(QStringLiteral("Found meeting: ") + findings.scan.meeting->suggestedRecordingTitle());
        evaluateMeetingState(findings);
    }
    // std::exchange reads and clears the flag in one step. If a microphone change arrived
    // mid-check, or the answer is stale, exactly one new check follows, and it ends at once when
    // detection is off.
    if (std::exchange(m_checkAgain, false) || !current)
        performMeetingCheck(Trigger::change);
}

bool MeetingDetector::isFollowingZoomCall() const
{
    // True only while recording a call that was started from a detection and whose owner id
    // contains that name in any case.
    return m_isRecording && m_isAutoTrackedMeetingRecording && m_activeMeetingDuringRecording
        && m_activeMeetingDuringRecording->ownerBundleID
        && m_activeMeetingDuringRecording->ownerBundleID->toLower().contains(QStringLiteral("zoom"));
}

bool MeetingDetector::isDefaultMicRunningSomewhere()
{
    // Our own recording keeps the microphone running; counting it would keep
    // a tracked call alive for as long as its application stays open.
    return m_probes.audioInputs->isDefaultMicRunning(/*excludingOwnStreams=*/m_isRecording);
}

QSet<QString> MeetingDetector::getActiveAudioInputBundleIDs()
{
    return m_probes.audioInputs->activeAudioInputBundleIDs();
}

// The offer ----------------------------------------------------------------

void MeetingDetector::evaluateMeetingState(const MeetingGathering::Findings& findings)
{
    const std::optional<DetectedMeeting>& meeting = findings.scan.meeting;
    const bool hasExplicitExitSignal = findings.scan.hasExplicitExitSignal;
    // Read at each check, so a changed setting applies to the next one.
    const bool autoStopPrompt = preference(SettingsKeys::autoStopMeetingPrompt);
    if (m_isRecording) {
        followTrackedCall(findings, autoStopPrompt);
        return;
    }
    // An explicit exit signal withdraws the offer even when a meeting was also found.
    if (!meeting || hasExplicitExitSignal) {
        setDetectedMeeting(std::nullopt);
        return;
    }

    // A Meet tab can stay open after the call; only microphone use confirms it.
    if (meeting->appName == QStringLiteral("Google Meet")) {
        const QSet<QString> activeInputs = getActiveAudioInputBundleIDs();
        // With a known owner, its lowercased id must be taking audio input. Without one, any
        // supported meeting id will do, and failing both, any use of the default microphone
        // confirms.
        const bool confirmed = meeting->ownerBundleID
            ? activeInputs.contains(meeting->ownerBundleID->toLower())
            : activeInputs.intersects(MeetingTables::supportedMeetingBundleIDs());
        if (!confirmed && !isDefaultMicRunningSomewhere())
            return;
    }

    const QString title = meeting->suggestedRecordingTitle();
    const auto cooldown = m_dismissedCooldowns.constFind(title);
    // A title dismissed or just recorded is not offered again until cooldownSeconds after that
    // moment.
    if (cooldown != m_dismissedCooldowns.cend()
        && m_probes.clock->now().secondsSince(*cooldown) < cooldownSeconds)
        return;
    if (m_detectedMeeting && m_detectedMeeting->suggestedRecordingTitle() == title)
        return; // keeps the first detection time

    setDetectedMeeting(meeting);
    Q_EMIT meetingDetectedAnnounced(*meeting);
}

void MeetingDetector::confirmStartRecording()
{
    if (!m_detectedMeeting)
        return;
    // Copied because setDetectedMeeting clears the optional it came from.
    const DetectedMeeting meeting = *m_detectedMeeting;
    invalidateRunningCheck();
    setDetectedMeeting(std::nullopt);
    // Tracking is set up before the callback runs, so the recorder's reaction already finds it.
    m_activeMeetingDuringRecording = meeting;
    m_isAutoTrackedMeetingRecording = true;
    if (onStartRecordingRequested)
        onStartRecordingRequested(meeting);
}

void MeetingDetector::dismissDetectedMeeting()
{
    if (m_detectedMeeting)
        m_dismissedCooldowns.insert(m_detectedMeeting->suggestedRecordingTitle(), m_probes.clock->now());
    setDetectedMeeting(std::nullopt);
}

void MeetingDetector::notifyRecordingStarted(const std::optional<DetectedMeeting>& meeting,
                                             bool isFromDetectedMeeting)
{
    invalidateRunningCheck();
    m_isRecording = true;
    m_isAutoTrackedMeetingRecording = isFromDetectedMeeting;
    m_consecutiveAbsenceCount = 0;
    if (isFromDetectedMeeting)
        m_activeMeetingDuringRecording = meeting ? meeting : m_detectedMeeting;
    else
        m_activeMeetingDuringRecording.reset();
    setDetectedMeeting(std::nullopt);
    setMeetingEndPrompt(std::nullopt);
    setAutoStopCountdown(std::nullopt);
    // Clears any countdown left from an earlier recording, so it cannot stop this one.
    stopAutoStopTimer();
}

void MeetingDetector::notifyRecordingStopped()
{
    invalidateRunningCheck();
    // The call just recorded is not offered again at once.
    if (m_activeMeetingDuringRecording)
        m_dismissedCooldowns.insert(m_activeMeetingDuringRecording->suggestedRecordingTitle(),
                                    m_probes.clock->now());
    m_isRecording = false;
    m_isAutoTrackedMeetingRecording = false;
    m_activeMeetingDuringRecording.reset();
    setMeetingEndPrompt(std::nullopt);
    setAutoStopCountdown(std::nullopt);
    stopAutoStopTimer();
    m_consecutiveAbsenceCount = 0;
    setDetectedMeeting(std::nullopt);
}

// The end of a tracked call --------------------------------------------------

void MeetingDetector::followTrackedCall(const MeetingGathering::Findings& findings, bool autoStopPrompt)
{
    const std::optional<DetectedMeeting>& meeting = findings.scan.meeting;
    const bool hasExplicitExitSignal = findings.scan.hasExplicitExitSignal;
    // An ordinary recording, or one whose tracked meeting was dropped, is not followed.
    if (!m_isAutoTrackedMeetingRecording || !m_activeMeetingDuringRecording)
        return;
    const DetectedMeeting tracked = *m_activeMeetingDuringRecording;
    const QSet<QString> activeInputs = getActiveAudioInputBundleIDs();

    // Without an owner, any supported id counts. For the two named families a substring match
    // covers their several ids, and one family also counts its meeting engine. Any other owner
    // needs its exact lowercased id.
    bool stillUsingMic = false;
    if (!tracked.ownerBundleID) {
        stillUsingMic = activeInputs.intersects(MeetingTables::supportedMeetingBundleIDs());
    } else {
        const QString owner = tracked.ownerBundleID->toLower();
        if (owner.contains(QStringLiteral("zoom"))) {
            stillUsingMic = anyContains(activeInputs, QStringLiteral("zoom")) || findings.isZoomMeetingEngineRunning;
        } else if (owner.contains(QStringLiteral("teams"))) {
            stillUsingMic = anyContains(activeInputs, QStringLiteral("teams"));
        } else {
            stillUsingMic = activeInputs.contains(owner);
        }
    }
    const bool sameApplication = meeting && meeting->appName == tracked.appName;

    // Any presence resets the absence count, so only consecutive absent checks add up.
    if (stillUsingMic || sameApplication) {
        if (m_meetingEndPrompt) { // the call came back during the countdown
            stopAutoStopTimer();
            setAutoStopCountdown(std::nullopt);
            setMeetingEndPrompt(std::nullopt);
        }
        m_consecutiveAbsenceCount = 0;
        return;
    }

    if (hasExplicitExitSignal) {
        m_consecutiveAbsenceCount += exitSignalWeight;
        if (m_consecutiveAbsenceCount < exitSignalWeight)
            return;
    } else {
        // Without an exit signal, absenceThreshold absent checks in a row are needed; with a
        // threshold of 3 the third one reaches the code below.
        m_consecutiveAbsenceCount += 1;
        if (m_consecutiveAbsenceCount < absenceThreshold)
            return;
    }
    // The count is reset whether or not a prompt starts, so with prompts off the absences are
    // counted again from zero.
    if (autoStopPrompt && !m_meetingEndPrompt)
        triggerMeetingEndFlow(tracked);
    m_consecutiveAbsenceCount = 0;
}

void MeetingDetector::triggerMeetingEndFlow(const DetectedMeeting& meeting)
{
    setMeetingEndPrompt(meeting);
    setAutoStopCountdown(autoStopSeconds);
    Q_EMIT meetingEndedAnnounced(meeting.appName, autoStopSeconds);
    QPointer<MeetingDetector> self(this);
    // One tick per second, queued through the event loop, drives the countdown.
    m_autoStopTimer = m_probes.clock->repeat(std::chrono::seconds(1), [self] {
        if (self)
            QMetaObject::invokeMethod(self, &MeetingDetector::autoStopTick, Qt::QueuedConnection);
    });
}

void MeetingDetector::autoStopTick()
{
    if (!m_autoStopTimer)
        return; // a tick queued before the countdown was called off
    // Starting at N, the ticks count down to 1 and the next one stops, so the recording stops
    // about N seconds after the prompt.
    if (!m_autoStopCountdown || *m_autoStopCountdown < 2) {
        stopAutoStopTimer();
        setAutoStopCountdown(std::nullopt);
        setMeetingEndPrompt(std::nullopt);
        confirmStopRecording();
        return;
    }
    setAutoStopCountdown(*m_autoStopCountdown - 1);
}

void MeetingDetector::dismissMeetingEndPrompt()
{
    invalidateRunningCheck();
    stopAutoStopTimer();
    setAutoStopCountdown(std::nullopt);
    setMeetingEndPrompt(std::nullopt);
    // The recording goes on, but untracked, so followTrackedCall raises no further prompt for it.
    m_isAutoTrackedMeetingRecording = false;
    m_activeMeetingDuringRecording.reset();
    m_consecutiveAbsenceCount = 0;
}

void MeetingDetector::confirmStopRecording()
{
    invalidateRunningCheck();
    stopAutoStopTimer();
    setAutoStopCountdown(std::nullopt);
    setMeetingEndPrompt(std::nullopt);
    m_isAutoTrackedMeetingRecording = false;
    m_activeMeetingDuringRecording.reset();
    if (onStopRecordingRequested)
        onStopRecordingRequested();
}

// State --------------------------------------------------------------------

void MeetingDetector::setDetectedMeeting(const std::optional<DetectedMeeting>& meeting)
{
    // Each setter emits only on a real change, so repeated clears stay silent.
    if (m_detectedMeeting == meeting)
        return;
    m_detectedMeeting = meeting;
    Q_EMIT detectedMeetingChanged();
}

void MeetingDetector::setMeetingEndPrompt(const std::optional<DetectedMeeting>& meeting)
{
    if (m_meetingEndPrompt == meeting)
        return;
    m_meetingEndPrompt = meeting;
    Q_EMIT meetingEndPromptChanged();
}

void MeetingDetector::setAutoStopCountdown(std::optional<int> seconds)
{
    if (m_autoStopCountdown == seconds)
        return;
    m_autoStopCountdown = seconds;
    Q_EMIT autoStopCountdownChanged();
}

void MeetingDetector::stopAutoStopTimer()
{
    // Dropping the handle ends the timer; a tick already queued then finds it empty and returns.
    m_autoStopTimer.reset();
}

bool MeetingDetector::preference(const QString& key) const
{
    return SettingsTable::isOn(m_settings, key);
}
