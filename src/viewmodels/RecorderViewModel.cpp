/*
 * Drives one recording at a time through idle, starting, recording or paused, stopping and back to
 * idle, and files each finished capture into the library. A start publishes the title and live
 * values, waits for the source settings to resolve the microphone, then starts the recorder. A
 * stop copies the active title, file name and start date into a StopContext that is held in
 * m_pendingStop until the recorder's stop future ends, so a rename made meanwhile still applies.
 * Filing then waits for the library load, renumbers a provisional title, moves the capture file
 * into storage, throws away captures that are too short or too small, and hands the new item to
 * ProcessingRuns. Meeting detector callbacks and recorder signals go through the same guarded
 * startNewRecording and stopRecording.
 */
#include "viewmodels/RecorderViewModel.h"

#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "common/FileUtils.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "models/RecordingsStorage.h"
#include "models/WaveformReducer.h"
#include "viewmodels/DefaultTitle.h"
#include "viewmodels/FutureOutcome.h"
#include "viewmodels/LibraryFiling.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/PublishedValue.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/StatusLine.h"
#include "viewmodels/WaveformBars.h"
#include "viewmodels/collaborators/MeetingService.h"
#include "viewmodels/collaborators/PlayerService.h"
#include "viewmodels/collaborators/RecorderService.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace {

// After filing, a recording shorter than this or smaller than minimumFileSize is deleted from
// storage rather than added to the library.
constexpr double minimumDuration = 0.4; // seconds
constexpr qint64 minimumFileSize = 1024; // bytes
// Each new sample past this cap drops the oldest, so the live waveform holds at most the latest
// 600 samples.
constexpr qsizetype maxLiveWaveformPoints = 600;

} // namespace

RecorderViewModel::RecorderViewModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_library(collaborators.library)
    , m_processing(collaborators.processing)
    , m_status(collaborators.status)
    , m_sources(collaborators.sources)
    , m_recorder(collaborators.recorder)
    , m_meetingDetector(collaborators.meetingDetector)
    , m_player(collaborators.player)
    , m_storage(collaborators.storage)
    , m_settings(collaborators.settings)
{
    // Each tick runs refreshLiveValues; the interval comes from the collaborators (100 ms unless
    // set otherwise).
    m_durationTimer.setInterval(collaborators.durationTickInterval);
    connect(&m_durationTimer, &QTimer::timeout, this, &RecorderViewModel::refreshLiveValues);

    // A missing or unrecognised stored value falls back to meeting.
    m_activeRecordingType = RecordingTypes::fromRawValue(m_settings.stringValue(SettingsKeys::lastRecordingType))
                                .value_or(RecordingType::meeting);

    setupRecorderCallbacks();
    setupMeetingDetector();
}

RecorderViewModel::~RecorderViewModel()
{
    // The detector outlives us when it is the shared one.
    m_meetingDetector.setOnStartRecordingRequested({});
    m_meetingDetector.setOnStopRecordingRequested({});
}

void RecorderViewModel::setupRecorderCallbacks()
{
    connect(&m_recorder, &RecorderService::liveWaveformSample, this, [this](float amplitude) {
        m_liveWaveformPoints.append(amplitude);
        // With 600 points held, the 601st sample makes the size 601, which is over the cap, so the
        // first point is removed and the size is back to 600.
        if (m_liveWaveformPoints.size() > maxLiveWaveformPoints)
            m_liveWaveformPoints.removeFirst();
        Q_EMIT liveWaveformPointsChanged();
    });
    // A full disk ends the recording with what it has; the stop says why.
    connect(&m_recorder, &RecorderService::writeFailed, this, [this] { stopRecording(); });
    // So does a sound server that went away, or the last source ending.
    connect(&m_recorder, &RecorderService::interrupted, this, [this](const QString& reason) {
        // The reason is kept only while a recording runs; a reason stored while idle or stopping
        // would be picked up by runStopTask and attached to the next stop's message.
        if (m_recorderState != RecorderState::recording && m_recorderState != RecorderState::paused)
            return;
        // This is set before stopRecording, because runStopTask, reached synchronously from it,
        // moves the reason into the StopContext.
        m_interruptionReason = reason;
        stopRecording();
    });
    connect(&m_recorder, &RecorderService::sourceEnded, this, [this](const QString& message) {
        if (m_recorderState == RecorderState::recording || m_recorderState == RecorderState::paused)
            m_status.showHeld(message);
    });
    connect(&m_recorder, &RecorderService::levelsUpdated, this, [this](float mic, float sys) {
        publish(this, m_micLevel, mic, &RecorderViewModel::micLevelChanged);
        publish(this, m_sysLevel, sys, &RecorderViewModel::sysLevelChanged);
    });
}

void RecorderViewModel::setupMeetingDetector()
{
    // The callbacks live in the detector, so each one checks self first and does nothing once this
    // object is gone.
    QPointer<RecorderViewModel> self(this);
    m_meetingDetector.setOnStartRecordingRequested([self](const DetectedMeeting& meeting) {
        // A detected meeting never replaces a recording that is already starting, running or
        // stopping.
        if (self && self->m_recorderState == RecorderState::idle)
            self->startNewRecording(meeting.suggestedRecordingTitle(), meeting);
    });
    m_meetingDetector.setOnStopRecordingRequested([self] {
        if (self
            && (self->m_recorderState == RecorderState::recording || self->m_recorderState == RecorderState::paused))
            self->stopRecording();
    });
    connect(&m_meetingDetector, &MeetingService::changed, this, [this] {
        // Queued, so meetingDetectorChanged fires on a later event loop turn than the detector's
        // own signal.
        QMetaObject::invokeMethod(this, &RecorderViewModel::meetingDetectorChanged, Qt::QueuedConnection);
    });
}

void RecorderViewModel::startNewRecording(const std::optional<QString>& customTitle,
                                           const std::optional<DetectedMeeting>& fromMeeting)
{
    // The state becomes starting at once below, so a second call made before the recorder has
    // started returns here.
    if (m_recorderState != RecorderState::idle)
        return;
    // This is emitted first, so listeners leave the merge and trim modes before the selection is
    // cleared and the player stops.
    Q_EMIT recordingStarting();
    setRecorderState(RecorderState::starting);
    m_library.setActiveDetailTab(DetailViewTab::waveform);
    m_library.setSelectedRecording(std::nullopt);
    m_player.stop();

    // With no source enabled, the state goes back to idle and nothing is started, but the tab
    // switch, the cleared selection and the stopped player stay as they are.
    if (!m_sources.isMicEnabled() && !m_sources.isSystemAudioEnabled()) {
        setRecorderState(RecorderState::idle);
        m_status.show(QStringLiteral("Please enable at least one source (Mic or System Audio) to record."));
        return;
    }

    const QString title = customTitle ? *customTitle : nextDefaultTitle();
    // Numbered without the library's titles: numbered again when filed.
    m_activeTitleIsProvisional = !customTitle && !m_library.isLibraryLoaded();
    // Re-reading the setting picks up a type stored since construction; if the value is absent,
    // the current type is kept.
    if (const auto stored = RecordingTypes::fromRawValue(m_settings.stringValue(SettingsKeys::lastRecordingType)))
        publish(this, m_activeRecordingType, *stored, &RecorderViewModel::activeRecordingTypeChanged);

    // The capture path is kept until stopRecording moves it into the StopContext; a failed start
    // clears it.
    const QString captureFile = m_storage.newTempRecordingFileURL();
    m_activeTempRecordingFileURL = captureFile;
    setActiveRecordingTitle(title);
    m_activeRecordingStartDate = Date::now();
    setLiveWaveformPoints({});
    setRecordingDuration(0);
    m_meetingDetector.notifyRecordingStarted(fromMeeting, fromMeeting.has_value());

    // Returns before the recorder has started; success or failure is handled in startRecorder.
    runStartTask(captureFile);
}

void RecorderViewModel::runStartTask(const QString& captureFile)
{
    // The captured captureFile is the path chosen for this start, so it is used even though the
    // active field could change before the microphone is known.
    m_sources.whenMicKnown(
        this, [this, captureFile](const std::optional<AudioDevice>& device) { startRecorder(captureFile, device); });
}

void RecorderViewModel::startRecorder(const QString& captureFile, const std::optional<AudioDevice>& device)
{
    const QFuture<void> started = m_recorder.startRecording(captureFile, device);
    whenFinished(started, this, [this](const FutureOutcome<void>& outcome) {
        if (outcome.succeeded()) {
            setRecorderState(RecorderState::recording);
            startDurationTimer();
            return;
        }
        // A failed outcome with no error is reported as a cancellation. The rest undoes what
        // startNewRecording set: the temp path, the title and the start date, and the detector is
        // told the recording stopped.
        const QString reason = outcome.error ? Error::describe(outcome.error) : CancelledError().message();
        ConsoleLine::print(QStringLiteral("Failed to start recording: ") + reason);
        setRecorderState(RecorderState::idle);
        m_activeTempRecordingFileURL.reset();
        setActiveRecordingTitle(std::nullopt);
        m_activeRecordingStartDate.reset();
        m_meetingDetector.notifyRecordingStopped();
        m_status.show(QStringLiteral("Failed to start recording: ") + reason);
    });
}

void RecorderViewModel::pauseResumeRecording()
{
    // Only toggles between recording and paused; in any other state the call does nothing.
    if (m_recorderState == RecorderState::recording) {
        m_recorder.pauseRecording();
        setRecorderState(RecorderState::paused);
    } else if (m_recorderState == RecorderState::paused) {
        m_recorder.resumeRecording();
        setRecorderState(RecorderState::recording);
    }
}

void RecorderViewModel::stopRecording()
{
    if (m_recorderState != RecorderState::recording && m_recorderState != RecorderState::paused)
        return;
    // Setting stopping first makes repeated stop requests (from an interruption, a write failure
    // or a meeting end) return at the guard above.
    setRecorderState(RecorderState::stopping);
    // Out of sight, the last copy may be a second old.
    refreshRecordingDuration();
    stopDurationTimer();
    m_meetingDetector.notifyRecordingStopped();

    StopContext context;
    context.captureFile = m_activeTempRecordingFileURL;
    context.title = m_activeRecordingTitle ? *m_activeRecordingTitle : nextDefaultTitle();
    context.fileName = m_storage.newRecordingFileName(context.title);
    // Without a start date, the recording is dated back by its duration, clamped at zero; for
    // example, 12.5 s gives now minus 12.5 s.
    context.createdAt = m_activeRecordingStartDate ? *m_activeRecordingStartDate
                                                   : Date::now().addingSeconds(-std::max(m_recordingDuration, 0.0));
    // A title can only be provisional if one was set; the flag is reset so the next recording
    // starts clean.
    context.titleIsProvisional = m_activeRecordingTitle && m_activeTitleIsProvisional;
    m_activeTitleIsProvisional = false;

    // From here on the stop's values live only in the context; the active fields are free for the
    // next start.
    m_activeTempRecordingFileURL.reset();
    setActiveRecordingTitle(std::nullopt);
    m_activeRecordingStartDate.reset();

    runStopTask(std::move(context));
}

void RecorderViewModel::runStopTask(StopContext context)
{
    // Kept here, not in the task, so that a rename committed while the
    // recorder finishes still names the recording.
    context.interruption = std::exchange(m_interruptionReason, std::nullopt);
    // While the recorder finishes, renameActiveRecording edits this pending context instead of the
    // active title.
    m_pendingStop = std::move(context);
    whenFinished(m_recorder.stopRecording(), this, [this](const FutureOutcome<RecorderService::StopResult>& outcome) {
        // The copy is taken and the pending stop cleared, so a rename arriving after this point
        // finds no pending stop and, with the state idle, is ignored.
        const StopContext stopped = *m_pendingStop;
        m_pendingStop.reset();
        setRecorderState(RecorderState::idle);
        setRecordingDuration(0);
        if (!outcome.succeeded()) {
            // The capture file stays; the library takes it in at its next load.
            const QString reason = outcome.error ? Error::describe(outcome.error) : CancelledError().message();
            ConsoleLine::print(QStringLiteral("Failed to stop recording: ") + reason);
            m_status.showHeld(QStringLiteral("Failed to save recording: ") + reason);
            return;
        }
        // Filed into the whole library: one stopped before the load arrived
        // stays in its capture file until then.
        m_library.whenLoaded([this, stopped, result = *outcome.value] {
            // Shown first and held, so the messages of the work that filing
            // starts (transcription) wait until it has been read.
            const std::optional<QString> why = result.writeError ? result.writeError : stopped.interruption;
            if (why) {
                ConsoleLine::print(QStringLiteral("Recording stopped: ") + *why);
                m_status.showHeld(QStringLiteral("Recording stopped: ") + *why);
            }
            saveStoppedRecording(stopped, result.duration, result.amplitudes);
        });
    });
}

void RecorderViewModel::saveStoppedRecording(const StopContext& stopped, double duration,
                                              const QList<float>& amplitudes)
{
    StopContext context = stopped;
    // Renumbered against the now-loaded library, and the file name follows the new title.
    if (context.titleIsProvisional) {
        context.title = nextDefaultTitle();
        context.fileName = m_storage.newRecordingFileName(context.title);
    }
    if (!context.captureFile) {
        ConsoleLine::print(QStringLiteral("Error: Missing temp recording URL."));
        return;
    }

    const LibraryFiling::Filed filed
        = LibraryFiling::moveIntoLibrary(m_storage, *context.captureFile, context.title, context.fileName);
    if (!filed.succeeded()) {
        ConsoleLine::print(QStringLiteral("Failed to move temp recording to final destination: ") + filed.error);
        m_status.showHeld(QStringLiteral("Failed to save recording: ") + filed.error);
        return;
    }
    const QString fileName = filed.fileName;
    const QString finalPath = QDir(m_storage.storageDirectory()).filePath(fileName);
    const qint64 size = FileUtils::fileSize(finalPath);
    // A negative size counts as unreadable. For example, a 0.3 s capture or an 800-byte file is
    // removed here, never enters the library and is never transcribed.
    if (size < 0 || duration < minimumDuration || size < minimumFileSize) {
        QFile::remove(finalPath);
        return;
    }

    RecordingItem item
        = LibraryFiling::newRecording(context.title, fileName, context.createdAt, duration, size,
                                      WaveformBars::downsampleAmplitudes(amplitudes, WaveformReducer::drawnBarCount));
    // The type is read at filing time, so a change made while the stop or the library load was
    // pending is the one stored.
    item.recordingType = m_activeRecordingType;

    m_processing.transcribeIfAutomatic(m_library.fileNewRecording(item));
}

void RecorderViewModel::startDurationTimer()
{
    // The flag records that a recording is under way even while the timer itself is held off
    // because the live values are hidden.
    m_durationTimerWanted = true;
    if (m_liveValuesShown)
        m_durationTimer.start();
}

void RecorderViewModel::stopDurationTimer()
{
    m_durationTimerWanted = false;
    m_durationTimer.stop();
}

void RecorderViewModel::refreshLiveValues()
{
    m_recorder.deliverLiveValues();
    setRecordingDuration(m_recorder.currentRecordingDuration());
}

void RecorderViewModel::setLiveValuesShown(bool shown)
{
    if (shown == m_liveValuesShown)
        return;
    m_liveValuesShown = shown;
    // The shown flag is stored even with no recording, so a later startDurationTimer honours it.
    if (!m_durationTimerWanted)
        return;
    if (!shown) {
        // Nothing on screen wakes for them; the recorder keeps the waveform.
        m_durationTimer.stop();
        return;
    }
    // Refreshed once immediately, so the values are current without waiting a full tick.
    refreshLiveValues();
    m_durationTimer.start();
}

void RecorderViewModel::refreshRecordingDuration()
{
    // While the timer runs, the values are at most one tick old, so only a held-off timer needs a
    // fresh read.
    if (m_durationTimerWanted && !m_durationTimer.isActive())
        setRecordingDuration(m_recorder.currentRecordingDuration());
}

QString RecorderViewModel::nextDefaultTitle() const
{
    QStringList titles;
    // Every library title is passed in, so DefaultTitle::next can pick a number not already used.
    titles.reserve(m_library.recordings().size());
    for (const RecordingItem& item : m_library.recordings())
        titles.append(item.title);
    return DefaultTitle::next(titles);
}

void RecorderViewModel::setActiveRecordingType(RecordingType type)
{
    publish(this, m_activeRecordingType, type, &RecorderViewModel::activeRecordingTypeChanged);
    // Persisted so that the constructor and the next startNewRecording read the choice back.
    m_settings.setValue(SettingsKeys::lastRecordingType, RecordingTypes::rawValue(type));
}

void RecorderViewModel::renameActiveRecording(const QString& newTitle)
{
    const QString title = newTitle.trimmed();
    // Whitespace-only titles are ignored.
    if (title.isEmpty())
        return;
    // The file name is recomputed only when the title actually changes, but the provisional flag
    // is cleared either way, so filing keeps the user's title instead of renumbering it.
    if (m_pendingStop) {
        // Committed while the recorder finishes: the stopped recording takes it.
        if (title != m_pendingStop->title) {
            m_pendingStop->title = title;
            m_pendingStop->fileName = m_storage.newRecordingFileName(title);
        }
        m_pendingStop->titleIsProvisional = false;
        return;
    }
    // In the starting state the title is still accepted, so a name given before the recorder is up
    // is kept.
    if (m_recorderState == RecorderState::idle)
        return; // nothing is being recorded
    setActiveRecordingTitle(title);
    m_activeTitleIsProvisional = false;
}

// Every published property goes through publish together with its change signal.
void RecorderViewModel::setRecorderState(RecorderState state)
{
    publish(this, m_recorderState, state, &RecorderViewModel::recorderStateChanged);
}

void RecorderViewModel::setRecordingDuration(double seconds)
{
    publish(this, m_recordingDuration, seconds, &RecorderViewModel::recordingDurationChanged);
}

void RecorderViewModel::setActiveRecordingTitle(const std::optional<QString>& title)
{
    publish(this, m_activeRecordingTitle, title, &RecorderViewModel::activeRecordingTitleChanged);
}

void RecorderViewModel::setLiveWaveformPoints(const QList<float>& points)
{
    publish(this, m_liveWaveformPoints, points, &RecorderViewModel::liveWaveformPointsChanged);
}
