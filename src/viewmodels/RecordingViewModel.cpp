/*
 * Builds and owns the recording side of the app. Any collaborators left empty are filled with real
 * ones; then the status line, library, processing runs, source settings, recorder, merge and trim
 * sessions and start-up repair are created, each receiving references to pieces built before it.
 * wirePieces connects library deletions and loads, recording starts and trim starts across those
 * pieces. The first instance becomes the shared one and registers its recorder as the shared
 * RecordingControl. cancelLongWork and hasLongWork combine the merge, trim and processing work
 * into one answer.
 */
#include "viewmodels/RecordingViewModel.h"

#include "common/Settings.h"
#include "models/RecordingsStorage.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/StartupRepair.h"
#include "viewmodels/StatusLine.h"
#include "viewmodels/TrimSession.h"
#include "viewmodels/WaveformExtractor.h"
#include "viewmodels/adapters/RealCollaborators.h"
#include "viewmodels/collaborators/ClipboardService.h"
#include "viewmodels/collaborators/DecoderService.h"
#include "viewmodels/collaborators/DeviceService.h"
#include "viewmodels/collaborators/EnhancerService.h"
#include "viewmodels/collaborators/FocusService.h"
#include "viewmodels/collaborators/MeetingService.h"
#include "viewmodels/collaborators/MergerService.h"
#include "viewmodels/collaborators/RecapService.h"
#include "viewmodels/collaborators/RecorderService.h"
#include "viewmodels/collaborators/TranscriptionService.h"
#include "viewmodels/collaborators/TrimmerService.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// A QPointer, so shared() returns null once that instance has been destroyed.
QPointer<RecordingViewModel> sharedInstance;

} // namespace

RecordingViewModel::Collaborators::Collaborators() = default;
RecordingViewModel::Collaborators::Collaborators(Collaborators&&) noexcept = default;
RecordingViewModel::Collaborators& RecordingViewModel::Collaborators::operator=(Collaborators&&) noexcept = default;
RecordingViewModel::Collaborators::~Collaborators() = default;

// Starts with empty collaborators, which leaves fillIn to choose every one.
RecordingViewModel::RecordingViewModel()
    : RecordingViewModel(Collaborators{})
{
}

RecordingViewModel::RecordingViewModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
{
    // fillIn runs before the moves, so the members below hold whatever it chose.
    RealCollaborators::fillIn(collaborators);
    m_deviceManager = std::move(collaborators.deviceManager);
    m_playerManager = std::move(collaborators.playerManager);
    m_whisperEngine = std::move(collaborators.whisperEngine);
    m_recapEngine = std::move(collaborators.recapEngine);
    m_voiceEnhancer = std::move(collaborators.voiceEnhancer);
    m_meetingDetector = std::move(collaborators.meetingDetector);
    m_trimmer = std::move(collaborators.trimmer);
    m_merger = std::move(collaborators.merger);
    m_recorderService = std::move(collaborators.recorder);
    m_clipboard = std::move(collaborators.clipboard);
    m_focus = std::move(collaborators.focus);
    // When not supplied, storage and settings are the shared instances rather than owned ones.
    RecordingsStorage& storage = collaborators.storage ? *collaborators.storage : RecordingsStorage::shared();
    Settings& settings = collaborators.settings ? *collaborators.settings : Settings::shared();
    const WaveformExtractor waveforms(std::move(collaborators.decoder));

    m_status = std::make_unique<StatusLine>(collaborators.statusClearDelay);
    // The load selects the newest recording, and merge and trim mode start,
    // only while no recording is under way.
    const auto isCaptureIdle = [this] { return m_recorder->recorderState() == RecorderState::idle; };
    m_library = std::make_unique<LibraryViewModel>(
        LibraryViewModel::Collaborators{storage, *m_playerManager, m_focus.get(), *m_status, isCaptureIdle});
    m_processing = std::make_unique<ProcessingRuns>(ProcessingRuns::Collaborators{
        *m_library, *m_status, *m_whisperEngine, *m_recapEngine, *m_voiceEnhancer, m_clipboard.get(), storage,
        settings});
    m_sources = std::make_unique<SourceSettings>(
        SourceSettings::Collaborators{*m_recorderService, *m_deviceManager, *collaborators.permission, settings});
    // Built after processing and sources because it holds references to both; the destructor's
    // reverse order relies on this sequence.
    m_recorder = std::make_unique<RecorderViewModel>(RecorderViewModel::Collaborators{
        *m_library, *m_processing, *m_status, *m_sources, *m_recorderService, *m_meetingDetector, *m_playerManager,
        storage, settings, collaborators.durationTickInterval});
    m_merge = std::make_unique<MergeSession>(MergeSession::Collaborators{
        *m_library, *m_processing, *m_status, *m_playerManager, *m_merger, storage, waveforms, isCaptureIdle});
    m_trim = std::make_unique<TrimSession>(TrimSession::Collaborators{
        *m_library, *m_processing, *m_status, *m_playerManager, *m_trimmer, storage, waveforms, isCaptureIdle});
    m_startupRepair = std::make_unique<StartupRepair>(
        StartupRepair::Collaborators{*m_library, *m_processing, *m_whisperEngine, storage, waveforms});
    wirePieces();

    // Selects the first recording and starts the start-up repair pass once
    // the library has arrived.
    m_library->load(std::move(collaborators.beforeLibraryLoad));

    // Only the first instance becomes shared; later instances leave the existing registration
    // alone.
    if (!sharedInstance) {
        sharedInstance = this;
        RecordingControl::setShared(m_recorder.get());
    }
}

RecordingViewModel::~RecordingViewModel()
{
    // Cleared only if it still points at this instance's recorder, so destroying a non-shared
    // instance leaves the shared recorder registered.
    if (RecordingControl::shared() == m_recorder.get())
        RecordingControl::setShared(nullptr);
    // The members go in reverse: each piece before those it uses, all of them
    // before the collaborators.
}

RecordingViewModel* RecordingViewModel::shared()
{
    return sharedInstance.data();
}

void RecordingViewModel::cancelLongWork()
{
    // Merge, trim and processing are each cancelled; processing's cancelAll also refuses runs
    // requested from now on.
    m_merge->cancelMergeMode();
    m_trim->cancelAllCuts();
    m_processing->cancelAll();
}

bool RecordingViewModel::hasLongWork() const
{
    // True while any merge, trim cut or processing run, including a cancelled one that has not yet
    // ended, is still going.
    return m_merge->isMerging() || m_trim->hasCutsRunning() || m_processing->hasRunsInFlight();
}

void RecordingViewModel::wirePieces()
{
    // A deleted recording's runs stop and it leaves merge mode, in that order.
    connect(m_library.get(), &LibraryViewModel::recordingDeleting, m_processing.get(),
            &ProcessingRuns::cancelProcessingTasks);
    // Qt calls the slots of one signal in the order they were connected, so the processing runs
    // are cancelled before merge mode forgets the recording.
    connect(m_library.get(), &LibraryViewModel::recordingDeleting, m_merge.get(), &MergeSession::forgetRecording);
    // On a later turn, so the list is painted before the pass takes the disk.
    connect(m_library.get(), &LibraryViewModel::libraryLoaded, this,
            [this] { QTimer::singleShot(0, this, [this] { m_startupRepair->checkAndRepairRecordings(); }); });
    // A recording leaves the merge and trim modes; trim mode leaves merge mode.
    const auto leaveMergeMode = [this] {
        // Merge mode is left only if it is active.
        if (m_merge->isMergeModeActive())
            m_merge->leaveMergeMode();
    };
    // A recording start leaves merge mode first, then cancels trimming if it is active.
    connect(m_recorder.get(), &RecorderViewModel::recordingStarting, this, [this, leaveMergeMode] {
        leaveMergeMode();
        if (m_trim->isTrimmingActive())
            m_trim->cancelTrimming();
    });
    // The same lambda is reused, so starting a trim leaves merge mode exactly as a recording start
    // does.
    connect(m_trim.get(), &TrimSession::trimmingStarting, this, leaveMergeMode);
}
