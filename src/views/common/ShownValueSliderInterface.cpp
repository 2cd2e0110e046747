/*
 * Shows a slider to assistive technology by the figure it displays rather than its step position.
 * Each read maps slider()->value() through the scale's shown or text functions. Each write maps a
 * figure back through position and moves the slider. The bounds and step come from the scale,
 * which is moved in at construction and kept for the interface's life.
 */
#include "views/common/ShownValueSliderInterface.h"

#include <QAbstractSlider>

#include <algorithm>
#include <cmath>

ShownValueSliderInterface::ShownValueSliderInterface(QAbstractSlider* slider, Accessibility::ShownScale scale)
    : QAccessibleWidget(slider, QAccessible::Slider)
    , m_scale(std::move(scale))
{
}

QAbstractSlider* ShownValueSliderInterface::slider() const
{
    return static_cast<QAbstractSlider*>(widget());
}

void* ShownValueSliderInterface::interface_cast(QAccessible::InterfaceType type)
{
    // The object is its own value interface through inheritance; every other type is answered by
    // the widget's interface.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ShownValueSliderInterface::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return m_scale.text ? m_scale.text(slider()->value()) : currentValue().toString();
    return QAccessibleWidget::text(kind);
}

QVariant ShownValueSliderInterface::currentValue() const
{
    return m_scale.shown(slider()->value());
}

void ShownValueSliderInterface::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const double figure = value.toDouble(&ok);
    // A value that is not a number, is infinite or NaN, or arrives while the slider is disabled is
    // dropped; a figure whose position falls outside the range is clamped, so position 250 on a
    // 0–200 slider lands at 200.
    if (!ok || !std::isfinite(figure) || !slider()->isEnabled())
        return;
    // Through the slider's own signals, as a drag would.
    slider()->setSliderPosition(std::clamp(m_scale.position(figure), slider()->minimum(), slider()->maximum()));
}

QVariant ShownValueSliderInterface::maximumValue() const
{
    return m_scale.maximum;
}

QVariant ShownValueSliderInterface::minimumValue() const
{
    return m_scale.minimum;
}

QVariant ShownValueSliderInterface::minimumStepSize() const
{
    return m_scale.step;
}
