#pragma once

#include "audio/PlaybackEngine.h"
#include "audio/PlaybackOutput.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

// Plays one recording at a time: transport, seeking, skips and a playback rate
// that keeps the pitch. Publishes whether it plays, the position (every 0.03 s
// while playing, counting only what has been heard), the length and the rate.
// Main thread only; a file is opened (its length scanned) on a worker.
class AudioPlayerManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(float playbackRate READ playbackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(QString currentLoadedURL READ currentLoadedURL NOTIFY currentLoadedURLChanged)
    Q_PROPERTY(bool isOpening READ isOpening NOTIFY isOpeningChanged)

public:
    // Plays through the sound server's default output.
    explicit AudioPlayerManager(QObject* parent = nullptr);
    explicit AudioPlayerManager(std::unique_ptr<PlaybackOutput> output, QObject* parent = nullptr);
    ~AudioPlayerManager() override;

    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    float playbackRate() const { return m_playbackRate; }
    // The file last given to `load`, also when it could not be opened; empty
    // before the first load.
    const QString& currentLoadedURL() const { return m_currentLoadedURL; }
    // The file given to the last `load` is being opened.
    bool isOpening() const { return m_isOpening; }

    // Starts opening the file on a worker, stopped at its start; never starts
    // playing by itself. Until it is open, `duration` is `knownDuration` (what
    // the library says) and seeks and a play are kept for it; a later `load`
    // drops them and the older open. A file that cannot be opened leaves
    // nothing loaded and prints why.
    void load(const QString& path, double knownDuration = 0);
    // From the current position at `playbackRate`; from the start when the
    // position is within 0.1 s of the end. While the file opens, it plays as
    // soon as it is open (`isPlaying` says so at once).
    void play();
    void pause();
    // Stops and rewinds to the start.
    void stop();
    void togglePlayPause();
    // Positions are clamped to the file.
    void seek(double seconds);
    void skipBackward(double seconds);
    void skipForward(double seconds);
    // Takes effect at once while playing, else at the next `play`.
    void setRate(float rate);

Q_SIGNALS:
    void isPlayingChanged(bool isPlaying);
    void currentTimeChanged(double currentTime);
    void durationChanged(double duration);
    void playbackRateChanged(float playbackRate);
    void currentLoadedURLChanged(const QString& currentLoadedURL);
    void isOpeningChanged(bool isOpening);

private:
    struct OpenedFile;
    void opened(uint64_t generation, const std::shared_ptr<OpenedFile>& file);
    bool hasFile() const { return m_engine->isOpen(); }
    bool ensureOutput();
    // Drops what is queued and renders from `seconds` at `tempo`.
    void moveTo(double seconds, double tempo);
    // Under the output's lock: renders again from what is heard now, at the
    // chosen rate.
    void restartAtRateLocked();
    double clamped(double seconds) const;
    void updatePosition();
    void finishPlaying();
    void outputFailed(const Error& error);
    void stopTimer();

    void setIsPlaying(bool value);
    void setCurrentTime(double value);
    void setDuration(double value);
    void setIsOpening(bool value);

    std::unique_ptr<PlaybackOutput> m_output;
    // Replaced whole by `load`, under the output's lock.
    std::unique_ptr<PlaybackEngine> m_engine = std::make_unique<PlaybackEngine>();
    QTimer m_timer;

    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    float m_playbackRate = 1.0f;
    QString m_currentLoadedURL;

    bool m_isOpening = false;
    // What was asked for while the file opened.
    bool m_playWhenOpen = false;
    std::optional<double> m_seekWhenOpen;
    // The newest load; an open that finds itself overtaken skips its work,
    // and a result that arrives after a newer load is dropped.
    std::shared_ptr<std::atomic<uint64_t>> m_latestOpen = std::make_shared<std::atomic<uint64_t>>(0);
    // Destroyed first: waits for the opens still running.
    QThreadPool m_openers;
};
