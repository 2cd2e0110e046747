/*
 * Implements the player service over the owned player. Six player signals are re-emitted as the
 * service's signals with their arguments, and every getter and transport call passes straight
 * through. Clamping, waiting for a file that is still opening and the like are the player's own
 * behaviour.
 */
#include "viewmodels/adapters/AudioPlayerManagerAdapter.h"

AudioPlayerManagerAdapter::AudioPlayerManagerAdapter(QObject* parent)
    : PlayerService(parent)
{
    // Connected in the constructor, before anything can call load or play, so listeners of the
    // service miss no change from the player.
    connect(&m_player, &AudioPlayerManager::isPlayingChanged, this, &PlayerService::isPlayingChanged);
    connect(&m_player, &AudioPlayerManager::currentTimeChanged, this, &PlayerService::currentTimeChanged);
    connect(&m_player, &AudioPlayerManager::durationChanged, this, &PlayerService::durationChanged);
    connect(&m_player, &AudioPlayerManager::playbackRateChanged, this, &PlayerService::playbackRateChanged);
    connect(&m_player, &AudioPlayerManager::currentLoadedURLChanged, this, &PlayerService::currentLoadedURLChanged);
    connect(&m_player, &AudioPlayerManager::isOpeningChanged, this, &PlayerService::isOpeningChanged);
}

bool AudioPlayerManagerAdapter::isPlaying() const { return m_player.isPlaying(); }
double AudioPlayerManagerAdapter::currentTime() const { return m_player.currentTime(); }
double AudioPlayerManagerAdapter::duration() const { return m_player.duration(); }
float AudioPlayerManagerAdapter::playbackRate() const { return m_player.playbackRate(); }
QString AudioPlayerManagerAdapter::currentLoadedURL() const { return m_player.currentLoadedURL(); }

bool AudioPlayerManagerAdapter::isOpening() const { return m_player.isOpening(); }

// Default arguments follow the static type of the call, so a call made through PlayerService gets
// its default of 0.
void AudioPlayerManagerAdapter::load(const QString& path, double knownDuration)
{
    m_player.load(path, knownDuration);
}
void AudioPlayerManagerAdapter::play() { m_player.play(); }
void AudioPlayerManagerAdapter::pause() { m_player.pause(); }
void AudioPlayerManagerAdapter::stop() { m_player.stop(); }
void AudioPlayerManagerAdapter::togglePlayPause() { m_player.togglePlayPause(); }
void AudioPlayerManagerAdapter::seek(double seconds) { m_player.seek(seconds); }
void AudioPlayerManagerAdapter::skipBackward(double seconds) { m_player.skipBackward(seconds); }
void AudioPlayerManagerAdapter::skipForward(double seconds) { m_player.skipForward(seconds); }
void AudioPlayerManagerAdapter::setRate(float rate) { m_player.setRate(rate); }
