/*
 * Mixes microphone and system-audio deliveries, placed on a shared recording timeline, into
 * interleaved stereo 16-bit steps. Each delivery is added to its source's timeline, then mixPlaced
 * mixes as far as the sources are known, split where a source is switched on or off and where a
 * gain changes. renderBoth advances both timelines and m_mixedFrames together, so they stay
 * aligned. With both sources the microphone is compensated for the input hardware volume, boosted
 * when faint and, on speakers, lowered while only the system plays; a lone source is scaled and
 * clipped, and flush mixes what remains at the stop without that smoothing. The constructor calls
 * reset, which starts each new recording.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Above this magnitude softClip bends the signal so it approaches softClipCeiling instead of the
// 16-bit limit.
constexpr float softClipThreshold = 28000.0f;
constexpr float softClipCeiling = 32760.0f;
constexpr float fullScale = 32768.0f;
constexpr float singleSourceClamp = 32767.0f;
// Scales the peak of a one-source step in its reported amplitude, which can therefore exceed 1.
constexpr float singleSourceAmplitudeFactor = 1.5f;

// Echo guard: with the mic at or below this RMS and the system above the floor, the mic's target
// is 0.65; the attenuation falls toward it by the slow fall step per frame and climbs back by the
// faster rise step.
constexpr float echoGuardMicCeiling = 0.008f;
constexpr float echoGuardSystemFloor = 0.035f;
constexpr float echoGuardAttenuation = 0.65f;
constexpr float attenuationRiseStep = 0.04f;
constexpr float attenuationFallStep = 0.002f;

// Fractions of the remaining distance covered per mix step (the boost), or per frame or sample
// (the compensation).
constexpr float boostStep = 0.04f;
constexpr float twoSourceCompensationStep = 0.002f;
constexpr float micOnlyCompensationStep = 0.001f;

// How long a probe answer is reused before the hardware is asked again.
constexpr double inputVolumeCacheSeconds = 0.25;
constexpr double headphonesCacheSeconds = 2.0;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// RMS of `count` samples in full-scale units; the squares are summed exactly.
float rms(const int16_t* samples, size_t count)
{
    // An int64 holds the sum: each square is at most 2^30, so billions of samples fit.
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += int32_t(samples[i]) * int32_t(samples[i]);
    return static_cast<float>(std::sqrt(static_cast<double>(sum) / static_cast<double>(count)) / 32768.0);
}

// The frames up to a position worked out in seconds and back, which may come
// a hair short of a whole frame.
int64_t wholeFrames(double position)
{
    // For example 1023.9995 gives 1024 rather than 1023, while 1023.998 still gives 1023.
    return int64_t(std::floor(position + 1e-3));
}

// The first whole frame from which one of two waiting changes holds; the
// largest frame when neither waits.
int64_t firstChangeFrame(const std::optional<double>& one, const std::optional<double>& other)
{
    int64_t frame = std::numeric_limits<int64_t>::max();
    for (const std::optional<double>& next : {one, other}) {
        // ceil makes a change at 1500.2 hold from frame 1501, the first whole frame at or after
        // it.
        if (next)
            frame = std::min(frame, int64_t(std::ceil(*next)));
    }
    return frame;
}

float clampSingleSource(float y)
{
    return std::clamp(y, -singleSourceClamp, singleSourceClamp);
}

} // namespace

AudioMixer::AudioMixer(std::shared_ptr<AudioHardwareProbe> probe, Clock clock)
    : m_probe(std::move(probe))
    , m_clock(clock ? std::move(clock) : Clock(steadySeconds))
{
    reset();
}

float AudioMixer::boostTarget(float micLevel)
{
    // A faint but present mic is boosted: below 0.015 RMS by 1.5, above that by 0.04 / level
    // capped at 1.5, so 0.03 gives about 1.33. Silence (0.002 or less) and levels of 0.035 or more
    // keep 1.
    if (micLevel > 0.002f && micLevel < 0.035f) {
        if (micLevel < 0.015f)
            return 1.5f;
        return std::min(0.04f / micLevel, 1.5f);
    }
    return 1.0f;
}

float AudioMixer::softClip(float y)
{
    const float magnitude = std::abs(y);
    if (magnitude <= softClipThreshold)
        return y;
    // The knee starts with the slope of the straight line, so louder input
    // never comes out quieter and the curve has no step at the threshold.
    constexpr float headroom = softClipCeiling - softClipThreshold;
    // Example: 32760 in gives 28000 + 4760 * tanh(1), about 31625; the output never reaches 32760.
    const float bent = softClipThreshold + headroom * std::tanh((magnitude - softClipThreshold) / headroom);
    return std::copysign(bent, y);
}

int16_t AudioMixer::toSample(float y)
{
    // Clamping first keeps the float-to-int cast in range; the result is the same.
    y = std::clamp(y, -32768.0f, 32767.0f);
    // The cast truncates toward zero, so 1.9 becomes 1 and -1.9 becomes -1.
    return static_cast<int16_t>(static_cast<int32_t>(y));
}

void AudioMixer::reset(std::optional<double> startSeconds)
{
    // Without a start the recording begins at the clock's now.
    m_recording.start(startSeconds.value_or(m_clock()));
    m_mic.clear();
    m_sys.clear();
    m_mixedFrames = 0;
    for (std::optional<double>& since : m_trailingSince)
        since.reset();
    m_queueLimitReported = false;
    m_lastDeliveryAt.reset();
    m_echoGuardCurrentAttenuation = 1.0f;
    m_adaptiveMicBoost.store(1.0f, std::memory_order_relaxed);
    // Compensation jumps to the current volume rather than ramping from the last recording's
    // value.
    snapCompensationToInputVolume();
}

void AudioMixer::snapCompensationToInputVolume()
{
    // A volume of 0.5 gives a compensation of 2; the clamp in fetchInputHardwareVolume keeps it
    // between 1 and about 6.7.
    m_smoothedHwCompensation.store(1.0f / fetchInputHardwareVolume(), std::memory_order_relaxed);
}

float AudioMixer::fetchInputHardwareVolume()
{
    {
        std::lock_guard lock(m_hwVolumeLock);
        const double now = m_clock();
        // The check time is set before the probe is asked outside the lock, so callers within the
        // window meanwhile get the previous cached volume instead of asking too.
        if (m_lastHardwareVolumeCheck && now - *m_lastHardwareVolumeCheck < inputVolumeCacheSeconds)
            return m_cachedHardwareVolume;
        m_lastHardwareVolumeCheck = now;
    }
    const std::optional<float> answer = m_probe ? m_probe->defaultInputVolume() : std::nullopt;
    // A missing or non-finite answer counts as full volume; the floor of 0.15 limits compensation
    // to about 6.7.
    const float volume = answer && std::isfinite(*answer) ? std::clamp(*answer, 0.15f, 1.0f) : 1.0f;
    std::lock_guard lock(m_hwVolumeLock);
    m_cachedHardwareVolume = volume;
    return volume;
}

bool AudioMixer::isHeadphonesOutput()
{
    const double now = m_clock();
    // Unlike the input volume, this cache takes no lock.
    if (m_lastHeadphonesCheckTime && now - *m_lastHeadphonesCheckTime < headphonesCacheSeconds)
        return m_cachedIsHeadphones;
    m_lastHeadphonesCheckTime = now;
    const std::optional<QString> name = m_probe ? m_probe->defaultOutputDeviceName() : std::nullopt;
    m_cachedIsHeadphones = name && AudioHardwareProbe::isHeadphonesName(*name);
    return m_cachedIsHeadphones;
}

AudioMixer::DeliveryResult AudioMixer::mixDelivery(Source source, const int16_t* samples, size_t count,
                                                   const CaptureTiming& timing)
{
    DeliveryResult result;
    // Reported only when neither source is on now nor due to come on later.
    if (!takesPart(Source::Microphone) && !takesPart(Source::System)) {
        result.noSourceEnabled = true;
        return result;
    }
    // A source that is off, and was before anything still unmixed, takes no
    // part.
    if (!takesPart(source))
        return result;
    const double now = m_clock();
    // After a stretch in which nothing came at all (the process was held
    // up), a source counts as trailing only from now: its pieces may be on
    // their way.
    if (m_lastDeliveryAt && now - *m_lastDeliveryAt > pauseInDeliveriesSeconds) {
        // Only sources already trailing restart their timer; the others stay unset.
        for (std::optional<double>& since : m_trailingSince) {
            if (since)
                since = now;
        }
    }
    m_lastDeliveryAt = now;
    timeline(source).add(samples, count, timing, now);
    // The source that just delivered is no longer trailing; isStalled starts its timer afresh if
    // it falls behind again.
    m_trailingSince[source == Source::Microphone ? 0 : 1].reset();
    mixPlaced(now, result);
    return result;
}

void AudioMixer::mixPlaced(double now, DeliveryResult& result)
{
    // Each stretch between two switches is mixed in its own way: both
    // sources, one, or none.
    while (true) {
        // The switches at the mixed position, and the frame of the next switch or the largest
        // frame.
        const StepSwitches on = switchesAhead();
        const int64_t switchFrame = on.changeFrame;
        if (on.mic && on.system) {
            const int64_t end = std::min(mixableEnd(now), switchFrame);
            // Both sources wait for mixableEnd, the point up to which both are placed or the stall
            // and queue rules allow.
            int64_t frames = end - m_mixedFrames;
            // Whole chunks, but for the last frames before a switch.
            if (frames <= 0 || (frames < int64_t(chunkFrames) && end != switchFrame))
                return;
            // One step, or one for each stretch between gain changes.
            while (frames > 0) {
                // Each step covers at least one frame, so this loop always ends.
                const StepGains gains = gainsAhead(size_t(frames));
                if (std::optional<MixStep> step = mixBothSources(gains))
                    result.steps.push_back(std::move(*step));
                frames -= int64_t(gains.frames);
            }
        } else if (on.mic || on.system) {
            const Source only = on.mic ? Source::Microphone : Source::System;
            // Every whole chunk placed, so a source delivering more than a
            // chunk at a time never builds up a backlog.
            const int64_t end = std::min(wholeFrames(timeline(only).horizon(now)), switchFrame);
            // Each chunk advances m_mixedFrames through renderBoth, which ends this loop.
            while (end - m_mixedFrames >= int64_t(chunkFrames)) {
                std::optional<MixStep> step = on.mic ? mixMicrophoneChunk() : mixSystemChunk();
                if (!step)
                    return;
                result.steps.push_back(std::move(*step));
            }
            // Stopped short of a switch: the rest waits for more deliveries.
            if (end != switchFrame)
                return;
            // The frames left before the switch, fewer than a chunk, are mixed so the next stretch
            // starts exactly at it.
            if (end > m_mixedFrames) {
                const size_t rest = size_t(end - m_mixedFrames);
                if (std::optional<MixStep> step = on.mic ? mixMicrophoneChunk(rest) : mixSystemChunk(rest))
                    result.steps.push_back(std::move(*step));
            }
        } else {
            // Neither is recorded: nothing, unless one is switched on again
            // later; the stretch until then is silence.
            if (switchFrame == std::numeric_limits<int64_t>::max())
                return;
            // renderBoth also moves both timelines past the stretch, so whatever they hold there
            // is dropped.
            const size_t frames = size_t(switchFrame - m_mixedFrames);
            renderBoth(frames);
            MixStep step;
            step.samples.assign(2 * frames, 0);
            result.steps.push_back(std::move(step));
        }
    }
}

bool AudioMixer::takesPart(Source source)
{
    TimedSetting<bool>& on = source == Source::Microphone ? m_isMicEnabled : m_isSystemAudioEnabled;
    const TimedSetting<bool>::Span here = on.at(double(m_mixedFrames), m_recording);
    // A source that is off still counts when it is due to come on, so its deliveries are kept for
    // later.
    return here.value || here.nextChangeAt.has_value();
}

bool AudioMixer::hasDeliveredUpTo(Source source, double seconds)
{
    return timeline(source).hasDeliveredUpTo(seconds);
}

bool AudioMixer::isStalled(Source source, bool trailing, double now)
{
    std::optional<double>& since = m_trailingSince[source == Source::Microphone ? 0 : 1];
    if (!trailing) {
        since.reset();
        return false;
    }
    if (!since)
        since = now;
    const std::optional<double> last = timeline(source).lastDeliveryAt();
    // Stalled only when it has delivered nothing for stallSeconds, or never, and has also trailed
    // the other for stallSeconds.
    return (!last || now - *last >= stallSeconds) && now - *since >= stallSeconds;
}

int64_t AudioMixer::mixableEnd(double now)
{
    double mic = m_mic.horizon(now);
    double system = m_sys.horizon(now);
    // A stalled source is silent up to where its pieces would long have come.
    const double stalledUpTo = m_recording.reachedBy(now - stallSeconds);
    // Only the source with the lower horizon can be trailing, so at most one is extended.
    if (isStalled(Source::Microphone, mic < system, now))
        mic = std::max(mic, std::min(system, stalledUpTo));
    else if (isStalled(Source::System, system < mic, now))
        system = std::max(system, std::min(mic, stalledUpTo));
    double end = std::min(mic, system);
    // A source does not wait for the other without end.
    const double limit = queueLimitSeconds * RecordingTimeline::rate;
    // Positions are in frames, so the limit is seconds times the rate; once the farther delivered
    // end runs more than that ahead of end, mixing moves up to it.
    const double waiting = std::max(m_mic.deliveredEnd(), m_sys.deliveredEnd()) - limit;
    if (waiting > end) {
        // Printed once until the next reset; the source named is the one with the lower horizon.
        if (!m_queueLimitReported) {
            m_queueLimitReported = true;
            std::printf("[AudioMixer] %s delivered nothing for %.0f seconds of the recording; mixing without it\n",
                        mic < system ? "The microphone" : "The system audio", queueLimitSeconds);
            std::fflush(stdout);
        }
        end = waiting;
    }
    return wholeFrames(end);
}

void AudioMixer::renderBoth(size_t frames)
{
    // Both timelines are rendered even when one is off, so each advances with m_mixedFrames.
    m_micFrames.resize(frames * 2);
    m_sysFrames.resize(frames * 2);
    m_mic.render(frames, m_micFrames.data());
    m_sys.render(frames, m_sysFrames.data());
    m_mixedFrames += int64_t(frames);
}

AudioMixer::StepGains AudioMixer::gainsAhead(size_t frames)
{
    const double position = double(m_mixedFrames);
    const TimedSetting<float>::Span mic = m_micGain.at(position, m_recording);
    const TimedSetting<float>::Span sys = m_sysGain.at(position, m_recording);
    // The step ends at the first gain change, capped at the frames asked for.
    const int64_t end = std::min(m_mixedFrames + int64_t(frames), firstChangeFrame(mic.nextChangeAt, sys.nextChangeAt));
    return StepGains{mic.value, sys.value, size_t(std::max<int64_t>(1, end - m_mixedFrames))};
}

AudioMixer::StepSwitches AudioMixer::switchesAhead()
{
    const double position = double(m_mixedFrames);
    const TimedSetting<bool>::Span mic = m_isMicEnabled.at(position, m_recording);
    const TimedSetting<bool>::Span system = m_isSystemAudioEnabled.at(position, m_recording);
    return StepSwitches{mic.value, system.value, firstChangeFrame(mic.nextChangeAt, system.nextChangeAt)};
}

std::optional<MixStep> AudioMixer::mixBothSources(const StepGains& gains)
{
    const size_t frames = gains.frames;
    renderBoth(frames);
    const size_t n = 2 * frames;
    const int16_t* mic = m_micFrames.data();
    const int16_t* sys = m_sysFrames.data();

    // The target follows the hardware volume; the applied compensation moves toward it frame by
    // frame.
    const float targetCompensation = 1.0f / fetchInputHardwareVolume();
    float compensation = smoothedHwCompensation();
    // The mic level is judged after compensation, so a lowered input volume does not look like
    // silence.
    const float micLevel = rms(mic, n) * compensation;

    const bool guard = isEchoGuardEnabled();
    float attenuationTarget = 1.0f;
    // On headphones the guard's target stays 1.
    if (guard && !isHeadphonesOutput()) {
        if (micLevel <= echoGuardMicCeiling && rms(sys, n) > echoGuardSystemFloor)
            attenuationTarget = echoGuardAttenuation;
    }

    const float previousBoost = adaptiveMicBoost();
    // The boost moves 4% of the way toward its target each step: from 1.0 toward 1.5 it becomes
    // 1.02.
    const float boost = previousBoost + (boostTarget(micLevel) - previousBoost) * boostStep;
    m_adaptiveMicBoost.store(boost, std::memory_order_relaxed);
    // The step's new boost is reached at its last frame: a gain that jumped at
    // every step boundary would click.
    const float boostPerFrame = (boost - previousBoost) / static_cast<float>(frames);

    const float micGainNow = gains.mic;
    const float sysGainNow = gains.sys;
    float attenuation = m_echoGuardCurrentAttenuation;
    MixStep step;
    step.samples.resize(n);
    int16_t* out = step.samples.data();
    int peak = 0;
    for (size_t i = 0; i < n; i += 2) {
        // The frame index plus one, so the last frame gets exactly the new boost.
        const float frameBoost = previousBoost + boostPerFrame * static_cast<float>(i / 2 + 1);
        // The ramp runs with the guard off too, so switching it on starts from where it is.
        attenuation += (attenuationTarget - attenuation)
            * (attenuation < attenuationTarget ? attenuationRiseStep : attenuationFallStep);
        compensation += (targetCompensation - compensation) * twoSourceCompensationStep;
        const float a = guard ? attenuation : 1.0f;
        const float k = compensation * micGainNow * a * frameBoost;
        // System audio is added without boost; the sum is soft-clipped, then clamped to 16 bits.
        const int16_t left = toSample(softClip(k * mic[i] + sysGainNow * sys[i]));
        const int16_t right = toSample(softClip(k * mic[i + 1] + sysGainNow * sys[i + 1]));
        out[i] = left;
        out[i + 1] = right;
        peak = std::max({peak, std::abs(int(left)), std::abs(int(right))});
    }
    m_echoGuardCurrentAttenuation = attenuation;
    m_smoothedHwCompensation.store(compensation, std::memory_order_relaxed);
    // The amplitude is the peak after clipping, in full-scale units.
    step.amplitude = static_cast<float>(peak) / fullScale;
    return step;
}

std::optional<MixStep> AudioMixer::mixMicrophoneChunk(size_t frames)
{
    // Read before renderBoth, which advances m_mixedFrames past this chunk.
    const float micGainNow = m_micGain.at(double(m_mixedFrames), m_recording).value;
    renderBoth(frames);
    const size_t samples = 2 * frames;
    const int16_t* mic = m_micFrames.data();
    const float targetCompensation = 1.0f / fetchInputHardwareVolume();
    float compensation = smoothedHwCompensation();
    const float boost = adaptiveMicBoost(); // not adapted without the system side to compare

    MixStep step;
    step.samples.resize(samples);
    float peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        // Stepped per sample rather than per frame, and by a smaller step than in the two-source
        // mix.
        compensation += (targetCompensation - compensation) * micOnlyCompensationStep;
        const float y = compensation * micGainNow * boost * mic[i];
        peak = std::max(peak, std::abs(y));
        step.samples[i] = toSample(softClip(y));
    }
    m_smoothedHwCompensation.store(compensation, std::memory_order_relaxed);
    // Taken from the peak before clipping, so it can exceed 1.
    step.amplitude = peak / fullScale * singleSourceAmplitudeFactor;
    return step;
}

std::optional<MixStep> AudioMixer::mixSystemChunk(size_t frames)
{
    // Read before renderBoth moves m_mixedFrames past this chunk.
    const float sysGainNow = m_sysGain.at(double(m_mixedFrames), m_recording).value;
    renderBoth(frames);
    const size_t samples = 2 * frames;
    const int16_t* sys = m_sysFrames.data();

    MixStep step;
    step.samples.resize(samples);
    float peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        const float y = sysGainNow * sys[i];
        peak = std::max(peak, std::abs(y));
        // System audio alone is hard-clamped, not soft-clipped.
        step.samples[i] = toSample(clampSingleSource(y));
    }
    step.amplitude = peak / fullScale * singleSourceAmplitudeFactor;
    return step;
}

std::vector<int16_t> AudioMixer::flush()
{
    // Every waiting piece is placed, as nothing more will come.
    m_mic.placeAll();
    m_sys.placeAll();
    double end = 0;
    if (takesPart(Source::Microphone))
        end = std::max(end, m_mic.deliveredEnd());
    if (takesPart(Source::System))
        end = std::max(end, m_sys.deliveredEnd());
    // Up to the stop, not beyond what was delivered.
    end = std::min(end, m_recording.reachedBy(std::numeric_limits<double>::max()));
    // Zero frames when everything up to the end is mixed already.
    size_t frames = size_t(std::max<int64_t>(0, wholeFrames(end) - m_mixedFrames));
    std::vector<int16_t> out;
    out.reserve(frames * 2);
    while (frames > 0) {
        const StepSwitches on = switchesAhead();
        StepGains gains = gainsAhead(frames);
        // A step also stops at the next switch, so each one runs with a single set of switches.
        if (on.changeFrame != std::numeric_limits<int64_t>::max())
            gains.frames = std::min(gains.frames, size_t(on.changeFrame - m_mixedFrames));
        renderBoth(gains.frames);
        frames -= gains.frames;
        if (!on.mic && !on.system) {
            // Nothing is recorded here: silence before a source comes on
            // again, and the end of the file when none does.
            if (on.changeFrame == std::numeric_limits<int64_t>::max()) {
                // No source comes on again: the rest is rendered and dropped, so the output ends
                // here.
                renderBoth(frames);
                break;
            }
            out.insert(out.end(), 2 * gains.frames, int16_t(0));
            continue;
        }
        // Flush uses the smoothed compensation as it stands, with no boost, echo guard or soft
        // clip; the two-source sum is only clamped.
        const float micFactor = gains.mic * smoothedHwCompensation();
        const int16_t* micSamples = m_micFrames.data();
        const int16_t* sysSamples = m_sysFrames.data();
        for (size_t i = 0; i < 2 * gains.frames; ++i) {
            if (on.mic && on.system)
                out.push_back(toSample(micFactor * micSamples[i] + gains.sys * sysSamples[i]));
            else if (on.mic)
                out.push_back(toSample(clampSingleSource(micFactor * micSamples[i])));
            else
                out.push_back(toSample(clampSingleSource(gains.sys * sysSamples[i])));
        }
    }
    return out;
}
