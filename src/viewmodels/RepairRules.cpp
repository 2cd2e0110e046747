/*
 * Pure checks behind the start-up repair pass: each looks at one stored value of a recording and
 * says whether, or into what, it should be repaired, touching no files.
 */
#include "viewmodels/RepairRules.h"

#include "engines/recap/RecapCleaner.h"
#include "models/WaveformReducer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float flatRange = 0.25f;
// Population variance under which a waveform is flat: alternating 0.2 and 0.45 passes the range
// check at exactly 0.25 but has variance 0.015625, so it still needs repair.
constexpr float flatVariance = 0.02f;
// Only a difference strictly above this disagrees: indexed 60.0 against measured 61.0 agrees,
// against 61.5 it does not.
constexpr double durationTolerance = 1.0; // seconds

// Texts only the older recap format holds; the last one spans a line break.
const std::array<QString, 3>& olderRecapMarkers()
{
    static const std::array<QString, 3> markers{
        QStringLiteral("frasi sintetiche"),
        QStringLiteral("Elenco sintetico"),
        QString::fromUtf8("\xF0\x9F\x93\x8C Sintesi Esecutiva\n(2-3"),
    };
    return markers;
}

} // namespace

namespace RepairRules {

bool waveformNeedsRepair(const QList<float>& samples)
{
    if (samples.size() < WaveformReducer::drawnBarCount)
        return true;
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
    if (*highest - *lowest < flatRange)
        return true;
    float sum = 0;
    for (const float value : samples)
        sum += value;
    const float mean = sum / static_cast<float>(samples.size());
    float squares = 0;
    for (const float value : samples)
        squares += (value - mean) * (value - mean);
    return squares / static_cast<float>(samples.size()) < flatVariance;
}

bool isPlaceholderTranscript(const std::optional<QList<TranscriptSegment>>& segments)
{
    return segments && segments->size() > 2 && segments->at(0).start == 0.0 && segments->at(1).start == 2.0
        && segments->at(2).start == 4.0;
}

std::optional<QString> cleanedOlderRecap(const std::optional<QString>& summary)
{
    if (!summary)
        return std::nullopt;
    const auto& markers = olderRecapMarkers();
    // Cleaning is tried only when a marker appears, so a recap without any never goes through the
    // cleaner.
    const bool older = std::any_of(markers.begin(), markers.end(),
                                   [&](const QString& marker) { return summary->contains(marker); });
    if (!older)
        return std::nullopt;
    QString cleaned = RecapCleaner::clean(*summary);
    if (cleaned == *summary)
        return std::nullopt;
    return cleaned;
}

bool durationDisagrees(double indexed, double measured)
{
    // A NaN or infinite value on either side counts as agreement, so a failed measurement never
    // corrects a length.
    return std::isfinite(measured) && std::isfinite(indexed) && std::abs(measured - indexed) > durationTolerance;
}

} // namespace RepairRules
