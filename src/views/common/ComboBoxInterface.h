#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A combo box as screen readers should hear it: named by its label, its
// current entry as its value, opened by the press and show-menu actions. Its
// one child is the list it pops up.
class ComboBoxInterface : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(QComboBox* combo);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QComboBox* combo() const;
};
