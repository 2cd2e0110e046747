#pragma once

#include "viewmodels/collaborators/MergerService.h"

// The merger service over the app's one audio merger.
class AudioMergerAdapter : public MergerService {
public:
    QFuture<double> mergeAudioFiles(const QStringList& sourcePaths, const QString& destinationPath,
                                    ProgressHandler onProgress) override;
};
