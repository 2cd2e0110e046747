#pragma once

#include <QAccessibleWidget>

class QToolButton;

// A button whose click opens a menu. Qt's own interface offers no action that
// opens the menu of such a button; here press and show-menu both open it. As
// a picker (role combo box) its value is the choice it shows.
class MenuButtonInterface : public QAccessibleWidget {
public:
    MenuButtonInterface(QToolButton* button, QAccessible::Role role);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QToolButton* button() const;
};
