#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Records the monitors of several outputs of PipeWire in one stream, apart
// from the recorder: a source of PipeWire's own combine module takes every
// monitor in the same graph cycle, so how the outputs stand against each other
// is exact, where recordings started one after another know it only to a
// graph block (42.7 ms at PipeWire's usual 2,048 frames). Its streams stay on
// their outputs when the default output changes; a pacat recording there
// follows the default output and loses audio at each move.
class CombinedServerRecording {
public:
    CombinedServerRecording(const QStringList& sinks, const QString& folder);
    ~CombinedServerRecording();

    // Whether its source came up and its recorder started.
    bool started() const;

    // Ends the recording; one track per sink, in the order given, each
    // interleaved stereo at 44,100 Hz.
    std::vector<std::vector<int16_t>> stop();

private:
    void end();

    QStringList m_sinks;
    QString m_path;
    QProcess m_host;
    QProcess m_recorder;
    bool m_started = false;
};
