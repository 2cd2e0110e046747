/*
 * Qt accessibility support for trim handles, presenting each as a slider whose value reads and
 * writes the handle's time through its overlay. install registers a factory the first time it is
 * called; the factory answers only for TrimHandle objects and returns null for all others, which
 * leaves them to Qt's other factories.
 */
#include "views/detail/TrimHandleAccessible.h"

#include "views/detail/TrimHandle.h"
#include "views/logic/TrimHandleRules.h"

namespace {

QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    if (auto* handle = qobject_cast<TrimHandle*>(object))
        return new TrimHandleAccessible(handle);
    return nullptr;
}

} // namespace

TrimHandleAccessible::TrimHandleAccessible(TrimHandle* handle)
    : QAccessibleWidget(handle, QAccessible::Slider)
{
}

void TrimHandleAccessible::install()
{
    // A static local is initialised once, even across threads, so the factory is installed a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    (void)installed;
}

TrimHandle* TrimHandleAccessible::handle() const
{
    // The static_cast holds because interfaceFor creates this class only for a TrimHandle.
    return static_cast<TrimHandle*>(widget());
}

QString TrimHandleAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return handle()->timeText();
    return QAccessibleWidget::text(kind);
}

void* TrimHandleAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant TrimHandleAccessible::currentValue() const
{
    return handle()->seconds();
}

void TrimHandleAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    // Values that do not convert to a number are ignored; numbers go through moveTo, which snaps
    // to a tenth and keeps the time within the span.
    const double seconds = value.toDouble(&ok);
    if (ok)
        handle()->overlay().moveTo(handle()->which(), seconds);
}

QVariant TrimHandleAccessible::maximumValue() const
{
    return handle()->overlay().spanOf(handle()->which()).highest;
}

QVariant TrimHandleAccessible::minimumValue() const
{
    return handle()->overlay().spanOf(handle()->which()).lowest;
}

QVariant TrimHandleAccessible::minimumStepSize() const
{
    // This matches the 0.1-second step of a plain arrow key.
    return 0.1;
}
