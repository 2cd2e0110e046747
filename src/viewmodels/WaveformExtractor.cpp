/*
 * Reads a recording's bars from its audio file: bufferLevels decodes the file buffer by buffer
 * through the shared decoder and keeps one RMS level per buffer, and barsFromLevels buckets those
 * levels and hands them to WaveformBars::spread. The optional cancel flag is polled before each
 * buffer, so a stop takes effect within one buffer's decode.
 */
#include "viewmodels/WaveformExtractor.h"

#include "viewmodels/WaveformBars.h"
#include "viewmodels/collaborators/DecoderService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Maps a 16-bit sample into -1.0 ... 1.0; -32768 becomes exactly -1.0.
constexpr float sampleScale = 1.0f / 32768.0f;
constexpr float emptyBar = 0.05f;

bool isCancelled(const std::atomic_bool* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

} // namespace

WaveformExtractor::WaveformExtractor(std::shared_ptr<const DecoderService> decoder)
    : m_decoder(std::move(decoder))
{
}

std::optional<QList<float>> WaveformExtractor::extractWaveformFromFile(const QString& path, int targetCount,
                                                                       const std::atomic_bool* cancelled) const
{
    const std::optional<QList<float>> levels = bufferLevels(path, cancelled);
    if (!levels)
        return std::nullopt;
    return barsFromLevels(*levels, targetCount);
}

std::optional<QList<float>> WaveformExtractor::bufferLevels(const QString& path,
                                                            const std::atomic_bool* cancelled) const
{
    const std::unique_ptr<DecoderService::Reader> reader = m_decoder->open(path);
    if (!reader)
        return std::nullopt;
    const int channels = reader->channelCount();
    if (channels <= 0)
        return std::nullopt;
    // Samples are interleaved: one buffer holds framesPerBuffer frames for every channel, 8,192
    // values for stereo.
    std::vector<int16_t> buffer(static_cast<size_t>(framesPerBuffer) * static_cast<size_t>(channels));
    QList<float> levels;
    while (true) {
        if (isCancelled(cancelled))
            return std::nullopt;
        // A decoding error ends the file where it stands.
        const int64_t frames = reader->read(buffer.data(), framesPerBuffer);
        if (frames <= 0)
            break;
        // The last read may return fewer frames than asked for; only those samples count.
        const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        double sumOfSquares = 0;
        for (size_t i = 0; i < samples; ++i) {
            const float value = static_cast<float>(buffer[i]) * sampleScale;
            sumOfSquares += static_cast<double>(value) * value;
        }
        levels.append(static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(samples))));
    }
    return levels;
}

std::optional<QList<float>> WaveformExtractor::barsFromLevels(const QList<float>& levels, int targetCount)
{
    if (levels.isEmpty())
        return std::nullopt;
    QList<float> bars;
    if (targetCount <= 0)
        return bars;
    const int count = static_cast<int>(levels.size());
    // Same bucketing as WaveformBars: 6,500 levels over 120 bars give about 54 levels per bar.
    const float step = static_cast<float>(count) / static_cast<float>(targetCount);
    bars.reserve(targetCount);
    for (int i = 0; i < targetCount; ++i) {
        const int start = static_cast<int>(static_cast<float>(i) * step);
        const int end = std::min(count, static_cast<int>(static_cast<float>(i + 1) * step));
        // Happens only when targetCount exceeds the level count: with 50 levels for 120 bars the
        // step is about 0.42, so bar 0 starts and ends at index 0 and gets emptyBar.
        if (end <= start) {
            bars.append(emptyBar);
            continue;
        }
        float sum = 0;
        float peak = 0;
        for (int j = start; j < end; ++j) {
            sum += levels.at(j);
            peak = std::max(peak, levels.at(j));
        }
        // Each level is already a buffer's RMS, so the bucket takes their plain mean, weighted 0.7
        // against 0.3 of its peak.
        bars.append(0.7f * (sum / static_cast<float>(end - start)) + 0.3f * peak);
    }
    WaveformBars::spread(bars);
    return bars;
}
