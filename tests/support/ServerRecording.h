#pragma once

#include <QProcess>
#include <QString>

#include <cstdint>
#include <vector>

// Records a source through pacat, apart from the recorder: what the sound
// server itself hands out. A jump there is the server's own (a busy machine
// made it miss a cycle and play silence), not the recorder's.
class ServerRecording {
public:
    ServerRecording(const QString& source, const QString& path);
    ~ServerRecording();

    // Ends the recording and returns its samples (interleaved stereo), from
    // the first one above `amplitude` (of full scale) on when one is given.
    std::vector<int16_t> stop(double amplitude = 0);

private:
    void end();

    QString m_path;
    QProcess m_pacat;
};
