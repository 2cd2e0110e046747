#pragma once

#include <QAccessibleWidget>

class TrimHandle;

// What a screen reader is told of a trim handle: a slider named after its
// end of the range, whose value is its time in seconds ("0:05.3" as text),
// between the limits the other handle leaves it.
class TrimHandleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TrimHandleAccessible(TrimHandle* handle);

    // Makes Qt build this interface for every trim handle; once is enough.
    static void install();

    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    TrimHandle* handle() const;
};
