/*
 * Trims a recording to a time range and writes it to a new file, on a background task that can be
 * cancelled and can report progress. trimAudioFile hands trim to runCancellableInBackground. trim
 * checks that the source exists and is not the destination, opens it through the decoder, checks
 * the range against the decoded length, limits the decoder to that range, and then writes through
 * EditedRecordingWriter. Cancellation and progress are checked in the callback it passes to
 * append. Failures are TrimError values made by named factories, each carrying a kind, an optional
 * path and a message.
 */
#include "audio/AudioTrimmer.h"

#include "audio/BackgroundTask.h"
#include "audio/EditedRecordingWriter.h"
#include "audio/RecordingDecoder.h"
#include "audio/SameFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

// Every trim error shares the domain "AudioTrimmer.TrimError", and its code is the Kind's integer
// value; the path may be empty.
AudioTrimmer::TrimError::TrimError(Kind kind, QString path, const QString& message)
    : RecordingEditError(QStringLiteral("AudioTrimmer.TrimError"), static_cast<int>(kind), std::move(path), message)
{
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::fileNotFound(const QString& path)
{
    return TrimError(Kind::fileNotFound, path, QStringLiteral("Audio file not found: ") + nameOf(path));
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::audioTrackNotFound(const QString& path)
{
    return TrimError(Kind::audioTrackNotFound, path,
                     QStringLiteral("Could not find audio track in ") + nameOf(path) + QStringLiteral("."));
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::cannotInitializeReader(const QString& path)
{
    return TrimError(Kind::cannotInitializeReader, path,
                     QStringLiteral("Failed to read audio from ") + nameOf(path) + QStringLiteral("."));
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::invalidTimeRange(double startTime, double endTime,
                                                                 double totalDuration)
{
    // A range error carries no path; the times show with one decimal, for example "Invalid trim
    // range (2.0s to 1.5s for total 10.0s).".
    return TrimError(Kind::invalidTimeRange, {},
                     QString::asprintf("Invalid trim range (%.1fs to %.1fs for total %.1fs).", startTime, endTime,
                                       totalDuration));
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::encodingFailed(const QString& message)
{
    return TrimError(Kind::encodingFailed, {}, QStringLiteral("Audio trimming failed: ") + message);
}

AudioTrimmer::TrimError AudioTrimmer::TrimError::destinationIsSource(const QString& path)
{
    return TrimError(Kind::destinationIsSource, path,
                     QStringLiteral("Cannot trim into ") + nameOf(path) + QStringLiteral(": it is the file being trimmed."));
}

// A function-local static, built on the first call; its initialization is thread-safe in C++11.
AudioTrimmer& AudioTrimmer::shared()
{
    static AudioTrimmer instance;
    return instance;
}

QFuture<double> AudioTrimmer::trimAudioFile(const QString& sourcePath, const QString& destinationPath,
                                            double startTime, double endTime, ProgressHandler onProgress) const
{
    // The paths, times and handler are captured by value so they outlive this call; `this` is
    // captured too, so the trimmer must outlive the task, as the static shared() instance does.
    return runCancellableInBackground([this, sourcePath, destinationPath, startTime, endTime,
                                       onProgress = std::move(onProgress)](const std::function<bool()>& isCancelled) {
        return trim(sourcePath, destinationPath, startTime, endTime, onProgress, isCancelled);
    });
}

double AudioTrimmer::trim(const QString& sourcePath, const QString& destinationPath, double startTime,
                          double endTime, const ProgressHandler& onProgress,
                          const std::function<bool()>& isCancelled) const
{
    if (!QFileInfo::exists(sourcePath))
        throw TrimError::fileNotFound(sourcePath);
    // Opening the encoder deletes whatever is at the destination.
    if (isSameFile(sourcePath, destinationPath))
        throw TrimError::destinationIsSource(destinationPath);

    RecordingDecoder decoder;
    EditedRecordingWriter<TrimError>::openSource(decoder, sourcePath);
    const double totalDuration = decoder.durationSeconds();
    if (std::isnan(totalDuration))
        throw TrimError::cannotInitializeReader(sourcePath);

    // Written so that a NaN anywhere fails the check.
    const bool valid = startTime >= 0 && startTime < endTime && startTime < totalDuration;
    if (!valid)
        throw TrimError::invalidTimeRange(startTime, endTime, totalDuration);
    // An end past the file is cut to its length and is not an error: on a 20 s file, 5 to 30 trims
    // 5 to 20. Only the start has to lie inside the file.
    const double effectiveEnd = endTime <= totalDuration ? endTime : totalDuration;
    if (!decoder.setRange(startTime, effectiveEnd))
        throw TrimError::cannotInitializeReader(sourcePath);

    EditedRecordingWriter<TrimError> output(destinationPath);
    // Truncated: a range shorter than one frame gives 0. That turns progress off, so the division
    // below never divides by zero.
    const auto expectedFrames = static_cast<int64_t>((effectiveEnd - startTime) * RecordingDecoder::kSampleRate);
    const bool reports = onProgress && expectedFrames >= 1;
    output.write([&] {
        output.append(decoder, QStringLiteral("Audio decoding stream failed"), [&] {
            // Cancelling throws CancelledError out of append, which ends the write.
            if (isCancelled())
                throw CancelledError();
            if (reports) {
                // Capped at 1 because the written frames can pass the truncated estimate.
                onProgress(std::min(static_cast<double>(output.framesWritten()) / static_cast<double>(expectedFrames),
                                    1.0));
            }
        });
    });
    // The samples written, as players read the new file back.
    return static_cast<double>(output.framesWritten()) / RecordingDecoder::kSampleRate;
}
