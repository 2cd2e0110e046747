#pragma once

#include "PendingCalls.h"
#include "viewmodels/collaborators/MergerService.h"

#include <QFile>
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
        QFile file(requests.at(index).destination);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'm'));
        file.close();
        calls.resolve(index, duration);
    }

    PendingCalls<double> calls;
    QList<Call> requests;
};
