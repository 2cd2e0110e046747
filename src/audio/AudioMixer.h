#pragma once

#include "audio/AudioHardwareProbe.h"
#include "audio/CaptureTiming.h"
#include "audio/RecordingTimeline.h"
#include "audio/SourceTimeline.h"
#include "audio/TimedSetting.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What one mixing step produced: 44,100 Hz interleaved stereo samples and the
// step's amplitude (single-source steps scale it by 1.5, so it can exceed 1).
struct MixStep {
    std::vector<int16_t> samples;
    float amplitude = 0;
};

// Mixes the microphone and the system audio of a recording into one stereo
// stream: two gains, an echo guard that lowers a quiet microphone while the
// speakers play, an adaptive boost for a soft voice, compensation of a lowered
// hardware input volume and a soft clip.
//
// Each source's pieces are placed in the recording by when they were captured
// (SourceTimeline), not by how many samples came before them: a stretch a
// source did not capture is silence of that length in its place, and the two
// stay together through switched outputs, returning devices, a held-up
// process and two device clocks. A moment is mixed once both sources have
// placed it for good. A source that has delivered nothing for `stallSeconds`
// while the other went on, and has trailed the other that long by the clock,
// is silent from then on until it delivers again (its later pieces go where
// they belong): when the whole process was held up, both sources arrive as
// bursts, the second up to a few hundred milliseconds after the first, and the
// first burst alone must not make the other silent. A source whose pieces wait
// more than `queueLimitSeconds` for the other is mixed against silence, and the
// log says so.
//
// The recorder that owns it:
// - creates it once with its hardware probe (the constructor already sets the
//   compensation from the input volume) and forwards its gain and switch
//   properties to the setters, from any thread; a gain or a switch holds for
//   what was captured from the moment it was set (a single source's chunk
//   takes the gain at its first frame);
// - on its serial mixer queue, and only there:
//   * reset() when a recording starts, with the moment it starts;
//     pause(), resume() and stopAt() with the moments the user asked for;
//   * mixDelivery() once per buffer a capture delivered while recording or
//     paused while takesPart() that source; for each returned step, in order:
//     encode step.samples, hand them to onMixedAudioSamples, add
//     min(step.amplitude, 1) to the live waveform, then the level report. A
//     result with noSourceEnabled asks for the level report alone; no steps,
//     nothing;
//   * flush() at stop, after every delivery of what was captured before the
//     stop; encode what it returns (even nothing). No levels, waveform or
//     amplitude for the flush;
//   (encode throws the encoder's write error, which the recorder must catch
//   on the queue and report at stop rather than lose);
// - from any thread, for the level report: fetchInputHardwareVolume(),
//   micGain(), adaptiveMicBoost(), smoothedHwCompensation(), and
//   snapCompensationToInputVolume() while not recording.
class AudioMixer {
public:
    enum class Source { Microphone, System };

    struct DeliveryResult {
        std::vector<MixStep> steps;
        bool noSourceEnabled = false;
    };

    // Seconds on a monotonic scale; only differences are used.
    using Clock = std::function<double()>;

    static constexpr size_t chunkFrames = 576;
    static constexpr size_t chunkSamples = 2 * chunkFrames;
    static constexpr double stallSeconds = 1.0;
    // Enough for a process held up for ten seconds with room to spare.
    static constexpr double queueLimitSeconds = 30.0;

    explicit AudioMixer(std::shared_ptr<AudioHardwareProbe> probe, Clock clock = {});
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Mixer queue. Moments are seconds on the steady clock; without one, the
    // mixer's clock says when.
    void reset(std::optional<double> startSeconds = std::nullopt);
    void pause(double seconds) { m_recording.pause(seconds); }
    void resume(double seconds) { m_recording.resume(seconds); }
    // Nothing captured after `seconds` is part of the recording.
    void stopAt(double seconds) { m_recording.pause(seconds); }
    DeliveryResult mixDelivery(Source source, const int16_t* samples, size_t count, const CaptureTiming& timing = {});
    DeliveryResult mixDelivery(Source source, const std::vector<int16_t>& samples, const CaptureTiming& timing = {})
    {
        return mixDelivery(source, samples.data(), samples.size(), timing);
    }
    // Whether an enabled source has delivered what it captured up to
    // `seconds`.
    bool hasDeliveredUpTo(Source source, double seconds);
    // Mixes what is left, up to the stop (or to the end of what was
    // delivered, when that is earlier).
    std::vector<int16_t> flush();
    bool isHeadphonesOutput();
    float echoGuardCurrentAttenuation() const { return m_echoGuardCurrentAttenuation; }
    // Frames mixed so far in this recording.
    int64_t mixedFrames() const { return m_mixedFrames; }
    // Frames of a source left out for coming too late for their place.
    int64_t droppedFrames(Source source) const { return timeline(source).droppedFrames(); }

    // Any thread.
    void setMicGain(float gain) { m_micGain.set(gain, m_clock()); }
    void setSysGain(float gain) { m_sysGain.set(gain, m_clock()); }
    void setMicEnabled(bool on) { m_isMicEnabled.set(on, m_clock()); }
    void setSystemAudioEnabled(bool on) { m_isSystemAudioEnabled.set(on, m_clock()); }
    void setEchoGuardEnabled(bool on) { m_isEchoGuardEnabled.store(on, std::memory_order_relaxed); }
    // The gains last set.
    float micGain() const { return m_micGain.latest(); }
    float sysGain() const { return m_sysGain.latest(); }
    // The switches last set.
    bool isMicEnabled() const { return m_isMicEnabled.latest(); }
    bool isSystemAudioEnabled() const { return m_isSystemAudioEnabled.latest(); }
    // Mixer queue: whether a source's pieces are still wanted: it is on
    // where the mixing stands, or it is switched on or off further on (what
    // it captured before it was switched off is still mixed).
    bool takesPart(Source source);
    bool isEchoGuardEnabled() const { return m_isEchoGuardEnabled.load(std::memory_order_relaxed); }
    float adaptiveMicBoost() const { return m_adaptiveMicBoost.load(std::memory_order_relaxed); }
    float smoothedHwCompensation() const { return m_smoothedHwCompensation.load(std::memory_order_relaxed); }

    // Input volume clamped to 0.15 ... 1.0, 1.0 when unknown; asks the probe at
    // most every 0.25 s.
    float fetchInputHardwareVolume();
    // Sets the compensation to 1 / input volume at once instead of gliding there.
    void snapCompensationToInputVolume();

    // The extra microphone gain a step aims for at this compensated level.
    static float boostTarget(float micLevel);
    // Magnitudes up to 28,000 pass; above, they bend smoothly toward 32,760,
    // continuing the line without a step.
    static float softClip(float y);
    // Truncates toward zero, then clamps to the 16-bit range.
    static int16_t toSample(float y);

private:
    SourceTimeline& timeline(Source source) { return source == Source::Microphone ? m_mic : m_sys; }
    const SourceTimeline& timeline(Source source) const { return source == Source::Microphone ? m_mic : m_sys; }
    // How far both sources are placed for good, counting a stalled one as
    // silent.
    int64_t mixableEnd(double now);
    // Also notes when a trailing source began to trail.
    bool isStalled(Source source, bool trailing, double now);
    // The two gains at the next frame to mix, and for how many of the next
    // `frames` they hold.
    struct StepGains {
        float mic;
        float sys;
        size_t frames;
    };
    StepGains gainsAhead(size_t frames);
    // The two switches at the next frame to mix, and the first frame where
    // either changes (the largest when none waits).
    struct StepSwitches {
        bool mic;
        bool system;
        int64_t changeFrame;
    };
    StepSwitches switchesAhead();
    std::optional<MixStep> mixBothSources(const StepGains& gains);
    // A chunk is `chunkFrames` long but for the last one before a switch.
    std::optional<MixStep> mixMicrophoneChunk(size_t frames = chunkFrames);
    std::optional<MixStep> mixSystemChunk(size_t frames = chunkFrames);
    // Mixes what both switches' stretches let through so far.
    void mixPlaced(double now, DeliveryResult& result);
    void renderBoth(size_t frames);

    std::shared_ptr<AudioHardwareProbe> m_probe;
    Clock m_clock;

    RecordingTimeline m_recording;
    SourceTimeline m_mic{m_recording};
    SourceTimeline m_sys{m_recording};
    int64_t m_mixedFrames = 0;
    // Rendered and not yet mixed; reused between steps.
    std::vector<int16_t> m_micFrames;
    std::vector<int16_t> m_sysFrames;
    // Per source (microphone, system): since when it has trailed the other.
    std::optional<double> m_trailingSince[2];
    // When the last delivery of either source came; a longer wait than this
    // between two means the process was held up.
    std::optional<double> m_lastDeliveryAt;
    static constexpr double pauseInDeliveriesSeconds = 0.25;
    bool m_queueLimitReported = false;

    TimedSetting<bool> m_isMicEnabled{true};
    TimedSetting<bool> m_isSystemAudioEnabled{true};
    TimedSetting<float> m_micGain{1.2f};
    TimedSetting<float> m_sysGain{0.9f};
    std::atomic<bool> m_isEchoGuardEnabled{true};

    float m_echoGuardCurrentAttenuation = 1.0f;
    std::atomic<float> m_adaptiveMicBoost{1.0f};
    std::atomic<float> m_smoothedHwCompensation{1.0f};

    std::mutex m_hwVolumeLock; // never held across the probe
    std::optional<double> m_lastHardwareVolumeCheck;
    float m_cachedHardwareVolume = 1.0f;

    bool m_cachedIsHeadphones = false;
    std::optional<double> m_lastHeadphonesCheckTime;
};
