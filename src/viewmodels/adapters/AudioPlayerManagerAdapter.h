/*
 * Declares the player adapter: one override per service getter and command, each forwarding to the
 * player it holds by value, which the constructor wires up.
 */
#pragma once

#include "audio/AudioPlayerManager.h"
#include "viewmodels/collaborators/PlayerService.h"

// The player service over the real player, which it owns.
class AudioPlayerManagerAdapter : public PlayerService {
    Q_OBJECT
public:
    explicit AudioPlayerManagerAdapter(QObject* parent = nullptr);

    bool isPlaying() const override;
    double currentTime() const override;
    double duration() const override;
    float playbackRate() const override;
    QString currentLoadedURL() const override;
    bool isOpening() const override;

    void load(const QString& path, double knownDuration = 0) override;
    void play() override;
    void pause() override;
    void stop() override;
    void togglePlayPause() override;
    void seek(double seconds) override;
    void skipBackward(double seconds) override;
    void skipForward(double seconds) override;
    void setRate(float rate) override;

private:
    // Held by value and built before the constructor body connects its signals; it is destroyed
    // with the adapter.
    AudioPlayerManager m_player;
};
