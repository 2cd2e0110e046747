#include "audio/AudioPlayerManager.h"

#include "audio/SoundServerPlaybackOutput.h"

#include <QTextStream>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kPositionIntervalMs = 30;
// Asked to play this close to the end, playback starts over.
constexpr double kRewindMargin = 0.1;

// Opens running at once: one overtaken by a newer selection still finishes its
// scan, and must not hold up the newest.
constexpr int kOpenThreads = 3;
constexpr int kOpenNice = 5;

} // namespace

struct AudioPlayerManager::OpenedFile {
    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    bool opened = false;
};

AudioPlayerManager::AudioPlayerManager(QObject* parent)
    : AudioPlayerManager(std::make_unique<SoundServerPlaybackOutput>(), parent)
{
}

AudioPlayerManager::AudioPlayerManager(std::unique_ptr<PlaybackOutput> output, QObject* parent)
    : QObject(parent)
    , m_output(std::move(output))
{
    m_timer.setInterval(kPositionIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioPlayerManager::updatePosition);
    m_openers.setMaxThreadCount(kOpenThreads);
}

AudioPlayerManager::~AudioPlayerManager()
{
    // No render call may reach the engine once it is gone.
    m_output->close();
}

void AudioPlayerManager::load(const QString& path, double knownDuration)
{
    stop();
    if (m_currentLoadedURL != path) {
        m_currentLoadedURL = path;
        Q_EMIT currentLoadedURLChanged(m_currentLoadedURL);
    }
    // Nothing of the previous file plays from here on. Its stream goes too:
    // a stream that asked the empty engine for audio while the file opened
    // would not ask again, and stay silent. The next play makes a fresh one.
    m_output->close();
    auto none = std::make_unique<PlaybackEngine>();
    none->reposition(0, m_engine->tempo()); // the tempo carries over to the next file
    m_output->locked([&] { std::swap(m_engine, none); });
    none.reset();
    m_playWhenOpen = false;
    m_seekWhenOpen.reset();
    setDuration(knownDuration > 0 ? knownDuration : 0);
    setIsOpening(true);

    // Opening scans the whole file, which grows with the recording: a worker
    // does it, outside the output's lock (the sound server's, whose thread
    // also delivers what is recorded).
    const uint64_t generation = ++*m_latestOpen;
    QFuture<std::shared_ptr<OpenedFile>> opening
        = QtConcurrent::run(&m_openers, [path, generation, latest = m_latestOpen] {
              // The scan yields to the window, which is waiting on nothing
              // else; a failure to renice is harmless.
              setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kOpenNice);
              auto file = std::make_shared<OpenedFile>();
              if (latest->load() == generation)
                  file->opened = file->engine->open(path);
              return file;
          });
    // An open that is over before this line runs its continuation here and
    // now, inside `load`: the caller would find the file open and its own
    // length in place of the known one, so what it asks next (a seek past
    // the known length) would go elsewhere than when the open took longer.
    // The result always waits for the event loop instead.
    opening.then(this, [this, generation](const std::shared_ptr<OpenedFile>& file) {
        QMetaObject::invokeMethod(
            this, [this, generation, file] { opened(generation, file); }, Qt::QueuedConnection);
    });
}

void AudioPlayerManager::opened(uint64_t generation, const std::shared_ptr<OpenedFile>& file)
{
    // A newer load wins; what this one opened closes with `file`.
    if (generation != m_latestOpen->load())
        return;
    setIsOpening(false);
    const bool playWhenOpen = std::exchange(m_playWhenOpen, false);
    const std::optional<double> seekWhenOpen = std::exchange(m_seekWhenOpen, std::nullopt);
    if (!file->opened) {
        QTextStream(stdout) << "Failed to load audio file at " << QUrl::fromLocalFile(m_currentLoadedURL).toString()
                            << ": " << file->engine->errorString() << Qt::endl;
        setDuration(0);
        setCurrentTime(0);
        setIsPlaying(false);
        return;
    }
    file->engine->reposition(0, m_engine->tempo());
    m_output->locked([&] {
        std::swap(m_engine, file->engine);
        // Meanwhile the output may have asked the empty engine for audio and
        // taken its answer for the end: it starts over with the file.
        m_output->flush();
    });
    // A stream of another rate is made again at the next play.
    if (m_output->isOpen() && m_output->sampleRate() != m_engine->sampleRate())
        m_output->close();
    setDuration(m_engine->duration());
    setCurrentTime(0);
    if (seekWhenOpen)
        seek(*seekWhenOpen);
    if (playWhenOpen)
        play();
    else
        setIsPlaying(false);
}

bool AudioPlayerManager::ensureOutput()
{
    if (m_output->isOpen() && m_output->sampleRate() == m_engine->sampleRate())
        return true;
    // The output calls these on its own thread; the destructor closes it
    // before the engine goes, and queued calls die with this object.
    PlaybackOutput::Handlers handlers;
    handlers.render = [this](float* interleaved, int64_t frames) { return m_engine->render(interleaved, frames); };
    handlers.drained = [this] {
        QMetaObject::invokeMethod(this, [this] { finishPlaying(); }, Qt::QueuedConnection);
    };
    handlers.failed = [this](const Error& error) {
        QMetaObject::invokeMethod(this, [this, error] { outputFailed(error); }, Qt::QueuedConnection);
    };
    // The new stream starts empty: render from the position shown.
    m_output->locked([&] { m_engine->reposition(m_currentTime, m_playbackRate); });
    try {
        m_output->open(m_engine->sampleRate(), PlaybackEngine::kChannels, std::move(handlers));
    } catch (const Error& error) {
        QTextStream(stdout) << "Playback failed: " << error.message() << Qt::endl;
        return false;
    }
    return true;
}

void AudioPlayerManager::moveTo(double seconds, double tempo)
{
    m_output->locked([&] {
        m_output->flush();
        m_engine->reposition(seconds, tempo);
    });
}

double AudioPlayerManager::clamped(double seconds) const
{
    return std::max(std::min(seconds, m_engine->duration()), 0.0);
}

void AudioPlayerManager::play()
{
    if (m_isOpening) {
        m_playWhenOpen = true;
        setIsPlaying(true);
        return;
    }
    if (!hasFile())
        return;
    if (m_currentTime >= m_duration - kRewindMargin) {
        moveTo(0, m_engine->tempo());
        setCurrentTime(0);
    }
    if (!ensureOutput())
        return;
    m_output->locked([&] {
        if (m_engine->tempo() != static_cast<double>(m_playbackRate))
            restartAtRateLocked();
        m_output->setPaused(false);
    });
    setIsPlaying(true);
    m_timer.start();
}

void AudioPlayerManager::pause()
{
    m_playWhenOpen = false;
    if (hasFile()) {
        m_output->locked([&] { m_output->setPaused(true); });
        updatePosition();
    }
    setIsPlaying(false);
    stopTimer();
}

void AudioPlayerManager::stop()
{
    m_playWhenOpen = false;
    m_seekWhenOpen.reset();
    if (hasFile()) {
        // Rewind what plays as well as what is shown, so the next play starts
        // at the beginning.
        m_output->locked([&] {
            m_output->setPaused(true);
            m_output->flush();
            m_engine->reposition(0, m_engine->tempo());
        });
    }
    setIsPlaying(false);
    stopTimer();
    setCurrentTime(0);
}

void AudioPlayerManager::togglePlayPause()
{
    if (m_isPlaying)
        pause();
    else
        play();
}

void AudioPlayerManager::seek(double seconds)
{
    if (m_isOpening) {
        // Clamped to the length the library gave; to the file's once open.
        const double target = std::max(m_duration > 0 ? std::min(seconds, m_duration) : seconds, 0.0);
        m_seekWhenOpen = target;
        setCurrentTime(target);
        return;
    }
    if (!hasFile())
        return;
    const double target = clamped(seconds);
    moveTo(target, m_engine->tempo());
    setCurrentTime(target);
}

void AudioPlayerManager::skipBackward(double seconds)
{
    seek(m_currentTime - seconds);
}

void AudioPlayerManager::skipForward(double seconds)
{
    seek(m_currentTime + seconds);
}

void AudioPlayerManager::setRate(float rate)
{
    if (rate != m_playbackRate) {
        m_playbackRate = rate;
        Q_EMIT playbackRateChanged(m_playbackRate);
    }
    if (!m_isPlaying || !hasFile())
        return;
    m_output->locked([&] { restartAtRateLocked(); });
}

void AudioPlayerManager::restartAtRateLocked()
{
    const int64_t latency = m_output->latencyFrames();
    const double position = latency >= 0 ? m_engine->positionHeard(latency) : m_currentTime;
    m_output->flush();
    m_engine->reposition(position, m_playbackRate);
}

void AudioPlayerManager::updatePosition()
{
    if (!hasFile())
        return;
    double position = -1;
    m_output->locked([&] {
        const int64_t latency = m_output->latencyFrames();
        if (latency >= 0)
            position = m_engine->positionHeard(latency);
    });
    // Right after a move the output cannot tell yet; the position set by the
    // move stands until it can.
    if (position >= 0)
        setCurrentTime(position);
}

void AudioPlayerManager::finishPlaying()
{
    bool ended = false;
    m_output->locked([&] { ended = m_engine->atEnd(); });
    // A seek or a new file since the output drained: nothing has ended.
    if (!ended || !m_isPlaying)
        return;
    // A drained stream is done with; the next play opens a fresh one.
    m_output->close();
    m_output->locked([&] { m_engine->reposition(0, m_engine->tempo()); });
    setIsPlaying(false);
    setCurrentTime(0);
    stopTimer();
}

void AudioPlayerManager::outputFailed(const Error& error)
{
    QTextStream(stdout) << "Playback failed: " << error.message() << Qt::endl;
    // The next play makes a new stream and starts where this one stopped.
    m_output->close();
    setIsPlaying(false);
    stopTimer();
}

void AudioPlayerManager::stopTimer()
{
    m_timer.stop();
}

void AudioPlayerManager::setIsPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    m_isPlaying = value;
    Q_EMIT isPlayingChanged(m_isPlaying);
}

void AudioPlayerManager::setCurrentTime(double value)
{
    if (m_currentTime == value)
        return;
    m_currentTime = value;
    Q_EMIT currentTimeChanged(m_currentTime);
}

void AudioPlayerManager::setIsOpening(bool value)
{
    if (m_isOpening == value)
        return;
    m_isOpening = value;
    Q_EMIT isOpeningChanged(m_isOpening);
}

void AudioPlayerManager::setDuration(double value)
{
    if (m_duration == value)
        return;
    m_duration = value;
    Q_EMIT durationChanged(m_duration);
}
