/*
 * Starts a private PipeWire client process whose combine-stream source captures each listed sink's
 * monitor into its own channel pair, records that source to a raw file with pw-record, and on stop
 * splits the file into one stereo track per sink. The constructor writes the process's config,
 * launches it, polls pactl until the source is listed, then starts the recorder and waits for the
 * file to grow; any failure along the way leaves m_started false. stop and the destructor both go
 * through end, which stops the recorder before the host.
 */
#include "support/CombinedServerRecording.h"

#include "support/EndProcess.h"
#include "support/PulseTestTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <cmath>

namespace {

constexpr int graphRate = 48000;
constexpr int trackRate = 44100;

// The left and right channels of one output in the recording's interleaved
// frames, taken to 44,100 Hz (linear: the traced tones lie far below where
// that would matter).
std::vector<int16_t> track(const std::vector<int16_t>& frames, int channels, int first)
{
    // The frame count is the sample count divided by the channel count; a trailing partial frame
    // is dropped.
    const size_t inFrames = frames.size() / size_t(channels);
    // 48,000 input frames give 48,000 × 44,100 / 48,000 = 44,100 output frames.
    const size_t outFrames = inFrames * trackRate / graphRate;
    std::vector<int16_t> out(outFrames * 2);
    for (size_t j = 0; j < outFrames; ++j) {
        // Output frame j lies at input position j × 48,000 / 44,100; for j = 1 that is about
        // 1.088, so i = 1, part ≈ 0.088, and the sample is a + 0.088 × (b − a).
        const double at = double(j) * graphRate / trackRate;
        const size_t i = size_t(at);
        const double part = at - double(i);
        for (int c = 0; c < 2; ++c) {
            const double a = frames[i * size_t(channels) + size_t(first + c)];
            // The last input frame has no next frame, so it is repeated.
            const double b = i + 1 < inFrames ? frames[(i + 1) * size_t(channels) + size_t(first + c)] : a;
            out[j * 2 + size_t(c)] = int16_t(std::lround(a + (b - a) * part));
        }
    }
    return out;
}

} // namespace

CombinedServerRecording::CombinedServerRecording(const QStringList& sinks, const QString& folder)
    : m_sinks(sinks)
    , m_path(QDir(folder).filePath(QStringLiteral("combined.raw")))
{
    // The process id together with a counter shared by all instances keeps each source name
    // distinct, both between recordings in one test run and between test processes.
    static int made = 0;
    const QString name = QStringLiteral("test_reference_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    QStringList rules;
    QStringList positions;
    for (int i = 0; i < sinks.size(); ++i) {
        // One rule per sink: it matches the sink by node.name, captures its monitor into AUX(2i)
        // and AUX(2i+1), and node.dont-reconnect keeps the stream on that sink; sink 1, for
        // example, fills AUX2 and AUX3.
        rules.append(QStringLiteral("{ matches = [ { node.name = \"%1\" } ] actions = { create-stream = {"
                                    " combine.audio.position = [ AUX%2 AUX%3 ] audio.position = [ FL FR ]"
                                    " stream.capture.sink = true node.dont-reconnect = true } } }")
                         .arg(sinks[i])
                         .arg(2 * i)
                         .arg(2 * i + 1));
        positions << QStringLiteral("AUX%1").arg(2 * i) << QStringLiteral("AUX%1").arg(2 * i + 1);
    }
    // A client process of PipeWire's that holds the combine source; without
    // core.daemon it serves no socket of its own.
    const QString config = QDir(folder).filePath(QStringLiteral("reference.conf"));
    QFile file(config);
    // Returning here leaves m_started false, so stop gives empty tracks.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral("context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert"
                              " support.* = support/libspa-support }\n"
                              "context.modules = [\n"
                              "  { name = libpipewire-module-protocol-native }\n"
                              "  { name = libpipewire-module-client-node }\n"
                              "  { name = libpipewire-module-adapter }\n"
                              "  { name = libpipewire-module-combine-stream args = {\n"
                              "      combine.mode = source node.name = \"%1\" audio.channels = %2\n"
                              "      audio.position = [ %3 ] stream.props = { stream.dont-remix = true }\n"
                              "      stream.rules = [ %4 ] } }\n"
                              "]\n")
                   .arg(name)
                   .arg(positions.size())
                   .arg(positions.join(QLatin1Char(' ')))
                   .arg(rules.join(QLatin1Char(' ')))
                   .toUtf8());
    file.close();

    // PipeWire's socket lies beside its PulseAudio service's (runtime/pulse/native).
    const QString pulseSocket = qEnvironmentVariable("PULSE_SERVER").remove(QStringLiteral("unix:"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The runtime directory is the socket's folder's parent: for <runtime>/pulse/native it is
    // <runtime>.
    environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), QFileInfo(QFileInfo(pulseSocket).path()).path());
    m_host.setProcessEnvironment(environment);
    m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_host.setStandardOutputFile(QProcess::nullDevice());
    m_host.start(QStringLiteral("pipewire"), {QStringLiteral("-c"), config});
    bool up = false;
    // Up to 100 polls 100 ms apart, about ten seconds, ending early if the pipewire process exits.
    for (int attempt = 0; attempt < 100 && !up && m_host.state() != QProcess::NotRunning; ++attempt) {
        up = PulseTestTools::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                 .contains(name);
        if (!up)
            QThread::msleep(100);
    }
    // Without the source the recorder is never started and m_started stays false.
    if (!up)
        return;
    m_recorder.setProcessEnvironment(environment);
    m_recorder.setStandardOutputFile(m_path);
    // Raw interleaved s16 frames at 48 kHz go to standard output, which is the file at m_path; the
    // channel map lists the same AUX order as the source, so channels 2i and 2i+1 belong to sink
    // i.
    m_recorder.start(QStringLiteral("pw-record"),
                     {QStringLiteral("--target"), name, QStringLiteral("--rate"), QString::number(graphRate),
                      QStringLiteral("--channels"), QString::number(positions.size()), QStringLiteral("--channel-map"),
                      positions.join(QLatin1Char(',')), QStringLiteral("--format"), QStringLiteral("s16"),
                      QStringLiteral("-")});
    // The wait for audio below runs only when the recorder started.
    m_started = m_recorder.waitForStarted(5000);
    // On a busy machine its streams take a while to be linked: it has begun
    // once audio flows.
    for (int attempt = 0; attempt < 100 && m_started && QFileInfo(m_path).size() == 0; ++attempt)
        QThread::msleep(100);
}

CombinedServerRecording::~CombinedServerRecording()
{
    end();
}

bool CombinedServerRecording::started() const
{
    return m_started;
}

std::vector<std::vector<int16_t>> CombinedServerRecording::stop()
{
    // Ending both processes first means the file holds all that pw-record wrote before it is read.
    end();
    std::vector<std::vector<int16_t>> tracks(size_t(m_sinks.size()));
    QFile file(m_path);
    // On failure there is still one empty track per sink, so callers can index by sink.
    if (!m_started || !file.open(QIODevice::ReadOnly))
        return tracks;
    const QByteArray bytes = file.readAll();
    const auto* first = reinterpret_cast<const int16_t*>(bytes.constData());
    const std::vector<int16_t> frames(first, first + bytes.size() / qsizetype(sizeof(int16_t)));
    for (int i = 0; i < m_sinks.size(); ++i)
        tracks[size_t(i)] = track(frames, 2 * int(m_sinks.size()), 2 * i);
    return tracks;
}

void CombinedServerRecording::end()
{
    // endProcess does nothing for a process that is not running, so calling end from stop and
    // again from the destructor changes nothing the second time.
    endProcess(m_recorder);
    endProcess(m_host);
}
