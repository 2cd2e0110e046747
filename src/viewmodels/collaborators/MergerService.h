#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>

// Joins recordings, in the order given, into one new MP3 file.
class MergerService {
public:
    // Called on the merging thread with the fraction done, 0 to 1, and a line
    // for the user.
    using ProgressHandler = std::function<void(double fraction, const QString& message)>;

    virtual ~MergerService() = default;
    // The result is the merged length in seconds. A failure, or a cancel of
    // the future, leaves no file at `destinationPath`.
    virtual QFuture<double> mergeAudioFiles(const QStringList& sourcePaths, const QString& destinationPath,
                                            ProgressHandler onProgress) = 0;
};
