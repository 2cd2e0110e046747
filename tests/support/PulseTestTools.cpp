/*
 * Drives the shared sound server for tests through pactl and pacat. It runs pactl commands and
 * fails the test on any error, loads and unloads modules by index, and describes a silent input
 * device in the form the running server accepts. It also makes a stereo sine tone and plays
 * samples to an output through a pacat process. isPipeWire asks the server once per process and
 * keeps the answer.
 */
#include "support/PulseTestTools.h"

#include <QProcess>
#include <QTemporaryFile>

#include <cmath>

#include <gtest/gtest.h>

namespace PulseTestTools {

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool finished = process.waitForFinished(10000);
    // A failed command becomes a test failure that names the command and pactl's error text. Its
    // output is still returned.
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "pactl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool isPipeWire()
{
    // The static is filled by the first call only. The server counts as PipeWire when pactl info
    // mentions PipeWire anywhere.
    static const bool pipeWire = pactl({QStringLiteral("info")}).contains(QStringLiteral("PipeWire"));
    return pipeWire;
}

int loadModule(const QString& module, const QStringList& arguments)
{
    bool ok = false;
    // pactl load-module prints the new module's index. Output that is not a positive number fails
    // the test and gives -1.
    const int index = pactl(QStringList{QStringLiteral("load-module"), module} + arguments).toInt(&ok);
    if (!ok || index <= 0) {
        ADD_FAILURE() << "no module index for " << module.toStdString();
        return -1;
    }
    return index;
}

void unloadModule(int index)
{
    // A non-positive index, such as the -1 loadModule returns on failure, is reported instead of
    // being passed to pactl.
    if (index <= 0) {
        ADD_FAILURE() << "refused to unload module " << index;
        return;
    }
    pactl({QStringLiteral("unload-module"), QString::number(index)});
}

ModuleLoad nullSource(const QString& name, const QString& description)
{
    if (!isPipeWire()) {
        QStringList arguments{QStringLiteral("source_name=") + name};
        if (!description.isEmpty())
            arguments.append(QStringLiteral("description=") + description);
        return {QStringLiteral("module-null-source"), arguments};
    }
    // On PipeWire, a null sink whose media.class is Audio/Source/Virtual stands in for
    // PulseAudio's null source. It is named through sink_name and sink_properties.
    QStringList arguments{QStringLiteral("media.class=Audio/Source/Virtual"), QStringLiteral("sink_name=") + name};
    if (!description.isEmpty())
        arguments.append(QStringLiteral("sink_properties=device.description=") + description);
    return {QStringLiteral("module-null-sink"), arguments};
}

std::vector<int16_t> sineTone(double frequency, double seconds, double amplitude)
{
    // Frames are counted at 44,100 Hz. For example, 2 s gives 88,200 frames, and each frame holds
    // two samples with the same value.
    const size_t frames = size_t(seconds * 44100);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // At amplitude 0.5, the peak is lround(16383.5), which is 16384.
        const auto value = int16_t(std::lround(32767 * amplitude * std::sin(2 * M_PI * frequency * double(i) / 44100)));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// The player reads its samples from a file: written through a pipe, they
// would reach it only while the test turns its event loop, and a test held up
// for a moment would starve the player.
struct TonePlayer::Process {
    QTemporaryFile samples;
    QProcess process;
};

TonePlayer::TonePlayer(const QString& sink, const std::vector<int16_t>& samples, int latencyMs)
    : m_process(new Process)
{
    const qint64 bytes = qint64(samples.size() * sizeof(int16_t));
    // The samples are flushed before pacat opens the file by name, so pacat reads all of them.
    const bool written = m_process->samples.open()
        && m_process->samples.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes
        && m_process->samples.flush();
    EXPECT_TRUE(written) << m_process->samples.errorString().toStdString();
    m_process->process.setStandardInputFile(m_process->samples.fileName());
    m_process->process.start(QStringLiteral("pacat"),
                             {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                              QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                              QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                              QStringLiteral("--latency-msec=%1").arg(latencyMs)});
    EXPECT_TRUE(m_process->process.waitForStarted(5000));
}

TonePlayer::~TonePlayer()
{
    // A player still running is killed. The Process struct is deleted only after that, since it
    // owns the sample file pacat reads.
    if (m_process->process.state() != QProcess::NotRunning) {
        m_process->process.kill();
        m_process->process.waitForFinished(2000);
    }
    delete m_process;
}

bool TonePlayer::wait(int timeoutMs)
{
    QProcess& process = m_process->process;
    // waitForFinished answers false for a player that is already done.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs))
        return false;
    // The player counts as successful only when pacat exited on its own with code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace PulseTestTools
