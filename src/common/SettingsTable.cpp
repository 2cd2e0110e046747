/*
 * Builds the preference table once and answers each lookup by walking it in order and matching the
 * key, so defaults, launch registration, stored-or-default reads and range clamping all come from
 * the same entries. `valueIn` prefers whatever `Settings` holds and falls back to the table's
 * default. So `isOn` stays true for a switch whose default is true until a false is stored.
 * `numberInRange` turns a stored value into a usable number using the same table's range and
 * default.
 */
#include "common/SettingsTable.h"

#include "common/Settings.h"
#include "common/SettingsKeys.h"

#include <algorithm>
#include <cmath>

namespace SettingsTable {

namespace {

Entry flag(const QString& key, bool value, bool atLaunch = true)
{
    return {key, QMetaType::Bool, value, atLaunch};
}

// Numbers are always registered at launch and are the only entries that carry a range.
Entry number(const QString& key, double value, Range range)
{
    return {key, QMetaType::Double, value, true, range};
}

Entry text(const QString& key, const QString& value, bool atLaunch = true)
{
    return {key, QMetaType::QString, value, atLaunch};
}

} // namespace

const QList<Entry>& entries()
{
    // Built on first call and kept for the process's life. A duplicate key would make
    // `defaultValue` and `range` answer with its first entry.
    static const QList<Entry> table{
        flag(SettingsKeys::autoDetectMeetings, true),
        flag(SettingsKeys::autoStopMeetingPrompt, true),
        flag(SettingsKeys::autoCheckUpdates, true),
        flag(SettingsKeys::echoGuardEnabled, true),
        flag(SettingsKeys::autoTranscribe, true),
        flag(SettingsKeys::autoGenerateRecap, true),
        text(SettingsKeys::whisperLanguage, QStringLiteral("auto")),
        text(SettingsKeys::lastRecordingType, QStringLiteral("meeting"), false),
        // Gains: 0 mutes a source; the source bar and the settings window
        // both offer the whole range.
        number(SettingsKeys::micVolume, 1.4, {0.0, 2.5}),
        number(SettingsKeys::sysVolume, 0.9, {0.0, 2.0}),
        flag(SettingsKeys::stopRecordingOnScreenSleep, false, false),
        flag(SettingsKeys::keepInMenuBarOnClose, true),
        flag(SettingsKeys::launchAtLogin, true),
    };
    return table;
}

QVariant defaultValue(const QString& key)
{
    for (const Entry& entry : entries())
        if (entry.key == key)
            return entry.defaultValue;
    return {};
}

QVariantMap launchDefaults()
{
    QVariantMap defaults;
    for (const Entry& entry : entries())
        if (entry.registeredAtLaunch)
            defaults.insert(entry.key, entry.defaultValue);
    return defaults;
}

QVariant valueIn(const Settings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // An invalid value means nothing is stored or registered. For a key missing from the table the
    // fallback is invalid too.
    return value.isValid() ? value : defaultValue(key);
}

bool isOn(const Settings& settings, const QString& key)
{
    return valueIn(settings, key).toBool();
}

std::optional<Range> range(const QString& key)
{
    for (const Entry& entry : entries())
        if (entry.key == key)
            return entry.range;
    return std::nullopt;
}

double numberInRange(const QString& key, const QVariant& stored)
{
    bool isNumber = false;
    const double value = stored.toDouble(&isNumber);
    // A text or a NaN/infinite value yields the default: "abc" stored for micVolume reads as 1.4.
    // For an unknown key the invalid default converts to 0.
    if (!isNumber || !std::isfinite(value))
        return defaultValue(key).toDouble();
    const std::optional<Range> allowed = range(key);
    // With micVolume's range 0 to 2.5, a stored 3.0 reads as 2.5 and -1 as 0. A key without a
    // range keeps its value.
    return allowed ? std::clamp(value, allowed->minimum, allowed->maximum) : value;
}

} // namespace SettingsTable
