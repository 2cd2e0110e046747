/*
 * A compact gain row: a small icon, a horizontal slider and a right-aligned percentage label. The
 * slider works in whole positions, 1000 per unit of gain, and each move is turned back into a
 * float gain that refreshes the label and tooltip and is sent out through gainChosen. setGain goes
 * the other way with the slider's signals blocked, so a value pushed in from outside is never
 * echoed back as a user choice. Assistive tools read the slider in the same percent figures the
 * label shows.
 */
#include "views/sourcebar/GainControl.h"

#include "views/common/Accessibility.h"
#include "views/logic/SourceBarRules.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// Slider positions per unit of gain: fine enough to feel continuous.
constexpr int positionsPerUnit = 1000;

} // namespace

GainControl::GainControl(const QString& symbol, float maximum, std::function<QString(float)> tooltip, QWidget* parent)
    : QWidget(parent)
    , m_maximum(maximum)
    , m_tooltip(std::move(tooltip))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);

    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(symbol, 9, Style::color(ColorRole::secondary), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    // The top position is the maximum rounded to the nearest step, e.g. a maximum of 1.5 gives
    // positions 0 to 1500.
    m_slider->setRange(0, static_cast<int>(std::lround(maximum * positionsPerUnit)));
    m_slider->setFocusPolicy(Qt::TabFocus);
    Accessibility::nameFromToolTip(m_slider, this);
    // Read as the percentage shown beside it, not the position in steps.
    Accessibility::ShownScale percent;
    percent.maximum = SourceBarRules::gainPercent(maximum);
    percent.shown = [](int position) { return SourceBarRules::gainPercent(float(position) / positionsPerUnit); };
    // Turns a spoken or typed percent figure back into a position, e.g. 150 gives 150 * 1000 / 100
    // = 1500.
    percent.position = [](double figure) { return int(std::lround(figure * positionsPerUnit / 100)); };
    percent.text = [](int position) { return SourceBarRules::percentText(float(position) / positionsPerUnit); };
    Accessibility::showValueAs(m_slider, percent);
    m_slider->setFixedHeight(14);
    row->addWidget(m_slider, 0, Qt::AlignVCenter);

    m_percentage = new QLabel(this);
    m_percentage->setObjectName(QStringLiteral("gainPercentage"));
    m_percentage->setFont(Style::monospacedFont(10, TextWeight::semibold));
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percentage->setFixedWidth(32);
    QPalette secondary = m_percentage->palette();
    secondary.setColor(QPalette::WindowText, Style::color(ColorRole::secondary));
    m_percentage->setPalette(secondary);
    row->addWidget(m_percentage, 0, Qt::AlignVCenter);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_gain = static_cast<float>(position) / positionsPerUnit;
        showGain();
        Q_EMIT gainChosen(m_gain);
    });
    // Fills the label and tooltip before any setGain call.
    showGain();
}

void GainControl::setGain(float gain)
{
    m_gain = gain;
    // Without the blocker, setValue would fire valueChanged and emit gainChosen for a value that
    // did not come from the user.
    const QSignalBlocker blocker(m_slider);
    // A non-finite gain leaves the slider where it was, yet it is still stored and shown. A gain
    // above the maximum only pins the slider, e.g. gain 3 with maximum 2 puts it at 2000 while the
    // label shows 3.
    if (std::isfinite(gain))
        m_slider->setValue(static_cast<int>(std::lround(std::clamp(gain, 0.0f, m_maximum) * positionsPerUnit)));
    showGain();
}

void GainControl::setSliderWidth(int width)
{
    m_slider->setFixedWidth(width);
}

void GainControl::setPercentageShown(bool shown)
{
    m_percentage->setVisible(shown);
}

int GainControl::percentageWidth() const
{
    // The width freed when the label is hidden: its fixed 32 plus the row's spacing of 3, i.e. 35.
    return m_percentage->minimumWidth() + layout()->spacing();
}

void GainControl::showGain()
{
    m_percentage->setText(SourceBarRules::percentText(m_gain));
    setToolTip(m_tooltip(m_gain));
}
