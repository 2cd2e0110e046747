/*
 * Implements the device service by forwarding every query and the mic choice to the owned device
 * manager. It also re-emits the manager's three change signals as the service's own, so listeners
 * of the service hear the manager directly.
 */
#include "viewmodels/adapters/AudioDeviceManagerAdapter.h"

AudioDeviceManagerAdapter::AudioDeviceManagerAdapter(QObject* parent)
    : DeviceService(parent)
{
    // Signal-to-signal connections: each change the manager emits is emitted again from this
    // object.
    connect(&m_manager, &AudioDeviceManager::availableMicsChanged, this, &DeviceService::availableMicsChanged);
    connect(&m_manager, &AudioDeviceManager::selectedMicIDChanged, this, &DeviceService::selectedMicIDChanged);
    connect(&m_manager, &AudioDeviceManager::soundServerReachableChanged, this,
            &DeviceService::soundServerReachableChanged);
}

QList<AudioDevice> AudioDeviceManagerAdapter::availableMics() const
{
    return m_manager.availableMics();
}

QString AudioDeviceManagerAdapter::selectedMicID() const
{
    return m_manager.selectedMicID();
}

void AudioDeviceManagerAdapter::setSelectedMicID(const QString& id)
{
    m_manager.setSelectedMicID(id);
}

QFuture<std::optional<AudioDevice>> AudioDeviceManagerAdapter::selectedMicDevice() const
{
    return m_manager.selectedMicDeviceLater();
}

bool AudioDeviceManagerAdapter::isSoundServerReachable() const
{
    return m_manager.isSoundServerReachable();
}
