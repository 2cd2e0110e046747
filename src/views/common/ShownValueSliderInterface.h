#pragma once

#include "views/common/Accessibility.h"

#include <QAccessibleWidget>

class QAbstractSlider;

// A slider whose value is the figure shown beside it (140 for "140%") rather
// than its position in steps; setting the value moves the slider there.
class ShownValueSliderInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ShownValueSliderInterface(QAbstractSlider* slider, Accessibility::ShownScale scale);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QAbstractSlider* slider() const;

    Accessibility::ShownScale m_scale;
};
