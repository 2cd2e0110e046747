/*
 * Builds the Audio settings page and keeps its controls and two stores in step. The constructor
 * lays out the microphone picker, the echo guard switch and two gain blocks, then fills them from
 * the current values. Only then does it connect user edits: each writes to the source settings,
 * and the switch and sliders also write to the bound settings. In the other direction, changes to
 * the settings, the device list or the selected microphone redraw the controls with their signals
 * blocked, so a redraw never writes back.
 */
#include "views/settings/AudioSection.h"

#include "common/SettingsKeys.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/collaborators/DeviceService.h"
#include "views/common/Accessibility.h"
#include "views/settings/BoundSettings.h"
#include "views/settings/SettingsForm.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

using namespace SettingsForm;
using SettingsRules::GainRange;

namespace {

constexpr int groupSpacing = 20;
// Caps the picker's width so a long device name cannot widen the row.
constexpr int micPickerMaxWidth = 240;

} // namespace

AudioSection::AudioSection(SourceSettings& sources, BoundSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_sources(sources)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("audioSection"));
    auto* section = new QVBoxLayout(this);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(groupSpacing);

    // The last argument, 12 here and 14 below, is the spacing between rows inside the group's
    // card.
    QVBoxLayout* devices = addGroup(section, QStringLiteral("Audio Input Devices"), 12);
    m_micPicker = new QComboBox;
    m_micPicker->setObjectName(QStringLiteral("defaultMicrophonePicker"));
    // makePickerRow reparents the picker into the row and gives it an accessible name taken from
    // the label.
    devices->addWidget(makePickerRow(QStringLiteral("Default Microphone:"), m_micPicker, micPickerMaxWidth, this));
    devices->addWidget(makeDivider(this));
    m_echoGuard = makeSwitch(QStringLiteral("Enable Smart Echo Guard by default"), this);
    // The switch's object name is the settings key itself.
    m_echoGuard->setObjectName(SettingsKeys::echoGuardEnabled);
    devices->addWidget(m_echoGuard);
    devices->addWidget(makeHelpLine(
        QStringLiteral("Prevents laptop speaker bleed into the microphone during conference calls."), this));

    QVBoxLayout* gains = addGroup(section, QStringLiteral("Default Input Gain"), 14);
    // makeGainBlock creates the slider and its value label and hands them back through the two
    // reference parameters, so both member pointers are set once it returns.
    gains->addWidget(makeGainBlock(QStringLiteral("Microphone Gain"), QStringLiteral("Mic Gain"),
                                   SettingsRules::micGainRange(), m_micGain, m_micGainText));
    gains->addWidget(makeGainBlock(QStringLiteral("System Audio Gain"), QStringLiteral("System Gain"),
                                   SettingsRules::systemGainRange(), m_systemGain, m_systemGainText));

    // Filled before any reaction is connected, so showing changes nothing.
    showMicrophones();
    // Each key is drawn through the same routine that later changes use.
    for (const QString& key : {SettingsKeys::echoGuardEnabled, SettingsKeys::micVolume, SettingsKeys::sysVolume})
        showStored(key);

    // activated fires only on a user's choice, not on setCurrentIndex, so showing a selection
    // never writes it back.
    connect(m_micPicker, &QComboBox::activated, this,
            [this](int index) { m_sources.setSelectedMicID(m_micPicker->itemData(index).toString()); });
    // If the store reports the change through changed, showStored sets the switch again with its
    // signals blocked, so nothing loops.
    connect(m_echoGuard, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.setValue(SettingsKeys::echoGuardEnabled, on);
        m_sources.setIsEchoGuardEnabled(on);
    });
    connect(m_micGain, &QSlider::valueChanged, this, [this](int position) {
        // The slider works in whole steps; the step becomes the gain stored as a double, and the
        // source settings take it as a float.
        const double gain = SettingsRules::gainForSliderPosition(position);
        m_settings.setValue(SettingsKeys::micVolume, gain);
        m_sources.setMicVolume(static_cast<float>(gain));
    });
    connect(m_systemGain, &QSlider::valueChanged, this, [this](int position) {
        const double gain = SettingsRules::gainForSliderPosition(position);
        m_settings.setValue(SettingsKeys::sysVolume, gain);
        m_sources.setSysVolume(static_cast<float>(gain));
    });

    // From here on, outside changes redraw the controls: any settings key, a new device list or a
    // newly selected microphone.
    connect(&m_settings, &BoundSettings::changed, this, &AudioSection::showStored);
    connect(&m_sources, &SourceSettings::deviceManagerChanged, this, &AudioSection::showMicrophones);
    connect(&m_sources, &SourceSettings::selectedMicIDChanged, this, &AudioSection::showMicSelection);
}

QWidget* AudioSection::makeGainBlock(const QString& title, const QString& sliderName, GainRange range,
                                     QSlider*& slider, QLabel*& text)
{
    // Parented to the section, so it is deleted with it.
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    QLabel* name = makeLabel(title, 12, false, block);
    name->setFont(Style::font(12, TextWeight::medium));
    heading->addWidget(name);
    heading->addStretch(1);
    // Empty until showStored writes the gain text.
    text = makeLabel(QString(), 11, true, block);
    text->setFont(Style::monospacedFont(11));
    heading->addWidget(text);
    column->addLayout(heading);

    slider = new QSlider(Qt::Horizontal, block);
    slider->setObjectName(sliderName);
    slider->setAccessibleName(sliderName);
    {
        // Blocked so that setRange, which may clamp the slider's current value, emits nothing.
        const QSignalBlocker blocker(slider);
        slider->setRange(SettingsRules::gainSliderPosition(range.minimum, range),
                         SettingsRules::gainSliderPosition(range.maximum, range));
        // Single and page step are both 1, so arrow keys and Page Up or Page Down each move one
        // gain step.
        slider->setSingleStep(1);
        slider->setPageStep(1);
    }
    // Read as the gain shown above it ("1.4x"), not the position in steps.
    Accessibility::ShownScale shown;
    shown.minimum = range.minimum;
    shown.maximum = range.maximum;
    shown.step = SettingsRules::gainStep;
    shown.shown = [](int position) { return SettingsRules::gainForSliderPosition(position); };
    // Captures the range by value, so the mapping from a gain back to a position stays valid after
    // this call returns.
    shown.position = [range](double gain) { return SettingsRules::gainSliderPosition(gain, range); };
    shown.text = [](int position) { return SettingsRules::gainText(SettingsRules::gainForSliderPosition(position)); };
    Accessibility::showValueAs(slider, shown);
    column->addWidget(slider);
    return block;
}

void AudioSection::showMicrophones()
{
    // Blocked so clearing and refilling the picker emits no change signals.
    const QSignalBlocker blocker(m_micPicker);
    m_micPicker->clear();
    // Each item's data is the device id, which showMicSelection looks up and the activated handler
    // reads back.
    for (const AudioDevice& device : m_sources.deviceManager().availableMics())
        m_micPicker->addItem(device.name, device.id);
    showMicSelection();
}

void AudioSection::showMicSelection()
{
    const QSignalBlocker blocker(m_micPicker);
    // An id missing from the list makes findData return -1, and the picker then shows no choice.
    m_micPicker->setCurrentIndex(m_micPicker->findData(m_sources.selectedMicID()));
}

void AudioSection::showStored(const QString& key)
{
    if (key == SettingsKeys::echoGuardEnabled) {
        const QSignalBlocker blocker(m_echoGuard);
        m_echoGuard->setChecked(m_settings.boolValue(key));
        return;
    }
    // The changed signal carries every key, so keys other than the echo guard and the two gains
    // end here.
    const bool mic = key == SettingsKeys::micVolume;
    if (!mic && key != SettingsKeys::sysVolume)
        return;
    // The text shows the stored value itself, even one outside the slider's range.
    const double gain = m_settings.doubleValue(key);
    QSlider* slider = mic ? m_micGain : m_systemGain;
    const QSignalBlocker blocker(slider);
    // The position comes from the stored gain mapped into that key's own range.
    slider->setValue(SettingsRules::gainSliderPosition(gain, mic ? SettingsRules::micGainRange()
                                                                 : SettingsRules::systemGainRange()));
    (mic ? m_micGainText : m_systemGainText)->setText(SettingsRules::gainText(gain));
}
