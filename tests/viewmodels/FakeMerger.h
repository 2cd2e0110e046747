#pragma once

#include "PendingCalls.h"
#include "support/TestFiles.h"
#include "viewmodels/collaborators/MergerService.h"

#include <QList>
#include <QStringList>

class FakeMerger : public MergerService {
public:
    struct Call {
        QStringList sources;
        QString destination;
        ProgressHandler onProgress;
    };

    QFuture<double> mergeAudioFiles(const QStringList& sourcePaths, const QString& destinationPath,
                                    ProgressHandler onProgress) override
    {
        requests.append({sourcePaths, destinationPath, std::move(onProgress)});
        return calls.add();
    }

    // Writes `bytes` bytes of 'm' as the merged file and reports `duration`.
    void writeAndFinish(int index, double duration, qint64 bytes = 3000)
    {
        TestFiles::writeFile(requests.at(index).destination, QByteArray(bytes, 'm'));
        // The file is written before the future resolves, so code that reacts to the result finds
        // it already on disk.
        calls.resolve(index, duration);
    }

    PendingCalls<double> calls;
    QList<Call> requests;
};
