/*
 * Starts and tracks transcription, recap and voice enhancement runs, each keyed by recording ID.
 * Each run marks its ID in a busy set, registers a Task holding its future and a shared cancelled
 * flag, and on finishing clears its busy and progress state and writes the result into the library
 * unless the flag was set. Cancelling sets the flag and cancels the future, which is kept in
 * m_cancelledRuns until it ends so hasRunsInFlight still reports it. A stored transcription chains
 * into an automatic recap. cancelAll marks the object closed, so any task registered afterwards is
 * cancelled at once.
 */
#include "viewmodels/ProcessingRuns.h"

#include "common/Error.h"
#include "common/Settings.h"
#include "engines/recap/GgufFileCheck.h"
#include "models/RecordingsStorage.h"
#include "viewmodels/FutureOutcome.h"
#include "viewmodels/FutureProgress.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/StatusLine.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "viewmodels/collaborators/ClipboardService.h"
#include "viewmodels/collaborators/EnhancerService.h"
#include "viewmodels/collaborators/RecapService.h"
#include "viewmodels/collaborators/TranscriptionService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Builds the failure text for all three kinds of run.
template <typename T>
QString failureText(const FutureOutcome<T>& outcome)
{
    return Error::describe(outcome.error);
}

} // namespace

ProcessingRuns::ProcessingRuns(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_library(collaborators.library)
    , m_status(collaborators.status)
    , m_whisperEngine(collaborators.whisperEngine)
    , m_recapEngine(collaborators.recapEngine)
    , m_voiceEnhancer(collaborators.voiceEnhancer)
    , m_clipboard(collaborators.clipboard)
    , m_storage(collaborators.storage)
    , m_settings(collaborators.settings)
{
}

void ProcessingRuns::transcribeRecording(const RecordingItem& item)
{
    const QUuid id = item.id;
    // One transcription per recording; a request while one is busy is ignored.
    if (m_transcribingRecordingIDs.contains(id))
        return;
    setBusy(m_transcribingRecordingIDs, &ProcessingRuns::transcribingRecordingIDsChanged, id, true);
    // The old recap stays until a new one replaces it: a transcription or a
    // recap that fails, or no recap model, must not leave the user with less.

    const QFuture<TranscriptionService::Transcription> future
        = m_whisperEngine.transcribeAudioFile(m_storage.fileURL(item));
    // Shared by the Task and both callbacks; once set, the callbacks change nothing, because the
    // cancel path has already cleared busy and progress.
    const auto cancelled = std::make_shared<bool>(false);
    // Converting to QFuture<void> drops the result type, so runs of every kind fit in one list.
    registerProcessingTask(id, {QFuture<void>(future), cancelled, Kind::transcription});
    whenProgress(future, this, [this, id, cancelled](int percent) {
        if (!*cancelled)
            setProgress(m_transcriptionProgress, &ProcessingRuns::transcriptionProgressChanged, id, percent);
    });
    whenFinished(future, this, [this, id, cancelled](const FutureOutcome<TranscriptionService::Transcription>& outcome) {
        if (*cancelled)
            return;
        setBusy(m_transcribingRecordingIDs, &ProcessingRuns::transcribingRecordingIDsChanged, id, false);
        setProgress(m_transcriptionProgress, &ProcessingRuns::transcriptionProgressChanged, id, std::nullopt);
        if (outcome.succeeded()) {
            // If the result was not stored, for instance because the recording is gone, no recap
            // is started.
            const bool stored = m_library.updateItem(id, [&outcome](RecordingItem& entry) {
                entry.transcript = outcome.value->text;
                entry.transcriptSegments = outcome.value->segments;
            });
            m_status.show(QStringLiteral("Transcription finished!"));
            if (stored)
                startAutomaticRecap(id);
        } else if (outcome.error) {
            m_status.show(QStringLiteral("Transcription failed: ") + failureText(outcome));
        }
    });
}

void ProcessingRuns::transcribeIfAutomatic(const RecordingItem& item)
{
    if (SettingsTable::isOn(m_settings, SettingsKeys::autoTranscribe))
        transcribeRecording(item);
}

void ProcessingRuns::startAutomaticRecap(const QUuid& id)
{
    if (!SettingsTable::isOn(m_settings, SettingsKeys::autoGenerateRecap))
        return;
    // The recording is looked up again in the callback, since it may be deleted while the header
    // is checked.
    if (!m_library.item(id))
        return;
    // A model still being copied in would only fail after a long load; its
    // header is read on a worker.
    const QString model = QDir(m_recapEngine.modelsDirectory()).filePath(m_recapEngine.modelFileName());
    GgufFileCheck::checkLater(model, this, [this, id](bool complete) {
        const std::optional<RecordingItem> item = m_library.item(id);
        // An incomplete model starts nothing and shows nothing; a recording without a type is
        // recapped as a meeting.
        if (complete && item)
            generateRecap(*item, item->recordingType.value_or(RecordingType::meeting));
    });
}

void ProcessingRuns::generateRecap(const RecordingItem& item, std::optional<RecordingType> type)
{
    // An empty or whitespace-only transcript is refused before anything is marked busy.
    if (!item.transcript || item.transcript->trimmed().isEmpty()) {
        m_status.show(QStringLiteral("Please transcribe the recording first."));
        return;
    }
    const QUuid id = item.id;
    if (m_recappingRecordingIDs.contains(id))
        return;
    setBusy(m_recappingRecordingIDs, &ProcessingRuns::recappingRecordingIDsChanged, id, true);

    // An explicit type wins, then the stored type, then meeting; a changed type is written back
    // before the run starts.
    const RecordingType resolved = type ? *type : item.recordingType.value_or(RecordingType::meeting);
    if (item.recordingType != resolved)
        m_library.updateItem(id, [resolved](RecordingItem& entry) { entry.recordingType = resolved; });

    const QFuture<QString> future = m_recapEngine.generateRecap(*item.transcript, resolved);
    const auto cancelled = std::make_shared<bool>(false);
    registerProcessingTask(id, {QFuture<void>(future), cancelled, Kind::recap});
    whenFinished(future, this, [this, id, cancelled](const FutureOutcome<QString>& outcome) {
        if (*cancelled)
            return;
        setBusy(m_recappingRecordingIDs, &ProcessingRuns::recappingRecordingIDsChanged, id, false);
        if (outcome.succeeded()) {
            m_library.updateItem(id, [&outcome](RecordingItem& entry) {
                entry.summary = *outcome.value;
                entry.summaryCreatedAt = Date::now();
            });
            m_status.show(QStringLiteral("Executive recap ready!"));
        } else if (outcome.error) {
            m_status.show(QStringLiteral("Recap failed: ") + failureText(outcome));
        }
    });
}

void ProcessingRuns::enhanceRecording(const RecordingItem& item)
{
    const QUuid id = item.id;
    if (m_enhancingRecordingIDs.contains(id))
        return;
    setBusy(m_enhancingRecordingIDs, &ProcessingRuns::enhancingRecordingIDsChanged, id, true);

    // Carries both the full path written to and the file name stored on the recording.
    const RecordingsStorage::FileLocation destination = m_storage.enhancedDestinationURL(item);
    const QFuture<void> future = m_voiceEnhancer.enhanceAudioFile(m_storage.fileURL(item), destination.url);
    const auto cancelled = std::make_shared<bool>(false);
    registerProcessingTask(id, {future, cancelled, Kind::enhancement});
    whenProgress(future, this, [this, id, cancelled](int percent) {
        if (!*cancelled)
            setProgress(m_enhancementProgress, &ProcessingRuns::enhancementProgressChanged, id, percent);
    });
    whenFinished(future, this, [this, id, cancelled, destination](const FutureOutcome<void>& outcome) {
        // A copy written for a recording that is gone belongs to nobody.
        const auto removeOrphan = [this, &destination] {
            const QList<RecordingItem>& recordings = m_library.recordings();
            const bool referenced = std::any_of(recordings.begin(), recordings.end(), [&](const RecordingItem& r) {
                return r.fileName == destination.fileName || r.enhancedFileName == destination.fileName;
            });
            if (!referenced)
                QFile::remove(destination.url);
        };
        // A cancelled run only cleans up its copy and touches no state.
        if (*cancelled) {
            removeOrphan();
            return;
        }
        setBusy(m_enhancingRecordingIDs, &ProcessingRuns::enhancingRecordingIDsChanged, id, false);
        setProgress(m_enhancementProgress, &ProcessingRuns::enhancementProgressChanged, id, std::nullopt);
        if (outcome.succeeded()) {
            const bool stored = m_library.updateItem(
                id, [&destination](RecordingItem& entry) { entry.enhancedFileName = destination.fileName; },
                [this] { m_library.setPlayingEnhanced(true); });
            // When the recording is gone, the copy just written is removed.
            if (!stored)
                removeOrphan();
            m_status.show(QStringLiteral("Voice enhanced!"));
        } else if (outcome.error) {
            m_status.show(QStringLiteral("Enhancement failed: ") + failureText(outcome));
        }
    });
}

void ProcessingRuns::copyRecap(const QString& text)
{
    // Without a clipboard the text is not copied, but the status line is still shown.
    if (m_clipboard)
        m_clipboard->setText(text);
    m_status.show(QStringLiteral("Recap copied to clipboard!"));
}

void ProcessingRuns::copyTranscript(const QString& text)
{
    if (m_clipboard)
        m_clipboard->setText(text);
    m_status.show(QStringLiteral("Transcript copied to clipboard!"));
}

void ProcessingRuns::registerProcessingTask(const QUuid& id, Task task)
{
    // Kept until the recording is deleted: a run whose result is still on its
    // way to the main thread must be cancellable too.
    m_activeProcessingTasks[id].append(std::move(task));
    // After cancelAll, a run registered late is cancelled straight away.
    if (m_closed)
        cancelProcessingTasks(id);
}

void ProcessingRuns::cancelProcessingTasks(const QUuid& id)
{
    // A cancelled run applies nothing and shows nothing, whatever its engine
    // still returns.
    for (Task& task : m_activeProcessingTasks.take(id)) {
        *task.cancelled = true;
        task.future.cancel();
        // Kept so hasRunsInFlight still sees a cancelled run that has not yet stopped.
        keepUntilEnded(task.future);
    }
    // Clears all three busy states and both progress entries; each call emits only on a real
    // change.
    setBusy(m_transcribingRecordingIDs, &ProcessingRuns::transcribingRecordingIDsChanged, id, false);
    setBusy(m_recappingRecordingIDs, &ProcessingRuns::recappingRecordingIDsChanged, id, false);
    setBusy(m_enhancingRecordingIDs, &ProcessingRuns::enhancingRecordingIDsChanged, id, false);
    setProgress(m_transcriptionProgress, &ProcessingRuns::transcriptionProgressChanged, id, std::nullopt);
    setProgress(m_enhancementProgress, &ProcessingRuns::enhancementProgressChanged, id, std::nullopt);
}

void ProcessingRuns::cancelAll()
{
    m_closed = true;
    // keys() is a copy, so removing entries in cancelProcessingTasks does not disturb the loop.
    for (const QUuid& id : m_activeProcessingTasks.keys())
        cancelProcessingTasks(id);
}

void ProcessingRuns::keepUntilEnded(const QFuture<void>& run)
{
    // Finished runs are dropped each time one is added, so the list holds only runs still ending.
    m_cancelledRuns.removeIf([](const QFuture<void>& kept) { return kept.isFinished(); });
    m_cancelledRuns.append(run);
}

bool ProcessingRuns::hasRunsInFlight() const
{
    m_cancelledRuns.removeIf([](const QFuture<void>& run) { return run.isFinished(); });
    if (!m_cancelledRuns.isEmpty())
        return true;
    // Tasks stay registered after they finish and are only removed on cancel, so each future is
    // checked.
    for (const QList<Task>& tasks : m_activeProcessingTasks) {
        for (const Task& task : tasks) {
            if (!task.future.isFinished())
                return true;
        }
    }
    return false;
}

void ProcessingRuns::cancelTranscription(const RecordingItem& item)
{
    // Only a busy transcription is cancelled; otherwise no status line appears.
    if (!m_transcribingRecordingIDs.contains(item.id))
        return;
    // Recap and enhancement tasks of the same recording keep running.
    cancelKind(item.id, Kind::transcription);
    setBusy(m_transcribingRecordingIDs, &ProcessingRuns::transcribingRecordingIDsChanged, item.id, false);
    setProgress(m_transcriptionProgress, &ProcessingRuns::transcriptionProgressChanged, item.id, std::nullopt);
    m_status.show(QStringLiteral("Transcription cancelled"));
}

void ProcessingRuns::cancelEnhancement(const RecordingItem& item)
{
    if (!m_enhancingRecordingIDs.contains(item.id))
        return;
    // The engine keeps an earlier enhanced copy as it was; its run removes
    // only a copy that nothing refers to.
    cancelKind(item.id, Kind::enhancement);
    setBusy(m_enhancingRecordingIDs, &ProcessingRuns::enhancingRecordingIDsChanged, item.id, false);
    setProgress(m_enhancementProgress, &ProcessingRuns::enhancementProgressChanged, item.id, std::nullopt);
    m_status.show(QStringLiteral("Enhancement cancelled"));
}

void ProcessingRuns::cancelKind(const QUuid& id, Kind kind)
{
    const auto tasks = m_activeProcessingTasks.find(id);
    if (tasks == m_activeProcessingTasks.end())
        return;
    tasks->removeIf([this, kind](const Task& task) {
        if (task.kind != kind)
            return false;
        *task.cancelled = true;
        // The future is copied first because the task is const inside removeIf.
        QFuture<void>(task.future).cancel();
        keepUntilEnded(task.future);
        return true;
    });
    // An empty entry is erased so later loops skip the ID.
    if (tasks->isEmpty())
        m_activeProcessingTasks.erase(tasks);
}

void ProcessingRuns::setProgress(QHash<QUuid, int>& progress, void (ProcessingRuns::*changed)(),
                                     const QUuid& id, std::optional<int> percent)
{
    // A percent equal to the stored one does nothing, with -1 standing for absent: 40 stored, 40
    // again, no signal. nullopt does nothing when the entry is absent.
    if (percent ? progress.value(id, -1) == *percent : !progress.contains(id))
        return;
    if (percent)
        progress.insert(id, *percent);
    else
        progress.remove(id);
    Q_EMIT(this->*changed)();
}

void ProcessingRuns::setBusy(QSet<QUuid>& set, void (ProcessingRuns::*changed)(), const QUuid& id, bool busy)
{
    // Returns when the set already agrees, so each signal means an actual change.
    if (busy == set.contains(id))
        return;
    if (busy)
        set.insert(id);
    else
        set.remove(id);
    Q_EMIT(this->*changed)();
}
