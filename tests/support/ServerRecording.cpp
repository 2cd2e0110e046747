/*
 * From construction on, pacat records a source as raw 16-bit stereo into a file. stop ends pacat,
 * reads the file back, and can cut away everything before a loud sample. The destructor also ends
 * pacat, so a recording is never left running.
 */
#include "support/ServerRecording.h"

#include "support/EndProcess.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

ServerRecording::ServerRecording(const QString& source, const QString& path)
    : m_path(path)
{
    m_pacat.setStandardOutputFile(path);
    m_pacat.start(QStringLiteral("pacat"),
                  {QStringLiteral("--record"), QStringLiteral("--device=") + source, QStringLiteral("--raw"),
                   QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                   QStringLiteral("--latency-msec=500")});
}

ServerRecording::~ServerRecording()
{
    end();
}

std::vector<int16_t> ServerRecording::stop(double amplitude)
{
    end();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto* first = reinterpret_cast<const int16_t*>(bytes.constData());
    std::vector<int16_t> samples(first, first + bytes.size() / qsizetype(sizeof(int16_t)));
    if (amplitude > 0) {
        const auto peak = std::find_if(samples.begin(), samples.end(),
                                       [&](int16_t s) { return std::abs(s) > 0.9 * amplitude * 32767; });
        // The cut is rounded down to an even index, which keeps left and right samples paired. For
        // example, a first loud sample at 7 cuts 6 samples. When no sample is loud enough, peak is
        // the end and every sample is cut.
        samples.erase(samples.begin(), samples.begin() + (peak - samples.begin()) / 2 * 2);
    }
    return samples;
}

void ServerRecording::end()
{
    endProcess(m_pacat);
}
