#pragma once

#include "views/settings/SettingsServices.h"

// Settings services that do nothing: for tests of the settings window's
// controls and keyboard, not of what the settings set off.
class QuietSettingsServices : public SettingsServices {
public:
    void setMeetingDetectionEnabled(bool) override {}
    void setLaunchAtLogin(bool) override {}
    void checkForUpdates() override {}
    QString recordingsFolder() const override { return QStringLiteral("/tmp"); }
    void showFolder(const QString&) override {}
};
