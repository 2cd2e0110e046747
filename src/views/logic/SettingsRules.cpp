/*
 * The settings window's tabs with their labels and symbols, the language choices, and the gain
 * text and slider conversions. A tab's label doubles as its stored value: rawValue writes it and
 * tabFromRawValue reads it back by scanning allTabs. Gain sliders work in whole steps of gainStep
 * over the ranges SettingsTable gives for the mic and system volume keys.
 */
#include "views/logic/SettingsRules.h"

#include "common/SettingsKeys.h"

#include <algorithm>
#include <cmath>

namespace SettingsRules {

const QList<SettingsTab>& allTabs()
{
    // Built once on first call; the returned reference stays valid for the program's life. Its
    // order is the order tabFromRawValue scans.
    static const QList<SettingsTab> tabs{SettingsTab::general, SettingsTab::audio, SettingsTab::ai,
                                         SettingsTab::storage};
    return tabs;
}

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::audio:
        return QStringLiteral("Audio");
    case SettingsTab::ai:
        return QStringLiteral("AI & Recap");
    case SettingsTab::storage:
        return QStringLiteral("Storage");
    }
    // Reached only for a value outside the enum, giving an empty label.
    return {};
}

std::optional<SettingsTab> tabFromRawValue(const QString& raw)
{
    // The comparison is exact and case-sensitive: "general" gives nothing.
    for (SettingsTab tab : allTabs())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString tabSymbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("gearshape.fill");
    case SettingsTab::audio:
        return QStringLiteral("waveform.badge.mic");
    case SettingsTab::ai:
        return QStringLiteral("sparkles");
    case SettingsTab::storage:
        return QStringLiteral("folder.fill");
    }
    return {};
}

const QList<LanguageOption>& languageOptions()
{
    static const QList<LanguageOption> options{
        {QStringLiteral("auto"), QStringLiteral("Auto-Detect (Multilingual)")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("it"), QStringLiteral("Italian (Italiano)")},
        {QStringLiteral("es"), QStringLiteral("Spanish (Español)")},
        {QStringLiteral("fr"), QStringLiteral("French (Français)")},
        {QStringLiteral("de"), QStringLiteral("German (Deutsch)")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese (Português)")},
        {QStringLiteral("nl"), QStringLiteral("Dutch (Nederlands)")},
        {QStringLiteral("ja"), QStringLiteral("Japanese (日本語)")},
        {QStringLiteral("zh"), QStringLiteral("Chinese (中文)")},
    };
    return options;
}

QString gainText(double gain)
{
    return QString::asprintf("%.1fx", gain);
}

GainRange micGainRange()
{
    // Relies on the table having a range for this key; the optional is dereferenced without a
    // check.
    return *SettingsTable::range(SettingsKeys::micVolume);
}

GainRange systemGainRange()
{
    return *SettingsTable::range(SettingsKeys::sysVolume);
}

int gainSliderPosition(double gain, GainRange range)
{
    // NaN would pass through std::clamp unchanged, so it is held at the minimum first. A stored
    // 3.0 with a maximum of 2.5 becomes 2.5; 2.5 / 0.1 is just under 25 in binary, and lround
    // gives 25 where truncation would give 24.
    const double held = std::isnan(gain) ? range.minimum : std::clamp(gain, range.minimum, range.maximum);
    return static_cast<int>(std::lround(held / gainStep));
}

double gainForSliderPosition(int position)
{
    // Tenths as the decimal the user picked, not position × 0.1's binary neighbour.
    return position / 10.0;
}

QString recordingCountText(qsizetype count)
{
    // Only a count of exactly 1 drops the plural "s".
    return QStringLiteral("%1 recording%2 saved").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace SettingsRules
