#pragma once

#include "audio/AudioDevice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DeviceService;
class RecorderService;
class Settings;
class SystemAudioPermission;

// What the next recording records from: the microphone and whether it and the
// system audio are on, their gains and Echo Guard. Each choice reaches the
// recorder at once, also while recording; the gains and Echo Guard are
// stored. Main thread only.
class SourceSettings : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString selectedMicID READ selectedMicID WRITE setSelectedMicID NOTIFY selectedMicIDChanged)
    Q_PROPERTY(bool isMicEnabled READ isMicEnabled WRITE setIsMicEnabled NOTIFY isMicEnabledChanged)
    Q_PROPERTY(bool isSystemAudioEnabled READ isSystemAudioEnabled WRITE setIsSystemAudioEnabled NOTIFY
                   isSystemAudioEnabledChanged)
    Q_PROPERTY(float micVolume READ micVolume WRITE setMicVolume NOTIFY micVolumeChanged)
    Q_PROPERTY(float sysVolume READ sysVolume WRITE setSysVolume NOTIFY sysVolumeChanged)
    Q_PROPERTY(bool isEchoGuardEnabled READ isEchoGuardEnabled WRITE setIsEchoGuardEnabled NOTIFY
                   isEchoGuardEnabledChanged)
    Q_PROPERTY(bool showPermissionBanner READ showPermissionBanner WRITE setShowPermissionBanner NOTIFY
                   showPermissionBannerChanged)

public:
    struct Collaborators {
        RecorderService& recorder;
        DeviceService& deviceManager;
        SystemAudioPermission& permission;
        Settings& settings;
    };
    explicit SourceSettings(Collaborators collaborators, QObject* parent = nullptr);

    const QString& selectedMicID() const { return m_selectedMicID; }
    void setSelectedMicID(const QString& id);
    bool isMicEnabled() const { return m_isMicEnabled; }
    void setIsMicEnabled(bool enabled);
    bool isSystemAudioEnabled() const { return m_isSystemAudioEnabled; }
    void setIsSystemAudioEnabled(bool enabled);
    float micVolume() const { return m_micVolume; }
    void setMicVolume(float volume);
    float sysVolume() const { return m_sysVolume; }
    void setSysVolume(float volume);
    bool isEchoGuardEnabled() const { return m_isEchoGuardEnabled; }
    void setIsEchoGuardEnabled(bool enabled);
    // The system audio may not be recorded yet (on a desktop that asks).
    bool showPermissionBanner() const { return m_showPermissionBanner; }
    void setShowPermissionBanner(bool show);
    // Asks for the permission where the desktop asks, and shows the banner
    // while it is still missing.
    void requestSystemAudioPermission();

    // The microphones to choose from and whether a sound server answers.
    DeviceService& deviceManager() const { return m_deviceManager; }
    // Calls `use` with the chosen microphone (none: the recorder keeps its
    // own): now when it is listed, else once the sound server has answered on
    // a worker, while `context` still exists.
    void whenMicKnown(QObject* context, std::function<void(const std::optional<AudioDevice>&)> use) const;

Q_SIGNALS:
    void selectedMicIDChanged();
    void isMicEnabledChanged();
    void isSystemAudioEnabledChanged();
    void micVolumeChanged();
    void sysVolumeChanged();
    void isEchoGuardEnabledChanged();
    void showPermissionBannerChanged();
    // The device list, the choice or whether a sound server is reachable
    // changed (one turn after the device manager).
    void deviceManagerChanged();

private:
    void readInputSettings();
    void setupDeviceSubscription();

    RecorderService& m_recorder;
    DeviceService& m_deviceManager;
    SystemAudioPermission& m_permission;
    Settings& m_settings;
    // Counts microphone choices; only the newest one's lookup is applied.
    quint64 m_micLookups = 0;

    QString m_selectedMicID;
    bool m_isMicEnabled = true;
    bool m_isSystemAudioEnabled = true;
    // Read at construction, the table's default when unset.
    float m_micVolume = 0;
    float m_sysVolume = 0;
    bool m_isEchoGuardEnabled = true;
    bool m_showPermissionBanner = false;
};
