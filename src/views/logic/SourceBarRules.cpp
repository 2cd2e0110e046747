/*
 * The source bar's look: widthClass sorts the bar's width into one of three classes, and metrics
 * turns that class into spacings, widths and label lengths, so a caller takes the class first and
 * then the metrics. The other functions map the enabled sources, the sound server's reach and the
 * stored gains to badges, toggle looks, tooltips and the microphone picker's rows. Gain maximums
 * come from SettingsTable, the same ranges the settings window uses.
 */
#include "views/logic/SourceBarRules.h"

#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cmath>

namespace SourceBarRules {

namespace {

// Bar widths in the same units the caller measures the bar in; a class starts at its minimum.
constexpr double fullClassMinimum = 1220;
constexpr double compactClassMinimum = 1060;

} // namespace

WidthClass widthClass(double barWidth)
{
    // A width of 1100 is below 1220 but at least 1060, so it is compact.
    if (barWidth >= fullClassMinimum)
        return WidthClass::full;
    if (barWidth >= compactClassMinimum)
        return WidthClass::compact;
    return WidthClass::veryCompact;
}

Metrics metrics(WidthClass widthClass)
{
    // The compact class is neither full nor tiny, so it takes each middle value: bar spacing 16
    // full, 12 compact, 8 very compact.
    const bool full = widthClass == WidthClass::full;
    const bool tiny = widthClass == WidthClass::veryCompact;
    Metrics m;
    m.barSpacing = full ? 16 : tiny ? 8 : 12;
    m.barPadding = tiny ? 10 : 16;
    m.groupSpacing = tiny ? 6 : 8;
    m.groupPadding = tiny ? 8 : 10;
    m.micLabel = tiny ? QStringLiteral("Mic") : QStringLiteral("Microphone");
    m.systemLabel = tiny ? QStringLiteral("System") : QStringLiteral("System Audio");
    m.pickerMinWidth = full ? 120 : tiny ? 80 : 100;
    // The picker's maximum width has two steps only: 160 full, 130 otherwise.
    m.pickerMaxWidth = full ? 160 : 130;
    m.sliderWidth = full ? 60 : tiny ? 45 : 50;
    m.showsPercentage = !tiny;
    m.showsInternalMix = full;
    m.meterWidth = full ? 38 : tiny ? 26 : 32;
    m.echoGuardLabel = tiny ? QStringLiteral("Echo") : QStringLiteral("Echo Guard");
    m.echoGuardPadding = tiny ? 7 : 9;
    m.compactBadges = !full;
    m.sourceBadgeAsDot = !full;
    return m;
}

SourceBadge sourceBadge(bool micEnabled, bool systemAudioEnabled, bool soundServerReachable)
{
    // An unreachable sound server overrides whatever sources are enabled.
    if (!soundServerReachable)
        return {QStringLiteral("No Sound Server"), ColorRole::red};
    if (micEnabled && systemAudioEnabled)
        return {QStringLiteral("Mic + System Audio"), ColorRole::green};
    if (micEnabled)
        return {QStringLiteral("Mic Only"), ColorRole::blue};
    if (systemAudioEnabled)
        return {QStringLiteral("System Audio Only"), ColorRole::blue};
    // Neither source enabled shows in the same red as a missing server.
    return {QStringLiteral("No Source Selected"), ColorRole::red};
}

bool showsEchoGuard(bool micEnabled, bool systemAudioEnabled)
{
    return micEnabled && systemAudioEnabled;
}

bool showsPermissionButton(bool permissionMissing, bool systemAudioEnabled)
{
    return permissionMissing && systemAudioEnabled;
}

SourceToggleLook micToggle(bool enabled)
{
    return enabled ? SourceToggleLook{QStringLiteral("mic.fill"), ColorRole::blue}
                   : SourceToggleLook{QStringLiteral("mic.slash.fill"), ColorRole::secondary};
}

SourceToggleLook systemToggle(bool enabled)
{
    return enabled ? SourceToggleLook{QStringLiteral("speaker.wave.3.fill"), ColorRole::purple}
                   : SourceToggleLook{QStringLiteral("speaker.slash.fill"), ColorRole::secondary};
}

EchoGuardLook echoGuard(bool enabled)
{
    if (enabled)
        return {QStringLiteral("shield.lefthalf.filled"), ColorRole::teal, ColorRole::primary, {ColorRole::teal, 0.14},
                {ColorRole::teal, 0.4}};
    // Disabled, the symbol and label share the secondary color and the outline has no tint.
    return {QStringLiteral("shield.slash"), ColorRole::secondary, ColorRole::secondary, {ColorRole::controlBackground},
            {ColorRole::none}};
}

QString echoGuardTooltip()
{
    return QStringLiteral("Smart Echo Guard: prevents laptop speaker audio from bleeding into the microphone when both "
                          "sources are active (ideal when using speakers). Disable if wearing headphones.");
}

int gainPercent(float gain)
{
    // 1.234 becomes 123.4, and the cast below truncates it to 123.
    const float scaled = gain * 100.0f;
    // A stored value from outside may be anything; keep the conversion defined.
    if (!std::isfinite(scaled))
        return 0;
    // The clamp keeps the cast to int within range for huge stored values.
    return static_cast<int>(std::clamp(scaled, -1.0e6f, 1.0e6f));
}

QString percentText(float gain)
{
    return QStringLiteral("%1%").arg(gainPercent(gain));
}

float micGainMaximum()
{
    // Like the settings window, this dereferences the table's range for the key without a check.
    return static_cast<float>(SettingsTable::range(SettingsKeys::micVolume)->maximum);
}

float systemGainMaximum()
{
    return static_cast<float>(SettingsTable::range(SettingsKeys::sysVolume)->maximum);
}

QString micGainTooltip(float gain)
{
    return QStringLiteral("Microphone volume gain (Current: %1%)").arg(gainPercent(gain));
}

QString systemGainTooltip(float gain)
{
    return QStringLiteral("System Audio volume gain (Current: %1%)").arg(gainPercent(gain));
}

QList<PickerRow> micPickerRows(const QList<AudioDevice>& devices, bool soundServerReachable)
{
    // Without a server or devices the picker gets one placeholder row with an empty id; otherwise
    // one row per device, in the order given.
    if (!soundServerReachable)
        return {{QStringLiteral("No Sound Server"), QString()}};
    if (devices.isEmpty())
        return {{QStringLiteral("No Microphone"), QString()}};
    QList<PickerRow> rows;
    rows.reserve(devices.size());
    for (const AudioDevice& device : devices)
        rows.append({device.name, device.id});
    return rows;
}

} // namespace SourceBarRules
