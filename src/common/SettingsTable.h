#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class Settings;

// Every stored preference, once: its key, the type it is stored as and what it
// reads as while nothing is stored. Launch registers the defaults of the
// entries marked so; the others are read with their default by the settings
// window alone.
namespace SettingsTable {

// The values a number may take, both ends included.
struct Range {
    double minimum = 0;
    double maximum = 0;
};

struct Entry {
    QString key;
    QMetaType::Type type;
    QVariant defaultValue;
    bool registeredAtLaunch;
    std::optional<Range> range; // numbers only; every control offers all of it
};

const QList<Entry>& entries();
// The default of a key in the table; invalid for any other key.
QVariant defaultValue(const QString& key);
// The defaults registered at every launch; a value the user stored wins.
QVariantMap launchDefaults();

// The key's value in `settings` (stored, or registered at launch), else its
// default in the table: a switch is on unless the user turned it off.
QVariant valueIn(const Settings& settings, const QString& key);
bool isOn(const Settings& settings, const QString& key);

// The range of a number in the table; none for other keys.
std::optional<Range> range(const QString& key);
// A stored number held within its key's range (0 stays 0: a muted source is a
// choice); the key's default when what is stored is no finite number.
double numberInRange(const QString& key, const QVariant& stored);

} // namespace SettingsTable
