/*
 * Checks the settings store on a file. Registered defaults answer until a value is stored, stored
 * values survive reopening with their type, a rewrite keeps the file's mode, and the table of
 * known keys agrees with what is registered at launch. Settings objects are dropped and reopened
 * on the same path, so each step reads what the file holds.
 */
#include "common/FileUtils.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

TEST(Settings, DefaultsApplyUntilAValueIsStored)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        Settings settings(file);
        settings.registerDefaults({{QStringLiteral("nimbrel_micVolume"), 1.4},
                                   {QStringLiteral("nimbrel_autoTranscribe"), true}});
        EXPECT_DOUBLE_EQ(settings.doubleValue(QStringLiteral("nimbrel_micVolume")), 1.4);
        // A key that only has a registered default still reads back its value, but does not count
        // as stored.
        EXPECT_FALSE(settings.isStored(QStringLiteral("nimbrel_micVolume")));

        settings.setValue(QStringLiteral("nimbrel_autoTranscribe"), false);
        EXPECT_TRUE(settings.isStored(QStringLiteral("nimbrel_autoTranscribe")));
        EXPECT_FALSE(settings.boolValue(QStringLiteral("nimbrel_autoTranscribe")));
        // An unknown key with no default gives an invalid QVariant, not a zero or an empty value.
        EXPECT_FALSE(settings.value(QStringLiteral("nimbrel_unknown")).isValid());
    }
    // A new store on the same file sees the stored value, typed as written.
    Settings reopened(file);
    // Reopened with the opposite default, the stored false still wins; removing it brings the
    // registered default back.
    reopened.registerDefaults({{QStringLiteral("nimbrel_autoTranscribe"), true}});
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("nimbrel_autoTranscribe")));
    reopened.remove(QStringLiteral("nimbrel_autoTranscribe"));
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("nimbrel_autoTranscribe")));
    EXPECT_FALSE(reopened.isStored(QStringLiteral("nimbrel_autoTranscribe")));
}

TEST(Settings, AFileTheUserMadePrivateStaysPrivate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    Settings(file).setValue(QStringLiteral("nimbrel_micVolume"), 1.2);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    // Written anew beside it and renamed over it.
    Settings(file).setValue(QStringLiteral("nimbrel_micVolume"), 0.8);
    EXPECT_DOUBLE_EQ(Settings(file).doubleValue(QStringLiteral("nimbrel_micVolume")), 0.8);
    // The rewrite must carry the 0600 that was set after the first write over to the new file.
    EXPECT_EQ(FileUtils::permissionsOf(file), 0600);
}

TEST(SettingsTable, LaunchRegistersAllButTheWindowOnlyKeys)
{
    const QVariantMap launch = SettingsTable::launchDefaults();
    for (const SettingsTable::Entry& entry : SettingsTable::entries()) {
        // Each entry's registeredAtLaunch flag decides whether it is in the launch map, and its
        // default's type must match the type the entry declares.
        EXPECT_EQ(launch.contains(entry.key), entry.registeredAtLaunch) << entry.key.toStdString();
        EXPECT_EQ(SettingsTable::defaultValue(entry.key).typeId(), int(entry.type)) << entry.key.toStdString();
    }
    EXPECT_FALSE(launch.contains(SettingsKeys::lastRecordingType));
    EXPECT_FALSE(launch.contains(SettingsKeys::stopRecordingOnScreenSleep));
    // A key outside the table has no default at all.
    EXPECT_FALSE(SettingsTable::defaultValue(QStringLiteral("nimbrel_anonymous_install_id")).isValid());
}
