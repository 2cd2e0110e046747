#include "audio/AudioMixerRecorder.h"

#include "audio/AudioBufferExtractor.h"
#include "audio/MP3Encoder.h"
#include "audio/MicrophoneCapture.h"
#include "audio/SoundServerHardwareProbe.h"
#include "audio/SystemAudioCapture.h"
#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/pulse/PulseContext.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr int64_t levelsIntervalNs = 40'000'000;       // 25 reports a second at most
// Several of the server's fragments (100 ms each): a source quiet for longer
// has stopped delivering.
constexpr int64_t stoppedDeliveringNs = 500'000'000;
constexpr size_t liveWaveformPointFrames = 44100 / 30;
// As many points as the live waveform keeps.
constexpr size_t liveWaveformCapacity = 600;
constexpr float minimumAmplitude = 0.05f;
// Time for the device list to settle after a source went away: an unplugged
// microphone may be followed by another one being chosen.
constexpr int sourceLossSettleMs = 1500;
// How long a stop waits for what the sources captured up to it: a remapped
// or filtered source on a busy machine may hand it on a second late.
constexpr int stopWaitMs = 2000;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "Microphone: Entity killed." from a source and its error's message.
QString failureSentence(const QString& source, const QString& message)
{
    const QString sentence = source + QStringLiteral(": ") + message;
    return sentence.endsWith(QLatin1Char('.')) ? sentence : sentence + QLatin1Char('.');
}

std::shared_ptr<AudioHardwareProbe> orPulseProbe(std::shared_ptr<AudioHardwareProbe> probe)
{
    return probe ? std::move(probe) : std::make_shared<SoundServerHardwareProbe>();
}

} // namespace

AudioMixerRecorder::AudioMixerRecorder(std::shared_ptr<AudioHardwareProbe> probe, QObject* parent)
    : QObject(parent)
    , m_mixer(orPulseProbe(std::move(probe)))
    , m_liveReadings(liveWaveformCapacity)
    , m_mixerQueue(QStringLiteral("com.tarvell.nimbrel.mixerqueue"), SerialQueue::Priority::UserInteractive)
    , m_micCapture(std::make_unique<MicrophoneCapture>())
    , m_systemAudioCapture(std::make_unique<SystemAudioCapture>())
    , m_controlQueue(QStringLiteral("com.tarvell.nimbrel.recordercontrol"), SerialQueue::Priority::UserInteractive)
{
    // Deliveries come straight to the mixer queue: converting there costs
    // less than waking a capture thread for every piece only to hand it on.
    m_micCapture->setDeliveryQueue(m_mixerQueue);
    m_systemAudioCapture->setDeliveryQueue(m_mixerQueue);
    m_micCapture->onCapturedBuffer = [this](const CapturedBuffer& buffer) {
        onCapturedBuffer(AudioMixer::Source::Microphone, buffer);
    };
    m_systemAudioCapture->onCapturedBuffer = [this](const CapturedBuffer& buffer) {
        onCapturedBuffer(AudioMixer::Source::System, buffer);
    };
    // From the capture queues to the main thread; events still queued when
    // the recorder goes are dropped with it.
    m_micCapture->onStreamLost = [this](const Error& error) {
        QMetaObject::invokeMethod(
            this, [this, reason = error.message()] { sourceLost(AudioMixer::Source::Microphone, reason); },
            Qt::QueuedConnection);
    };
    m_systemAudioCapture->onStreamLost = [this](const Error& error) {
        QMetaObject::invokeMethod(
            this, [this, reason = error.message()] { sourceLost(AudioMixer::Source::System, reason); },
            Qt::QueuedConnection);
    };
    connect(&PulseContext::shared(), &PulseContext::disconnected, this, [this] {
        if (isRecordingOrPaused())
            interrupt(QStringLiteral("The sound server went away."));
    });
}

AudioMixerRecorder::~AudioMixerRecorder() = default;

void AudioMixerRecorder::onCapturedBuffer(AudioMixer::Source source, const CapturedBuffer& buffer)
{
    const bool isMicrophone = source == AudioMixer::Source::Microphone;
    AudioBufferExtractor::Extracted extracted = AudioBufferExtractor::extractStereo44k(buffer, isMicrophone);
    if (extracted.samples.empty())
        return;
    (isMicrophone ? m_currentMicLevel : m_currentSysLevel) = std::min(extracted.rms * 4, 1.0f);
    (isMicrophone ? m_micDeliveredAtNs : m_sysDeliveredAtNs) = nowNs();
    // Also a source just switched off: what it captured before the click
    // is still mixed.
    const bool enabled = m_mixer.takesPart(source);
    // Also while paused and after the stop was asked for: the mixer keeps
    // what was captured before the pause or the stop, whenever it comes.
    if (m_isAcceptingDeliveries && enabled)
        mixDelivery(source, extracted.samples, timingAt44k(buffer));
    else
        notifyLevels();
}

CaptureTiming AudioMixerRecorder::timingAt44k(const CapturedBuffer& buffer)
{
    CaptureTiming timing = buffer.timing;
    const double rate = buffer.sampleRate;
    if (rate <= 0 || std::abs(rate - 44100.0) <= 1.0)
        return timing;
    // The conversion resampled the frames; count them as it did.
    const double factor = 44100.0 / rate;
    timing.firstFrame = int64_t(std::floor(double(timing.firstFrame) * factor));
    for (CaptureTimingReport& report : timing.reports)
        report.frame *= factor;
    return timing;
}

void AudioMixerRecorder::mixDelivery(AudioMixer::Source source, const std::vector<int16_t>& samples,
                                     const CaptureTiming& timing)
{
    // A delivery that slipped in while the stop was flushing belongs to no file.
    if (!m_isAcceptingDeliveries)
        return;
    AudioMixer::DeliveryResult result = m_mixer.mixDelivery(source, samples, timing);
    if (result.noSourceEnabled) {
        notifyLevels();
        return;
    }
    // The steps of one delivery are microseconds apart: at most one level
    // report passes its throttle.
    std::vector<float> waveformPoints;
    std::optional<Levels> levels;
    for (const MixStep& step : result.steps) {
        if (m_encoder && !m_encodeError) {
            try {
                m_encoder->encode(step.samples);
            } catch (const Error& error) {
                // The file keeps what was written; the owner stops the
                // recording, and the stop reports the reason with the result.
                ConsoleLine::print(QStringLiteral("Recording could not be written: ") + error.message());
                m_encodeError = error;
                QMetaObject::invokeMethod(
                    this,
                    [this, reason = error.message()] {
                        if (onWriteFailed)
                            onWriteFailed(reason);
                    },
                    Qt::QueuedConnection);
            }
        }
        if (onMixedAudioSamples)
            onMixedAudioSamples(step.samples);
        addToLiveWaveform(std::min(step.amplitude, 1.0f), step.samples.size() / 2, waveformPoints);
        if (std::optional<Levels> due = levelsDue())
            levels = due;
    }
    m_liveReadings.addPoints(waveformPoints);
    if (levels)
        m_liveReadings.setLevels(*levels);
    reportDroppedFrames(source);
}

void AudioMixerRecorder::reportDroppedFrames(AudioMixer::Source source)
{
    const size_t index = source == AudioMixer::Source::Microphone ? 0 : 1;
    const int64_t dropped = m_mixer.droppedFrames(source) - m_droppedReported[index];
    // A few frames at a handover are no news; a stretch is.
    if (dropped < 441)
        return;
    m_droppedReported[index] += dropped;
    ConsoleLine::print(QStringLiteral("[AudioMixerRecorder] %1 ms of %2 came too late for their place in the recording")
                           .arg(dropped * 1000 / 44100)
                           .arg(index == 0 ? QStringLiteral("the microphone") : QStringLiteral("the system audio")));
}

void AudioMixerRecorder::notifyLevels()
{
    if (std::optional<Levels> levels = levelsDue())
        m_liveReadings.setLevels(*levels);
}

std::optional<AudioMixerRecorder::Levels> AudioMixerRecorder::levelsDue()
{
    const int64_t now = nowNs();
    int64_t last = m_lastLevelsDispatch;
    if (now - last < levelsIntervalNs || !m_lastLevelsDispatch.compare_exchange_strong(last, now))
        return std::nullopt;
    // While recording only the mixer moves the compensation, and gradually;
    // otherwise it follows the input volume (asked at most every 0.25 s) at once.
    if (m_state != RecorderState::recording)
        m_mixer.snapCompensationToInputVolume();
    Levels levels;
    levels.mic = m_mixer.isMicEnabled() && isDelivering(AudioMixer::Source::Microphone, now)
        ? std::min(m_mixer.micGain() * m_mixer.adaptiveMicBoost() * m_mixer.smoothedHwCompensation()
                       * m_currentMicLevel,
                   1.0f)
        : 0.0f;
    levels.sys = m_mixer.isSystemAudioEnabled() && isDelivering(AudioMixer::Source::System, now)
        ? std::min(m_currentSysLevel * m_mixer.sysGain(), 1.0f)
        : 0.0f;
    return levels;
}

bool AudioMixerRecorder::isDelivering(AudioMixer::Source source, int64_t now) const
{
    const int64_t deliveredAt
        = source == AudioMixer::Source::Microphone ? m_micDeliveredAtNs.load() : m_sysDeliveredAtNs.load();
    return now - deliveredAt < stoppedDeliveringNs;
}

void AudioMixerRecorder::addToLiveWaveform(float amplitude, size_t frames, std::vector<float>& points)
{
    const float floored = std::max(amplitude, minimumAmplitude);
    m_capturedAmplitudes.push_back(floored);
    // One point per thirtieth of a second of audio, the loudest step within
    // it: the live waveform scrolls at the same speed however the sound
    // server happens to divide the audio into deliveries.
    while (frames > 0) {
        const size_t taken = std::min(frames, liveWaveformPointFrames - m_liveWaveformFrames);
        m_liveWaveformFrames += taken;
        frames -= taken;
        m_liveWaveformPeak = std::max(m_liveWaveformPeak, floored);
        if (m_liveWaveformFrames == liveWaveformPointFrames) {
            points.push_back(m_liveWaveformPeak);
            m_liveWaveformFrames = 0;
            m_liveWaveformPeak = 0;
        }
    }
}

void AudioMixerRecorder::deliverLiveValues()
{
    const LiveReadings::Taken taken = m_liveReadings.take();
    if (onLiveWaveformSample) {
        for (float point : taken.points)
            onLiveWaveformSample(point);
    }
    std::optional<Levels> levels = taken.levels;
    // With no source delivering, no level report comes: a meter still lit
    // falls once its source has stopped.
    if (!levels && (m_shownLevels.mic > 0 || m_shownLevels.sys > 0)) {
        const int64_t now = nowNs();
        Levels fallen = m_shownLevels;
        if (!isDelivering(AudioMixer::Source::Microphone, now))
            fallen.mic = 0;
        if (!isDelivering(AudioMixer::Source::System, now))
            fallen.sys = 0;
        if (!(fallen == m_shownLevels))
            levels = fallen;
    }
    if (!levels)
        return;
    m_shownLevels = *levels;
    if (onLevelsUpdate)
        onLevelsUpdate(levels->mic, levels->sys);
}

bool AudioMixerRecorder::isRecordingOrPaused() const
{
    const RecorderState state = m_state;
    return state == RecorderState::recording || state == RecorderState::paused;
}

void AudioMixerRecorder::sourceLost(AudioMixer::Source source, const QString& reason)
{
    if (!isRecordingOrPaused() || m_interruptReported)
        return;
    if (!PulseContext::shared().isConnected()) {
        interrupt(QStringLiteral("The sound server went away."));
        return;
    }
    ConsoleLine::print((source == AudioMixer::Source::Microphone ? QStringLiteral("Microphone")
                                                                 : QStringLiteral("System audio"))
                       + QStringLiteral(" ended during the recording: ") + reason);
    QTimer::singleShot(sourceLossSettleMs, this,
                       [this, source, recording = m_recordingNumber] { judgeSourceLoss(source, recording); });
}

void AudioMixerRecorder::judgeSourceLoss(AudioMixer::Source source, quint64 recording)
{
    if (recording != m_recordingNumber || !isRecordingOrPaused() || m_interruptReported)
        return;
    if (!PulseContext::shared().isConnected()) {
        interrupt(QStringLiteral("The sound server went away."));
        return;
    }
    const bool micLost = source == AudioMixer::Source::Microphone;
    const bool micLive = m_mixer.isMicEnabled() && m_micCapture->isCapturing();
    const bool systemLive = m_mixer.isSystemAudioEnabled() && m_systemAudioCapture->isCapturing();
    QString message;
    if (micLost && micLive)
        message = QStringLiteral("Microphone disconnected — recording the microphone now chosen");
    else if (!micLost && systemLive)
        message = QStringLiteral("System audio output removed — recording the new output");
    else if (micLost && systemLive)
        message = QStringLiteral("Microphone disconnected — recording system audio only");
    else if (!micLost && micLive)
        message = QStringLiteral("System audio output removed — recording the microphone only");
    if (message.isEmpty()) {
        interrupt(micLost ? QStringLiteral("The microphone was disconnected.")
                          : QStringLiteral("The system audio output was removed."));
        return;
    }
    ConsoleLine::print(message);
    if (onSourceEnded)
        onSourceEnded(message);
}

void AudioMixerRecorder::interrupt(const QString& reason)
{
    if (m_interruptReported)
        return;
    m_interruptReported = true;
    ConsoleLine::print(QStringLiteral("Recording interrupted: ") + reason);
    if (onInterrupted)
        onInterrupted(reason);
}

QFuture<void> AudioMixerRecorder::startRecording(const QString& outputPath,
                                                 const std::optional<AudioDevice>& selectedMic)
{
    if (m_state != RecorderState::idle)
        return QtFuture::makeReadyFuture();
    ++m_recordingNumber;
    m_interruptReported = false;
    return m_controlQueue.async([this, outputPath, selectedMic] { startBody(outputPath, selectedMic); });
}

void AudioMixerRecorder::startBody(const QString& outputPath, const std::optional<AudioDevice>& selectedMic)
{
    if (m_state != RecorderState::idle)
        return;
    if (PulseContext& pulse = PulseContext::shared(); !pulse.isConnected()) {
        // Said plainly rather than as each source's failure to open.
        const QString reason = pulse.connectionError().message();
        throw Error(QStringLiteral("AudioMixerRecorder"), 2,
                    QStringLiteral("No sound server is running: ")
                        + (reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.')));
    }
    m_mixerQueue.sync([this] {
        m_droppedReported = {0, 0};
        m_capturedAmplitudes.clear();
        m_liveWaveformFrames = 0;
        m_liveWaveformPeak = 0;
        m_isAcceptingDeliveries = false;
        m_encodeError.reset();
        // Nothing of an earlier recording reaches this one's waveform.
        m_liveReadings.clear();
    });
    auto encoder = std::make_unique<MP3Encoder>(outputPath, 44100, 192, 2);
    const Clock::time_point started = Clock::now();
    m_mixerQueue.sync([this, &encoder, &outputPath, started] {
        m_encoder = std::move(encoder);
        m_outputPath = outputPath;
        // The file begins now: what the sources capture from here on is
        // placed by when they captured it.
        m_mixer.reset(secondsOf(started));
        m_isAcceptingDeliveries = true;
    });
    {
        std::lock_guard lock(m_durationMutex);
        m_recordingStartTime = started;
        m_accumulatedDuration = 0;
    }
    m_state = RecorderState::recording;

    const bool micEnabled = m_mixer.isMicEnabled();
    const bool systemEnabled = m_mixer.isSystemAudioEnabled();
    QFuture<void> micStarted = micEnabled ? m_micCapture->start(selectedMic) : QtFuture::makeReadyFuture();
    QStringList failures;
    if (systemEnabled) {
        try {
            m_systemAudioCapture->start().waitForFinished();
        } catch (const Error& error) {
            ConsoleLine::print(QStringLiteral("System audio capture start failed: ") + error.message());
            failures.append(failureSentence(QStringLiteral("System audio"), error.message()));
        }
    }
    if (micEnabled) {
        try {
            micStarted.waitForFinished();
        } catch (const Error& error) {
            ConsoleLine::print(QStringLiteral("Microphone capture start failed: ") + error.message());
            failures.prepend(failureSentence(QStringLiteral("Microphone"), error.message()));
        }
    }
    const int enabledCount = int(micEnabled) + int(systemEnabled);
    if (enabledCount == 0 || failures.size() < enabledCount)
        return;

    // Nothing would be recorded: undo the start instead of writing silence
    // that the stop would then discard without a word.
    m_state = RecorderState::idle;
    if (micEnabled)
        m_micCapture->stop().waitForFinished();
    std::unique_ptr<MP3Encoder> unused;
    m_mixerQueue.sync([this, &unused] {
        m_isAcceptingDeliveries = false;
        m_mixer.reset();
        unused = std::move(m_encoder);
    });
    unused.reset();
    QFile::remove(outputPath);
    {
        std::lock_guard lock(m_durationMutex);
        m_recordingStartTime.reset();
        m_accumulatedDuration = 0;
    }
    throw Error(QStringLiteral("AudioMixerRecorder"), 1,
                QStringLiteral("No audio source could be started. ") + failures.join(QLatin1Char(' ')));
}

void AudioMixerRecorder::pauseRecording()
{
    if (m_state != RecorderState::recording)
        return;
    m_state = RecorderState::paused;
    const Clock::time_point now = Clock::now();
    closeStretch(now);
    m_mixerQueue.post([this, at = secondsOf(now)] { m_mixer.pause(at); });
}

void AudioMixerRecorder::resumeRecording()
{
    if (m_state != RecorderState::paused)
        return;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(m_durationMutex);
        m_recordingStartTime = now;
    }
    m_mixerQueue.post([this, at = secondsOf(now)] { m_mixer.resume(at); });
    m_state = RecorderState::recording;
}

void AudioMixerRecorder::closeStretch(Clock::time_point now)
{
    std::lock_guard lock(m_durationMutex);
    if (m_recordingStartTime)
        m_accumulatedDuration += std::chrono::duration<double>(now - *m_recordingStartTime).count();
    m_recordingStartTime.reset();
}

double AudioMixerRecorder::secondsOf(Clock::time_point moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

double AudioMixerRecorder::currentRecordingDuration() const
{
    std::lock_guard lock(m_durationMutex);
    switch (m_state.load()) {
    case RecorderState::idle:
    case RecorderState::starting:
        return 0;
    case RecorderState::paused:
        return m_accumulatedDuration;
    case RecorderState::recording:
    case RecorderState::stopping:
        break;
    }
    if (!m_recordingStartTime)
        return m_accumulatedDuration;
    return m_accumulatedDuration + std::chrono::duration<double>(Clock::now() - *m_recordingStartTime).count();
}

QFuture<AudioMixerRecorder::StopResult> AudioMixerRecorder::stopRecording()
{
    const RecorderState state = m_state;
    if (state != RecorderState::recording && state != RecorderState::paused)
        return QtFuture::makeReadyFuture(StopResult{});
    const Clock::time_point now = Clock::now();
    if (state == RecorderState::recording)
        closeStretch(now);
    m_state = RecorderState::idle;
    // What was captured up to now is kept, whenever it arrives; nothing after.
    const double stoppedAt = secondsOf(now);
    m_mixerQueue.post([this, stoppedAt] { m_mixer.stopAt(stoppedAt); });
    return m_controlQueue.async([this, stoppedAt] { return stopBody(stoppedAt); });
}

void AudioMixerRecorder::awaitCapturedUpTo(double seconds)
{
    // The sources hand on what they captured up to the stop within a piece's
    // length (a tenth of a second); a source that stopped delivering is not
    // waited for long.
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(stopWaitMs);
    bool askedForRest = false;
    for (;;) {
        const bool delivered = m_mixerQueue.sync([&] {
            const bool micDone
                = !m_mixer.takesPart(AudioMixer::Source::Microphone) || !m_micCapture->isCapturing();
            const bool systemDone
                = !m_mixer.takesPart(AudioMixer::Source::System) || !m_systemAudioCapture->isCapturing();
            return (micDone || m_mixer.hasDeliveredUpTo(AudioMixer::Source::Microphone, seconds))
                && (systemDone || m_mixer.hasDeliveredUpTo(AudioMixer::Source::System, seconds));
        });
        if (delivered || Clock::now() >= giveUp)
            return;
        if (!askedForRest && secondsOf(Clock::now()) > seconds + 0.15) {
            // The last few frames may be held back for being too few.
            askedForRest = true;
            m_micCapture->deliverPending();
            m_systemAudioCapture->deliverPending();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

AudioMixerRecorder::StopResult AudioMixerRecorder::stopBody(double stoppedAt)
{
    awaitCapturedUpTo(stoppedAt);
    QFuture<void> micStopped = m_micCapture->stop();
    m_systemAudioCapture->stop().waitForFinished();
    micStopped.waitForFinished();

    std::unique_ptr<MP3Encoder> encoder;
    std::optional<Error> encodeError;
    StopResult result;
    m_mixerQueue.sync([&] {
        // After every delivery queued before the stop.
        const std::vector<int16_t> rest = m_mixer.flush();
        if (m_encoder && !m_encodeError) {
            try {
                m_encoder->encode(rest);
            } catch (const Error& error) {
                m_encodeError = error;
            }
        }
        m_isAcceptingDeliveries = false;
        encoder = std::move(m_encoder);
        encodeError = m_encodeError;
        result.amplitudes = std::move(m_capturedAmplitudes);
        m_capturedAmplitudes.clear();
        // The closing (0, 0) is the last level a stop reports.
        m_liveReadings.clear();
    });
    if (encoder && !encodeError) {
        try {
            encoder->finish();
            // The audio in the file, as players read it: the timer also
            // counts the time before the first samples came.
            result.duration = double(encoder->framesEncoded()) / encoder->sampleRate();
        } catch (const Error& error) {
            encodeError = error;
        }
    }
    encoder.reset();
    if (encodeError) {
        // The recording ends where the file does, not where the stop came.
        result.writeError = encodeError;
        const double written = Mp3Decoder::durationOf(m_outputPath);
        result.duration = std::isfinite(written) ? written : 0;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_shownLevels = {};
            if (onLevelsUpdate)
                onLevelsUpdate(0, 0);
        },
        Qt::QueuedConnection);
    return result;
}

void AudioMixerRecorder::updateSelectedMic(const std::optional<AudioDevice>& device)
{
    if (device)
        m_micCapture->setDevice(device);
}

QFuture<void> AudioMixerRecorder::restartSystemAudioIfNeeded()
{
    if (m_state != RecorderState::recording || !m_mixer.isSystemAudioEnabled())
        return QtFuture::makeReadyFuture();
    return m_systemAudioCapture->restartIfStopped();
}
