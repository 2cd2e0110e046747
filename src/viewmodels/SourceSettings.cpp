/*
 * Holds the recording's source choices and keeps the recorder in step with them: each setter
 * publishes the new value to views and hands it to the recorder, and the gain and Echo Guard
 * setters also store it. Construction reads the stored values straight into the fields, adopts the
 * device manager's microphone and only then subscribes to the device manager. A microphone choice
 * resolves its device through an asynchronous lookup, and a counter lets only the newest lookup
 * reach the recorder.
 */
#include "viewmodels/SourceSettings.h"

#include "audio/SystemAudioPermission.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "viewmodels/FutureOutcome.h"
#include "viewmodels/PublishedValue.h"
#include "viewmodels/collaborators/DeviceService.h"
#include "viewmodels/collaborators/RecorderService.h"

#include <QMetaObject>

#include <utility>

namespace {

// A gain as stored, held to the range every gain control offers; a low one
// (a muted source) is the user's choice, not a missing value.
float storedGain(const Settings& settings, const QString& key)
{
    return static_cast<float>(SettingsTable::numberInRange(key, settings.value(key)));
}

} // namespace

SourceSettings::SourceSettings(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_recorder(collaborators.recorder)
    , m_deviceManager(collaborators.deviceManager)
    , m_permission(collaborators.permission)
    , m_settings(collaborators.settings)
{
    readInputSettings();
    // The device manager's choice, handed on to the recorder.
    setSelectedMicID(m_deviceManager.selectedMicID());
    m_showPermissionBanner = !m_permission.isGranted();
    // Subscribing after the microphone is adopted keeps the device manager's reaction to that
    // first write from reaching these handlers.
    setupDeviceSubscription();
}

void SourceSettings::readInputSettings()
{
    // Set directly: nothing is stored back at start.
    m_micVolume = storedGain(m_settings, SettingsKeys::micVolume);
    // The fields are assigned directly rather than through the setters, so no change signal fires
    // and nothing is written back; the recorder still gets each value.
    m_recorder.setMicGain(m_micVolume);
    m_sysVolume = storedGain(m_settings, SettingsKeys::sysVolume);
    m_recorder.setSysGain(m_sysVolume);
    m_isEchoGuardEnabled = SettingsTable::isOn(m_settings, SettingsKeys::echoGuardEnabled);
    m_recorder.setEchoGuardEnabled(m_isEchoGuardEnabled);
}

void SourceSettings::setupDeviceSubscription()
{
    // Our own write comes back as an equal value and ends there.
    connect(&m_deviceManager, &DeviceService::selectedMicIDChanged, this, [this] {
        const QString id = m_deviceManager.selectedMicID();
        // A different id goes through setSelectedMicID, which writes it back to the device
        // manager; that echo then arrives equal and stops here.
        if (id != m_selectedMicID)
            setSelectedMicID(id);
    });
    const auto forward = [this] {
        QMetaObject::invokeMethod(this, &SourceSettings::deviceManagerChanged, Qt::QueuedConnection);
    };
    connect(&m_deviceManager, &DeviceService::availableMicsChanged, this, forward);
    // Connected after the id handler, so m_selectedMicID is already updated by the time the queued
    // deviceManagerChanged is emitted.
    connect(&m_deviceManager, &DeviceService::selectedMicIDChanged, this, forward);
    connect(&m_deviceManager, &DeviceService::soundServerReachableChanged, this, forward);
}

void SourceSettings::setSelectedMicID(const QString& id)
{
    publish(this, m_selectedMicID, id, &SourceSettings::selectedMicIDChanged);
    m_deviceManager.setSelectedMicID(id);
    // The newest choice wins over a lookup the sound server is slow to answer.
    const quint64 lookup = ++m_micLookups;
    whenMicKnown(this, [this, lookup](const std::optional<AudioDevice>& device) {
        if (lookup == m_micLookups)
            m_recorder.updateSelectedMic(device);
    });
}

void SourceSettings::whenMicKnown(QObject* context, std::function<void(const std::optional<AudioDevice>&)> use) const
{
    const QFuture<std::optional<AudioDevice>> device = m_deviceManager.selectedMicDevice();
    // A finished future calls use before this returns; an outcome without a value becomes none, as
    // does a lookup that found no device.
    if (device.isFinished()) {
        use(outcomeOf(device).value.value_or(std::nullopt));
        return;
    }
    whenFinished(device, context, [use = std::move(use)](const FutureOutcome<std::optional<AudioDevice>>& outcome) {
        use(outcome.value.value_or(std::nullopt));
    });
}

void SourceSettings::setIsMicEnabled(bool enabled)
{
    publish(this, m_isMicEnabled, enabled, &SourceSettings::isMicEnabledChanged);
    // The on and off choices are not stored, so each start begins with both sources on.
    m_recorder.setMicEnabled(enabled);
}

void SourceSettings::setIsSystemAudioEnabled(bool enabled)
{
    publish(this, m_isSystemAudioEnabled, enabled, &SourceSettings::isSystemAudioEnabledChanged);
    m_recorder.setSystemAudioEnabled(enabled);
}

void SourceSettings::setMicVolume(float volume)
{
    publish(this, m_micVolume, volume, &SourceSettings::micVolumeChanged);
    m_recorder.setMicGain(volume);
    m_settings.setValue(SettingsKeys::micVolume, static_cast<double>(volume));
}

void SourceSettings::setSysVolume(float volume)
{
    publish(this, m_sysVolume, volume, &SourceSettings::sysVolumeChanged);
    m_recorder.setSysGain(volume);
    m_settings.setValue(SettingsKeys::sysVolume, static_cast<double>(volume));
}

void SourceSettings::setIsEchoGuardEnabled(bool enabled)
{
    publish(this, m_isEchoGuardEnabled, enabled, &SourceSettings::isEchoGuardEnabledChanged);
    m_recorder.setEchoGuardEnabled(enabled);
    m_settings.setValue(SettingsKeys::echoGuardEnabled, enabled);
}

void SourceSettings::setShowPermissionBanner(bool show)
{
    publish(this, m_showPermissionBanner, show, &SourceSettings::showPermissionBannerChanged);
}

void SourceSettings::requestSystemAudioPermission()
{
    m_permission.request();
    // The banner follows isGranted as read right after the request.
    setShowPermissionBanner(!m_permission.isGranted());
}
