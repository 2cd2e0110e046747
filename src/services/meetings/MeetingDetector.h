#pragma once

#include "services/meetings/AudioInputProbe.h"
#include "services/meetings/DetectedMeeting.h"
#include "services/meetings/MeetingClock.h"
#include "services/meetings/MeetingGathering.h"
#include "services/meetings/RunningApplicationsProvider.h"
#include "services/meetings/ScanResult.h"
#include "services/meetings/WindowListProvider.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class SerialQueue;
class Settings;

// Notices calls held in other applications (window titles, running
// applications, microphone use), offers to record them and, for a recording
// started from such an offer, follows the call to its end and offers to stop
// with a 30-second countdown. Lives on the main thread, where its rules,
// state and timers stay; what a check gathers (windows, processes, running
// applications) is gathered on a worker of its own, one check at a time.
//
// The main window's banners and the notifications follow the properties and
// the two "announced" signals, and answer through the four confirm/dismiss
// operations. The view model installs the two request callbacks and reports
// every recording's start and stop.
class MeetingDetector : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<DetectedMeeting> detectedMeeting READ detectedMeeting NOTIFY detectedMeetingChanged)
    Q_PROPERTY(std::optional<DetectedMeeting> meetingEndPrompt READ meetingEndPrompt NOTIFY meetingEndPromptChanged)
    Q_PROPERTY(std::optional<int> autoStopCountdown READ autoStopCountdown NOTIFY autoStopCountdownChanged)
    Q_PROPERTY(bool isDetectionEnabled READ isDetectionEnabled WRITE setIsDetectionEnabled NOTIFY
                   isDetectionEnabledChanged)

public:
    // Where the detector looks; a field left empty gets the system's own. The
    // window list and the running applications are asked on the detector's
    // worker, one call at a time; the clock and the audio inputs on the main
    // thread.
    struct Probes {
        std::unique_ptr<MeetingClock> clock;
        std::unique_ptr<WindowListProvider> windows;
        std::unique_ptr<RunningApplicationsProvider> applications;
        std::unique_ptr<AudioInputProbe> audioInputs;
    };

    static constexpr int cooldownSeconds = 120;
    static constexpr int absenceThreshold = 8;
    static constexpr int exitSignalWeight = 4;
    static constexpr int autoStopSeconds = 30;
    static constexpr std::chrono::milliseconds pollInterval{2500};

    // The process's one detector, made on first use on the main thread.
    static MeetingDetector& shared();

    // Reads "nimbrel_autoDetectMeetings" (on when never stored) and, when on,
    // starts monitoring.
    explicit MeetingDetector(Probes probes, Settings& settings, QObject* parent = nullptr);
    ~MeetingDetector() override;

    const std::optional<DetectedMeeting>& detectedMeeting() const { return m_detectedMeeting; }
    const std::optional<DetectedMeeting>& meetingEndPrompt() const { return m_meetingEndPrompt; }
    std::optional<int> autoStopCountdown() const { return m_autoStopCountdown; }
    bool isDetectionEnabled() const { return m_isDetectionEnabled; }
    // Stores the value and starts or stops monitoring, also when it did not change.
    void setIsDetectionEnabled(bool enabled);

    // Installed by the view model; empty ones are skipped. Asked to start a
    // recording for an accepted call, titled with its suggestedRecordingTitle().
    std::function<void(const DetectedMeeting&)> onStartRecordingRequested;
    // Asked to stop and save the recording of a call that ended.
    std::function<void()> onStopRecordingRequested;

    void startMonitoring();
    void stopMonitoring();
    // A check's gathering is under way on the worker.
    bool isCheckRunning() const { return m_isCheckRunning; }

    void notifyRecordingStarted(const std::optional<DetectedMeeting>& meeting, bool isFromDetectedMeeting);
    void notifyRecordingStopped();

    // Answers to the offer of a detected call.
    void confirmStartRecording();
    void dismissDetectedMeeting();
    // Answers to the stop offer: keep recording, or stop now.
    void dismissMeetingEndPrompt();
    void confirmStopRecording();

Q_SIGNALS:
    void detectedMeetingChanged();
    void meetingEndPromptChanged();
    void autoStopCountdownChanged();
    void isDetectionEnabledChanged();
    // A call is offered; the notifications post "Meeting Detected".
    void meetingDetectedAnnounced(const DetectedMeeting& meeting);
    // A tracked call ended; the notifications post "Meeting Ended".
    void meetingEndedAnnounced(const QString& appName, int autoStopSeconds);

private:
    // A check asked for while one runs is dropped when a poll asked for it;
    // asked for by anything else (a microphone change, monitoring starting)
    // it runs once more when the running one ends.
    enum class Trigger { poll, change };

    void scheduleMeetingCheck(Trigger trigger);
    void performMeetingCheck(Trigger trigger);
    void finishMeetingCheck(quint64 ticket, const MeetingGathering::Findings& findings);
    // The result of a check still running will not be applied: the state it
    // was asked for has changed.
    void invalidateRunningCheck() { ++m_checkTicket; }
    bool isFollowingZoomCall() const;
    void evaluateMeetingState(const MeetingGathering::Findings& findings);
    void followTrackedCall(const MeetingGathering::Findings& findings, bool autoStopPrompt);
    void triggerMeetingEndFlow(const DetectedMeeting& meeting);
    void autoStopTick();

    void setupAudioListeners();
    void removeAudioListeners();
    void handleMicStateChanged();

    bool isDefaultMicRunningSomewhere();
    QSet<QString> getActiveAudioInputBundleIDs();

    void setDetectedMeeting(const std::optional<DetectedMeeting>& meeting);
    void setMeetingEndPrompt(const std::optional<DetectedMeeting>& meeting);
    void setAutoStopCountdown(std::optional<int> seconds);
    void stopAutoStopTimer();
    bool preference(const QString& key) const;

    Probes m_probes;
    Settings& m_settings;

    std::optional<DetectedMeeting> m_detectedMeeting;
    std::optional<DetectedMeeting> m_meetingEndPrompt;
    std::optional<int> m_autoStopCountdown;
    bool m_isDetectionEnabled = false;
    bool m_isRecording = false;
    bool m_isAutoTrackedMeetingRecording = false;
    std::optional<DetectedMeeting> m_activeMeetingDuringRecording;
    QHash<QString, Date> m_dismissedCooldowns; // by suggested title; entries are never removed
    int m_consecutiveAbsenceCount = 0;
    std::unique_ptr<MeetingClock::RepeatingTimer> m_autoStopTimer;
    QMetaObject::Connection m_micListener;
    std::unique_ptr<MeetingClock::RepeatingTimer> m_pollTimer;
    bool m_isCheckRunning = false;
    bool m_checkAgain = false;
    quint64 m_checkTicket = 0; // the running check's, unless invalidated since
    // Last: stopped first, before the probes it uses go.
    std::unique_ptr<SerialQueue> m_worker;
};
