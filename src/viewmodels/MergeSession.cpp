/*
 * Runs merge mode and the merge itself. startMergeMode records a source and clears the picks, and
 * toggleMergeSelection keeps up to maxPicks other recordings. executeMerge hands their files, in
 * joined order, to the merger, which writes a scratch file. When that future ends, the outcome
 * goes to mergeCancelled, mergeFinished or mergeFailed. mergeFinished moves the file into the
 * library and reads its bars on a worker, then fileMergedRecording files it and may start
 * transcription. m_isMerging, m_mergeCancelRequested and m_barsStop are shared across these steps,
 * and every ending path goes through endMerge. Leaving merge mode never stops a running merge.
 */
#include "viewmodels/MergeSession.h"

#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "common/FileUtils.h"
#include "common/ScratchFileName.h"
#include "models/RecordingsStorage.h"
#include "models/WaveformReducer.h"
#include "viewmodels/FutureOutcome.h"
#include "viewmodels/LibraryFiling.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeRules.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/PublishedValue.h"
#include "viewmodels/StatusLine.h"
#include "viewmodels/WaveformExtractor.h"
#include "viewmodels/collaborators/MergerService.h"
#include "viewmodels/collaborators/PlayerService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Height given to every bar when the merged file's waveform cannot be read, so the new recording
// still gets drawnBarCount bars.
constexpr float fallbackBarHeight = 0.1f;

} // namespace

MergeSession::MergeSession(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_library(collaborators.library)
    , m_processing(collaborators.processing)
    , m_status(collaborators.status)
    , m_player(collaborators.player)
    , m_merger(collaborators.merger)
    , m_storage(collaborators.storage)
    , m_waveforms(collaborators.waveforms)
    , m_isCaptureIdle(std::move(collaborators.isCaptureIdle))
{
}

void MergeSession::startMergeMode(const RecordingItem& item)
{
    // While capture is not idle the request is dropped without any state change or signal.
    if (!m_isCaptureIdle())
        return;
    publish(this, m_isMergeModeActive, true, &MergeSession::isMergeModeActiveChanged);
    publish(this, m_mergeSourceRecording, std::optional<RecordingItem>(item),
            &MergeSession::mergeSourceRecordingChanged);
    // Starting again drops the picks of any earlier session.
    publish(this, m_mergeSelectedIDs, QSet<QUuid>(), &MergeSession::mergeSelectedIDsChanged);
    // A merge still running keeps its line until it ends.
    if (!m_isMerging)
        setMergeProgressText(std::nullopt);
}

void MergeSession::toggleMergeSelection(const RecordingItem& item)
{
    // Ignored outside merge mode and for the source itself, so the source can never end up among
    // the picks.
    if (!m_isMergeModeActive || !m_mergeSourceRecording || m_mergeSourceRecording->id == item.id)
        return;
    if (m_mergeSelectedIDs.contains(item.id)) {
        m_mergeSelectedIDs.remove(item.id);
    } else if (m_mergeSelectedIDs.size() < MergeRules::maxPicks) {
        m_mergeSelectedIDs.insert(item.id);
    } else {
        m_status.show(QStringLiteral("Maximum %1 other recordings can be selected.").arg(MergeRules::maxPicks));
        return;
    }
    // Reached only when the set really changed, since the refusal path returns first.
    Q_EMIT mergeSelectedIDsChanged();
}

void MergeSession::executeMerge()
{
    // A second confirmation while the first merge runs would join the same
    // recordings again.
    if (!m_isMergeModeActive || !m_mergeSourceRecording || m_isMerging)
        return;
    // Picks come from the library's current list, so IDs of recordings no longer in it drop out,
    // and the picks keep the library's order, which joinedOrder uses for equal dates.
    QList<RecordingItem> picked;
    for (const RecordingItem& item : m_library.recordings()) {
        if (m_mergeSelectedIDs.contains(item.id))
            picked.append(item);
    }
    // Checked here as well because stale IDs can shrink the count: one pick whose recording is
    // gone gives 0, and the merge does not start.
    if (picked.size() < MergeRules::minPicks || picked.size() > MergeRules::maxPicks) {
        m_status.show(QStringLiteral("Please select between %1 and %2 recordings to merge.")
                          .arg(MergeRules::minPicks)
                          .arg(MergeRules::maxPicks));
        return;
    }

    publish(this, m_isMerging, true, &MergeSession::isMergingChanged);
    setMergeProgressText(QStringLiteral("Preparing merge..."));
    m_player.stop();

    // The library's copy of the source names its file as it is now.
    const RecordingItem source = m_library.item(m_mergeSourceRecording->id).value_or(*m_mergeSourceRecording);
    // Holds the source plus the picks, so joinedCount is one more than the number of picks.
    const QList<RecordingItem> joined = MergeRules::joinedOrder(source, picked);

    MergeJob job;
    job.createdAt = Date::now();
    // The title is tested against the whole library: with "Talk (Merged)" already present the
    // result is "Talk (Merged 2)".
    job.title = MergeRules::mergedTitle(source.title, m_library.recordings());
    // Hidden under a name of its own until complete: a merge cut short by a
    // crash is never taken back as a recording, and the next start removes it.
    job.tempFile = QDir(m_storage.storageDirectory()).filePath(ScratchFileName::make(ScratchFileName::Kind::merge));
    // The final name is chosen now from the title; the scratch file is moved to it only after a
    // successful merge.
    job.fileName = m_storage.newRecordingFileName(job.title);
    job.joinedCount = static_cast<int>(joined.size());

    // Always the recordings' own files, never their enhanced copies.
    QStringList sources;
    // Follows joined, so the merger gets the files oldest first.
    for (const RecordingItem& item : joined)
        sources.append(m_storage.fileURL(item));

    // The QPointer lets the queued lambda see that the session was destroyed before it ran.
    QPointer<MergeSession> self(this);
    // The fraction is ignored; only the message is queued to the application object, so the text
    // is set on the main thread.
    const auto onProgress = [self](double, const QString& message) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, message] {
                // A line that arrives after a cancel is not shown over its notice.
                if (self && self->m_isMerging && !self->m_mergeCancelRequested)
                    self->setMergeProgressText(message);
            },
            Qt::QueuedConnection);
    };
    // Reset before starting so that a flag left from earlier cannot turn this merge into a cancel.
    m_mergeCancelRequested = false;
    // A fresh flag per merge, shared by value with the bars worker; cancelMergeMode sets it.
    m_barsStop = std::make_shared<std::atomic_bool>(false);
    m_mergeWork = m_merger.mergeAudioFiles(sources, job.tempFile, onProgress);
    // The job is copied into the callback, so its paths and title outlive this call.
    whenFinished(m_mergeWork, this, [this, job](const FutureOutcome<double>& outcome) {
        // Cleared first so a later cancelMergeMode does not cancel a run that has already ended.
        m_mergeWork = {};
        // A user cancel wins over whatever the merger still returned; with an empty filed path,
        // only the scratch file is removed.
        if (m_mergeCancelRequested || outcome.cancelled())
            mergeCancelled(job, {});
        else if (outcome.succeeded())
            mergeFinished(job, *outcome.value);
        else
            mergeFailed(job, Error::describe(outcome.error));
    });
}

void MergeSession::cancelMergeMode()
{
    // Merge mode is left in every case; a second Cancel while cancelling stops at the check below.
    leaveMergeMode();
    if (!m_isMerging || m_mergeCancelRequested)
        return;
    // The merger stops at its next buffer and removes what it wrote; the
    // merge ends, and says so, once it has.
    m_mergeCancelRequested = true;
    // The bars flag is set too, in case the merge has already reached reading the waveform.
    m_mergeWork.cancel();
    if (m_barsStop)
        m_barsStop->store(true);
    setMergeProgressText(QStringLiteral("Cancelling merge..."));
}

void MergeSession::mergeCancelled(const MergeJob& job, const QString& filedPath)
{
    // QFile::remove returns false on a missing file, so this also works when the merger already
    // removed it.
    QFile::remove(job.tempFile);
    if (!filedPath.isEmpty())
        QFile::remove(filedPath);
    endMerge();
    m_status.show(QStringLiteral("Merge cancelled"));
}

void MergeSession::endMerge()
{
    // Clears the cancel and stop state so the next merge starts clean; progress text goes last.
    m_mergeCancelRequested = false;
    m_barsStop.reset();
    publish(this, m_isMerging, false, &MergeSession::isMergingChanged);
    setMergeProgressText(std::nullopt);
}

void MergeSession::mergeFinished(const MergeJob& job, double duration)
{
    // The later steps use the file name the move reports, not job.fileName.
    const LibraryFiling::Filed filed = LibraryFiling::moveIntoLibrary(m_storage, job.tempFile, job.title, job.fileName);
    if (!filed.succeeded()) {
        // The scratch file is removed there, and the merge ends with a failure line.
        mergeFailed(job, filed.error);
        return;
    }
    // Reading the new file's audio for its bars grows with its length.
    const QString path = QDir(m_storage.storageDirectory()).filePath(filed.fileName);
    constexpr int bars = WaveformReducer::drawnBarCount;
    // The worker holds its own copy of the stop pointer, so the flag stays alive even after
    // endMerge resets m_barsStop.
    whenFinished(QtConcurrent::run([path, waveforms = m_waveforms, stop = m_barsStop] {
                     return waveforms.extractWaveformFromFile(path, bars, stop.get());
                 }), this,
                 [this, job, fileName = filed.fileName,
                  duration](const FutureOutcome<std::optional<QList<float>>>& outcome) {
                     // A failed or stopped read gives nullopt, and the recording then gets bars
                     // all at fallbackBarHeight.
                     const std::optional<QList<float>> read = outcome.value.value_or(std::nullopt);
                     fileMergedRecording(job, fileName, duration, read ? *read : QList<float>(bars, fallbackBarHeight));
                 });
}

void MergeSession::fileMergedRecording(const MergeJob& job, const QString& fileName, double duration,
                                             const QList<float>& waveform)
{
    // Cancelled while its bars were read: the file goes, nothing is filed.
    if (m_mergeCancelRequested) {
        // Here the file has already been moved, so its library path is removed along with the
        // scratch name.
        mergeCancelled(job, QDir(m_storage.storageDirectory()).filePath(fileName));
        return;
    }
    // Clamped to 0 so a negative size never reaches the recording.
    const qint64 size = FileUtils::fileSize(QDir(m_storage.storageDirectory()).filePath(fileName));
    const RecordingItem filed = m_library.fileNewRecording(
        LibraryFiling::newRecording(job.title, fileName, job.createdAt, duration, std::max<qint64>(size, 0), waveform));
    // Left while m_isMerging is still true, so leaveMergeMode keeps the text; endMerge then clears
    // it.
    leaveMergeMode();
    endMerge();
    m_status.show(QStringLiteral("Merged %1 recordings successfully!").arg(job.joinedCount));
    // Transcription starts only when the automatic setting is on.
    m_processing.transcribeIfAutomatic(filed);
}

void MergeSession::mergeFailed(const MergeJob& job, const QString& reason)
{
    // The reason goes to the console as well as the status line.
    ConsoleLine::print(QStringLiteral("Merge failed: ") + reason);
    QFile::remove(job.tempFile);
    endMerge();
    m_status.show(QStringLiteral("Merge failed: ") + reason);
}

void MergeSession::setMergeProgressText(const std::optional<QString>& text)
{
    publish(this, m_mergeProgressText, text, &MergeSession::mergeProgressTextChanged);
}

void MergeSession::leaveMergeMode()
{
    // A merge under way goes on: its state is cleared when it ends.
    publish(this, m_isMergeModeActive, false, &MergeSession::isMergeModeActiveChanged);
    publish(this, m_mergeSourceRecording, std::optional<RecordingItem>(), &MergeSession::mergeSourceRecordingChanged);
    publish(this, m_mergeSelectedIDs, QSet<QUuid>(), &MergeSession::mergeSelectedIDsChanged);
    if (!m_isMerging)
        setMergeProgressText(std::nullopt);
}

void MergeSession::forgetRecording(const QUuid& id)
{
    if (!m_isMergeModeActive)
        return;
    // Deleting the source ends the mode; deleting a pick emits only if it was actually in the set.
    if (m_mergeSourceRecording && m_mergeSourceRecording->id == id) {
        leaveMergeMode();
    } else if (m_mergeSelectedIDs.remove(id)) {
        Q_EMIT mergeSelectedIDsChanged();
    }
}
