/*
 * Wraps a Settings store for the settings pages: reads go through SettingsTable::valueIn, writes
 * go straight to the store, and changed forwards the store's valueChanged.
 */
#include "views/settings/BoundSettings.h"

#include "common/Settings.h"
#include "common/SettingsTable.h"

BoundSettings::BoundSettings(Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
    connect(&m_settings, &Settings::valueChanged, this, &BoundSettings::changed);
}

QVariant BoundSettings::value(const QString& key) const
{
    // The typed getters below all convert this one result, so a value that does not convert gives
    // false, 0 or an empty string.
    return SettingsTable::valueIn(m_settings, key);
}

bool BoundSettings::boolValue(const QString& key) const
{
    return value(key).toBool();
}

double BoundSettings::doubleValue(const QString& key) const
{
    return value(key).toDouble();
}

QString BoundSettings::stringValue(const QString& key) const
{
    return value(key).toString();
}

void BoundSettings::setValue(const QString& key, const QVariant& value)
{
    m_settings.setValue(key, value);
}
