/*
 * Builds the source bar's row of controls and keeps it in step with the source settings and the
 * recorder's levels. The constructor builds the two rounded groups, the divider, Echo Guard, a
 * flexible spacer and the three badges in that fixed order. It then wires user actions to setters
 * on the settings, wires the settings' change signals back to the show methods, and paints the
 * current state. Width is handled in two stages: a resize that crosses into another width class
 * reapplies that class's metrics through applyWidthClass, and fitToWidth then drops optional
 * pieces in turn until the row's minimum fits. showSources refreshes every source control from the
 * settings, and applyWidthClass and showMicrophones both end by calling it.
 */
#include "views/sourcebar/SourceControlBar.h"

#include "engines/speech/WhisperEngine.h"
#include "services/updates/UpdateManager.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/collaborators/DeviceService.h"
#include "views/badges/UpdateStatusBadge.h"
#include "views/badges/WhisperStatusBadge.h"
#include "views/common/Accessibility.h"
#include "views/detail/RoundedPanel.h"
#include "views/sourcebar/EchoGuardButton.h"
#include "views/sourcebar/GainControl.h"
#include "views/sourcebar/LevelMeterView.h"
#include "views/sourcebar/MicrophonePicker.h"
#include "views/sourcebar/SourceBadgeView.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>

using namespace SourceBarRules;

namespace {

// Top and bottom margins of the bar's row; side padding and spacing come from the width class's
// metrics in applyWidthClass.
constexpr int verticalPadding = 8;
// The same for the rows inside the two rounded groups.
constexpr int groupVerticalPadding = 6;
constexpr double groupCornerRadius = 8;
// Only the meter's height is fixed here; its width is the class's meterWidth.
constexpr int meterHeight = 9;
constexpr int dividerHeight = 22;
// Preferred width of the spacer between Echo Guard and the badges; its Expanding policy lets it
// take all spare room.
constexpr int flexibleSpaceMinimum = 8;
constexpr int toggleIconSize = 14;

// Makes a source switch without text or icon. applyWidthClass sets the label and showToggle sets
// the icon. With TabFocus the switch takes the keyboard by Tab only, not by a click.
QCheckBox* makeToggle(const QString& objectName, QWidget* parent)
{
    auto* toggle = new QCheckBox(parent);
    toggle->setObjectName(objectName);
    toggle->setFont(Style::font(13, TextWeight::medium));
    toggle->setIconSize(QSize(toggleIconSize, toggleIconSize));
    toggle->setFocusPolicy(Qt::TabFocus);
    toggle->setCursor(Qt::PointingHandCursor);
    return toggle;
}

// Makes a rounded group with its own inner row, which rowOf fetches again later; spacing and
// margins are left to applyWidthClass.
RoundedPanel* makeGroup(const QString& objectName, QWidget* parent)
{
    auto* group = new RoundedPanel({ColorRole::controlBackground}, groupCornerRadius, parent);
    group->setObjectName(objectName);
    // As wide as its controls, narrower only when the bar is short of room.
    group->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(group);
    // The row does not force its minimum size onto the group, so the group can be squeezed when
    // the bar is short of room.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    return group;
}

// Precondition: the group was made by makeGroup, whose layout is a QHBoxLayout; the static_cast
// does not check this.
QHBoxLayout* rowOf(QWidget* group)
{
    return static_cast<QHBoxLayout*>(group->layout());
}

} // namespace

// Both Services pointers stay null here, so the app-wide updater and speech engine are used.
SourceControlBar::SourceControlBar(SourceSettings& sources, const RecorderViewModel& recorder, QWidget* parent)
    : SourceControlBar(sources, recorder, Services{}, parent)
{
}

SourceControlBar::SourceControlBar(SourceSettings& sources, const RecorderViewModel& recorder, Services services,
                                   QWidget* parent)
    : QWidget(parent)
    , m_sources(sources)
    , m_recorder(recorder)
{
    setObjectName(QStringLiteral("sourceControlBar"));
    // The window decides the width; the bar fits itself into it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_row = new QHBoxLayout(this);
    // As in makeGroup, the row does not impose its minimum width on the bar; with the Ignored
    // policy the window can give the bar less than the row wants, and fitToWidth copes with the
    // shortfall.
    m_row->setSizeConstraint(QLayout::SetNoConstraint);

    buildMicrophoneGroup();
    m_row->addWidget(m_micGroup);

    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("sourceDivider"));
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setFixedSize(1, dividerHeight);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::WindowText, Style::color(ColorRole::gray, 0.35));
    m_divider->setPalette(dividerPalette);
    m_row->addWidget(m_divider);

    buildSystemGroup();
    m_row->addWidget(m_systemGroup);

    m_echoGuard = new EchoGuardButton(this);
    m_row->addWidget(m_echoGuard);

    m_row->addSpacerItem(new QSpacerItem(flexibleSpaceMinimum, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Each hides itself while it has nothing to say (an idle updater, a ready model).
    const bool compact = metrics(widthClass()).compactBadges;
    // Before the first resize the class comes from the initial bar width, so the badges start in
    // that class's form until applyWidthClass resets it.
    m_updateBadge = new UpdateStatusBadge(services.updater ? *services.updater : UpdateManager::shared(), compact, this);
    m_row->addWidget(m_updateBadge);
    m_whisperBadge = new WhisperStatusBadge(services.whisper ? *services.whisper : WhisperEngine::shared(), compact, this);
    m_row->addWidget(m_whisperBadge);

    m_sourceBadge = new SourceBadgeView(this);
    m_row->addWidget(m_sourceBadge);

    // The order matters. Signals are connected first, then the picker is filled and selected, then
    // every control is set. applyWidthClass runs last and calls showSources again, so the fitted
    // parts use the class's metrics.
    connectViewModel();
    showMicrophones();
    showSources();
    applyWidthClass();
}

// Children go in left-to-right order: switch, device picker, gain, level meter.
void SourceControlBar::buildMicrophoneGroup()
{
    m_micGroup = makeGroup(QStringLiteral("microphoneGroup"), this);
    QHBoxLayout* row = rowOf(m_micGroup);

    m_micToggle = makeToggle(QStringLiteral("microphoneToggle"), m_micGroup);
    row->addWidget(m_micToggle);

    m_micPicker = new MicrophonePicker(m_micGroup);
    m_micPicker->setObjectName(QStringLiteral("microphonePicker"));
    m_micPicker->setFont(Style::font(11));
    m_micPicker->setFocusPolicy(Qt::TabFocus);
    Accessibility::markComboBox(m_micPicker, QStringLiteral("Microphone Device"));
    row->addWidget(m_micPicker);

    m_micGain = new GainControl(QStringLiteral("speaker.wave.1"), micGainMaximum(), &micGainTooltip, m_micGroup);
    m_micGain->setObjectName(QStringLiteral("microphoneGain"));
    row->addWidget(m_micGain);

    m_micMeter = new LevelMeterView(m_micGroup);
    m_micMeter->setObjectName(QStringLiteral("microphoneMeter"));
    row->addWidget(m_micMeter);
}

// Same pattern as the microphone group, plus the Internal Mix note and the permission button;
// showFittedParts and showSources show or hide those two later.
void SourceControlBar::buildSystemGroup()
{
    m_systemGroup = makeGroup(QStringLiteral("systemAudioGroup"), this);
    QHBoxLayout* row = rowOf(m_systemGroup);

    m_systemToggle = makeToggle(QStringLiteral("systemAudioToggle"), m_systemGroup);
    row->addWidget(m_systemToggle);

    m_internalMix = new QLabel(QStringLiteral("(Internal Mix)"), m_systemGroup);
    m_internalMix->setObjectName(QStringLiteral("internalMixNote"));
    m_internalMix->setFont(Style::font(11));
    QPalette secondary = m_internalMix->palette();
    secondary.setColor(QPalette::WindowText, Style::color(ColorRole::secondary));
    m_internalMix->setPalette(secondary);
    row->addWidget(m_internalMix);

    m_systemGain
        = new GainControl(QStringLiteral("speaker.wave.2"), systemGainMaximum(), &systemGainTooltip, m_systemGroup);
    m_systemGain->setObjectName(QStringLiteral("systemAudioGain"));
    row->addWidget(m_systemGain);

    m_systemMeter = new LevelMeterView(m_systemGroup);
    m_systemMeter->setObjectName(QStringLiteral("systemAudioMeter"));
    row->addWidget(m_systemMeter);

    m_permission = new QPushButton(QStringLiteral("Grant Permission"), m_systemGroup);
    m_permission->setObjectName(QStringLiteral("grantPermissionButton"));
    m_permission->setIcon(Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), Style::color(ColorRole::white)));
    m_permission->setIconSize(QSize(11, 11));
    m_permission->setFont(Style::font(11, TextWeight::semibold));
    m_permission->setFocusPolicy(Qt::TabFocus);
    m_permission->setCursor(Qt::PointingHandCursor);
    // The style sheet replaces the platform look; %1 receives the orange colour in CSS form.
    m_permission->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                               " border-radius: 5px; padding: 3px 8px; }")
                                    .arg(Style::css(Style::color(ColorRole::orange))));
    row->addWidget(m_permission);
}

// Each user action becomes one setter call on m_sources; the rest of the bar is updated only from
// the settings' change signals, not from the widgets themselves.
void SourceControlBar::connectViewModel()
{
    // clicked is emitted only on user activation, never by setChecked, so showToggle redrawing a
    // switch does not write back to the settings.
    connect(m_micToggle, &QCheckBox::clicked, this, [this](bool checked) { m_sources.setIsMicEnabled(checked); });
    connect(m_systemToggle, &QCheckBox::clicked, this,
            [this](bool checked) { m_sources.setIsSystemAudioEnabled(checked); });
    // activated is emitted only for a user's choice, not for programmatic index changes; the
    // chosen row's item data holds the device ID.
    connect(m_micPicker, &QComboBox::activated, this,
            [this](int index) { m_sources.setSelectedMicID(m_micPicker->itemData(index).toString()); });
    connect(m_micGain, &GainControl::gainChosen, this, [this](float gain) { m_sources.setMicVolume(gain); });
    connect(m_systemGain, &GainControl::gainChosen, this, [this](float gain) { m_sources.setSysVolume(gain); });
    // Echo Guard flips the stored value instead of reading the button's own state.
    connect(m_echoGuard, &QAbstractButton::clicked, this,
            [this] { m_sources.setIsEchoGuardEnabled(!m_sources.isEchoGuardEnabled()); });
    connect(m_permission, &QPushButton::clicked, this, [this] { m_sources.requestSystemAudioPermission(); });

    // A change to any of these settings redraws the whole source state through showSources.
    for (auto signal : {&SourceSettings::isMicEnabledChanged, &SourceSettings::isSystemAudioEnabledChanged,
                        &SourceSettings::micVolumeChanged, &SourceSettings::sysVolumeChanged,
                        &SourceSettings::isEchoGuardEnabledChanged, &SourceSettings::showPermissionBannerChanged})
        connect(&m_sources, signal, this, &SourceControlBar::showSources);
    // Level changes touch only the matching meter, not the rest of the bar.
    connect(&m_recorder, &RecorderViewModel::micLevelChanged, this,
            [this] { m_micMeter->setLevel(m_recorder.micLevel()); });
    connect(&m_recorder, &RecorderViewModel::sysLevelChanged, this,
            [this] { m_systemMeter->setLevel(m_recorder.sysLevel()); });
    // A new device list refills the picker; a changed selection only reselects within the current
    // list.
    connect(&m_sources, &SourceSettings::deviceManagerChanged, this, &SourceControlBar::showMicrophones);
    connect(&m_sources, &SourceSettings::selectedMicIDChanged, this, &SourceControlBar::showMicSelection);
}

QComboBox* SourceControlBar::micPicker() const
{
    return m_micPicker;
}

// Derived from the last measured width, so before the first resize it is the class of the initial
// width.
SourceBarRules::WidthClass SourceControlBar::widthClass() const
{
    return SourceBarRules::widthClass(m_barWidth);
}

bool SourceControlBar::compactBadges() const
{
    return metrics(widthClass()).compactBadges;
}

void SourceControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The class is read before m_barWidth changes so that a crossing can be detected; within the
    // same class only the fit is redone.
    const WidthClass before = widthClass();
    m_barWidth = event->size().width();
    // From here on fitToWidth acts; until now width() was not a laid-out width.
    m_measured = true;
    if (widthClass() != before) {
        applyWidthClass();
        Q_EMIT widthClassChanged();
    }
    // Runs after applyWidthClass so the fit measures the new class's metrics.
    fitToWidth();
}

bool SourceControlBar::event(QEvent* event)
{
    // The base handling runs first and its result is returned unchanged; the fit only adds to it.
    const bool handled = QWidget::event(event);
    // A piece that appeared, went or changed its size (a badge, a source, a
    // device name) may leave the row too long or give room back.
    if (event->type() == QEvent::LayoutRequest)
        fitToWidth();
    return handled;
}

void SourceControlBar::fitToWidth()
{
    // Before the first resize nothing is dropped.
    if (!m_measured)
        return;
    // When the class's controls want more room than the bar has, the
    // "(Internal Mix)" note goes first, then the gains' percentages; only
    // then may the device picker narrow below the class's width for it,
    // rather than one control being drawn over the next.
    const Metrics m = metrics(widthClass());
    // The note frees room only while system audio is on and the class shows it; otherwise its
    // width counts as zero.
    const bool mixShown = m_sources.isSystemAudioEnabled() && m.showsInternalMix;
    // Room freed by hiding the note: its own width plus the spacing beside it.
    const int mixWidth = mixShown ? m_internalMix->minimumSizeHint().width() + m.groupSpacing : 0;
    int percentagesWidth = 0;
    // Only visible gain controls count, so a switched-off source adds no percentage width.
    if (m.showsPercentage)
        for (GainControl* gain : {m_micGain, m_systemGain})
            if (!gain->isHidden())
                percentagesWidth += gain->percentageWidth();
    // What narrowing the picker saves: the gap between the class's minimum and its narrowed
    // minimum.
    const int pickerWidth
        = m_micPicker->isHidden() ? 0 : m_micPicker->rangeMinimum() - m_micPicker->narrowedMinimum();
    // The row's least width with everything of the class shown.
    int needed = m_row->minimumSize().width();
    // The current minimum already lacks whatever the fit hides, so those widths are added back.
    // This gives the class's full minimum, and the decision is the same whether or not the parts
    // are hidden now.
    if (m_fitHidesInternalMix)
        needed += mixWidth;
    if (m_fitHidesPercentages)
        needed += percentagesWidth;
    if (m_micPicker->isNarrowingAllowed())
        needed += pickerWidth;
    // Each test uses the width left after the earlier drops. Example: width 900, needed 960, note
    // 80, percentages 60 gives hideMix (960 > 900) but neither hidePercentages (880 ≤ 900) nor
    // narrowing (820 ≤ 900).
    const bool hideMix = needed > width();
    const bool hidePercentages = needed - mixWidth > width();
    const bool narrowPicker = needed - mixWidth - percentagesWidth > width();
    // Unchanged decisions stop here. Otherwise the visibility changes below post a new
    // LayoutRequest and event() calls back in, and this test ends that round.
    if (hideMix == m_fitHidesInternalMix && hidePercentages == m_fitHidesPercentages
        && narrowPicker == m_micPicker->isNarrowingAllowed())
        return;
    m_fitHidesInternalMix = hideMix;
    m_fitHidesPercentages = hidePercentages;
    // Narrowing is kept as the picker's own state rather than in a flag of the bar.
    m_micPicker->setNarrowingAllowed(narrowPicker);
    showFittedParts(m);
}

// Combines the fit flags with the class's rules; showSources also calls this, so a source switched
// back on returns already fitted.
void SourceControlBar::showFittedParts(const Metrics& m)
{
    m_internalMix->setVisible(m_sources.isSystemAudioEnabled() && m.showsInternalMix && !m_fitHidesInternalMix);
    for (GainControl* gain : {m_micGain, m_systemGain})
        gain->setPercentageShown(m.showsPercentage && !m_fitHidesPercentages);
}

void SourceControlBar::applyWidthClass()
{
    const Metrics m = metrics(widthClass());
    // Bar-level spacing and side padding; the vertical padding stays fixed.
    m_row->setSpacing(m.barSpacing);
    m_row->setContentsMargins(m.barPadding, verticalPadding, m.barPadding, verticalPadding);
    for (RoundedPanel* group : {m_micGroup, m_systemGroup}) {
        rowOf(group)->setSpacing(m.groupSpacing);
        rowOf(group)->setContentsMargins(m.groupPadding, groupVerticalPadding, m.groupPadding, groupVerticalPadding);
    }
    m_micToggle->setText(m.micLabel);
    m_systemToggle->setText(m.systemLabel);
    // The picker's width range for the class; fitToWidth may later let it narrow below the
    // minimum.
    m_micPicker->setWidthRange(m.pickerMinWidth, m.pickerMaxWidth);
    for (GainControl* gain : {m_micGain, m_systemGain})
        gain->setSliderWidth(m.sliderWidth);
    for (LevelMeterView* meter : {m_micMeter, m_systemMeter})
        meter->setFixedSize(m.meterWidth, meterHeight);
    m_echoGuard->setLabel(m.echoGuardLabel, m.echoGuardPadding);
    m_updateBadge->setCompact(m.compactBadges);
    m_whisperBadge->setCompact(m.compactBadges);
    m_sourceBadge->setDotOnly(m.sourceBadgeAsDot);
    // Ends with showSources so visibility and the fitted parts follow the new metrics.
    showSources();
}

void SourceControlBar::showToggle(QCheckBox* toggle, const SourceToggleLook& look, bool checked)
{
    // Blocks the switch's own signals while the check state is set, so toggled and stateChanged
    // stay silent; the icon follows the look for that state.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(checked);
    toggle->setIcon(Icons::icon(look.symbol, Style::color(look.iconColor)));
}

void SourceControlBar::showSources()
{
    const bool mic = m_sources.isMicEnabled();
    const bool system = m_sources.isSystemAudioEnabled();
    const Metrics m = metrics(widthClass());

    showToggle(m_micToggle, SourceBarRules::micToggle(mic), mic);
    // Switching the microphone off hides its picker, gain and meter; the switch itself always
    // stays.
    m_micPicker->setVisible(mic);
    m_micGain->setVisible(mic);
    m_micMeter->setVisible(mic);
    m_micGain->setGain(m_sources.micVolume());
    // Each meter gets its active flag and the recorder's current level, so it is right immediately
    // rather than at the next level signal.
    m_micMeter->setActive(mic);
    m_micMeter->setLevel(m_recorder.micLevel());

    showToggle(m_systemToggle, SourceBarRules::systemToggle(system), system);
    m_systemGain->setVisible(system);
    m_systemMeter->setVisible(system);
    m_systemGain->setGain(m_sources.sysVolume());
    m_systemMeter->setActive(system);
    m_systemMeter->setLevel(m_recorder.sysLevel());
    // showsPermissionButton decides from the banner flag and the system switch together.
    m_permission->setVisible(showsPermissionButton(m_sources.showPermissionBanner(), system));
    showFittedParts(m);

    // Echo Guard's visibility depends on both switches through showsEchoGuard.
    m_echoGuard->setVisible(showsEchoGuard(mic, system));
    m_echoGuard->setGuardOn(m_sources.isEchoGuardEnabled());

    const SourceBadge badge
        = SourceBarRules::sourceBadge(mic, system, m_sources.deviceManager().isSoundServerReachable());
    m_sourceBadge->setBadge(badge.text, badge.color);
}

void SourceControlBar::showMicrophones()
{
    // Blocked so that clearing and refilling emit no index signals.
    const QSignalBlocker blocker(m_micPicker);
    m_micPicker->clear();
    const DeviceService& devices = m_sources.deviceManager();
    // Rows come from the rules with the reachability flag; each row's id is stored as item data,
    // which showMicSelection and the activated handler both read.
    for (const PickerRow& row : micPickerRows(devices.availableMics(), devices.isSoundServerReachable()))
        m_micPicker->addItem(row.name, row.id);
    showMicSelection();
    // The source badge tells of a missing sound server too.
    showSources();
}

void SourceControlBar::showMicSelection()
{
    const QSignalBlocker blocker(m_micPicker);
    // findData gives -1 when the stored ID is not listed, and setCurrentIndex(-1) then leaves no
    // row selected.
    int index = m_micPicker->findData(m_sources.selectedMicID());
    // Without a server its one row says so, whatever was chosen before.
    if (index < 0 && !m_sources.deviceManager().isSoundServerReachable())
        index = 0;
    m_micPicker->setCurrentIndex(index);
}

void SourceControlBar::paintEvent(QPaintEvent*)
{
    // Only the background is drawn; the children paint themselves over it.
    QPainter painter(this);
    // The under-page colour, a shade below the window's.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
}
