/*
 * Fills every collaborator slot the view model was not given with a production adapter, so a
 * caller can set some slots beforehand and keep them. Engine and detector adapters wrap the shared
 * singletons; the remaining slots get newly made adapters.
 */
#include "viewmodels/adapters/RealCollaborators.h"

#include "audio/SystemAudioPermission.h"
#include "engines/enhancer/VoiceEnhancerEngine.h"
#include "engines/recap/RecapEngine.h"
#include "engines/speech/WhisperEngine.h"
#include "services/meetings/MeetingDetector.h"
#include "viewmodels/adapters/AudioDeviceManagerAdapter.h"
#include "viewmodels/adapters/AudioMergerAdapter.h"
#include "viewmodels/adapters/AudioMixerRecorderAdapter.h"
#include "viewmodels/adapters/AudioPlayerManagerAdapter.h"
#include "viewmodels/adapters/AudioTrimmerAdapter.h"
#include "viewmodels/adapters/MeetingDetectorAdapter.h"
#include "viewmodels/adapters/Mp3DecoderAdapter.h"
#include "viewmodels/adapters/RecapEngineAdapter.h"
#include "viewmodels/adapters/VoiceEnhancerEngineAdapter.h"
#include "viewmodels/adapters/WhisperEngineAdapter.h"

void RealCollaborators::fillIn(RecordingViewModel::Collaborators& c)
{
    // Each slot is checked on its own: a slot already set is left untouched, so the call may run
    // on a partly filled set, or twice, without replacing anything.
    if (!c.deviceManager)
        c.deviceManager = std::make_unique<AudioDeviceManagerAdapter>();
    if (!c.playerManager)
        c.playerManager = std::make_unique<AudioPlayerManagerAdapter>();
    if (!c.recorder)
        c.recorder = std::make_unique<AudioMixerRecorderAdapter>();
    if (!c.whisperEngine)
        c.whisperEngine = std::make_unique<WhisperEngineAdapter>(WhisperEngine::shared());
    if (!c.recapEngine)
        c.recapEngine = std::make_unique<RecapEngineAdapter>(RecapEngine::shared());
    if (!c.voiceEnhancer)
        c.voiceEnhancer = std::make_unique<VoiceEnhancerEngineAdapter>(VoiceEnhancerEngine::shared());
    if (!c.meetingDetector)
        c.meetingDetector = std::make_unique<MeetingDetectorAdapter>(MeetingDetector::shared());
    if (!c.trimmer)
        c.trimmer = std::make_unique<AudioTrimmerAdapter>();
    // The decoder slot is a shared pointer and may have other owners; the permission slot is a
    // plain pointer to the shared singleton and owns nothing.
    if (!c.decoder)
        c.decoder = std::make_shared<Mp3DecoderAdapter>();
    if (!c.merger)
        c.merger = std::make_unique<AudioMergerAdapter>();
    if (!c.permission)
        c.permission = &SystemAudioPermission::shared();
}
