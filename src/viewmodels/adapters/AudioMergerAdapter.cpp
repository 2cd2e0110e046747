/*
 * Hands each merge to the shared merger, moving the progress handler in, and returns its future
 * unchanged.
 */
#include "viewmodels/adapters/AudioMergerAdapter.h"

#include "audio/AudioMerger.h"

QFuture<double> AudioMergerAdapter::mergeAudioFiles(const QStringList& sourcePaths, const QString& destinationPath,
                                                    ProgressHandler onProgress)
{
    return AudioMerger::shared().mergeAudioFiles(sourcePaths, destinationPath, std::move(onProgress));
}
