#include "views/common/MenuButtonInterface.h"

#include "views/common/Accessibility.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

MenuButtonInterface::MenuButtonInterface(QToolButton* button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{
}

QToolButton* MenuButtonInterface::button() const
{
    return static_cast<QToolButton*>(widget());
}

QString MenuButtonInterface::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? button()->text() : name;
    }
    if (kind == QAccessible::Value && role() == QAccessible::ComboBox) {
        const QString value = Accessibility::valueText(widget());
        return value.isEmpty() ? button()->text() : value;
    }
    if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
        // Over AT-SPI a picker without a pop-up list has no place for a text
        // value: it says its choice in its description as well.
        if (role() == QAccessible::ComboBox)
            return text(QAccessible::Value);
        return widget()->toolTip();
    }
    return QAccessibleWidget::text(kind);
}

QAccessible::State MenuButtonInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    state.pressed = button()->isDown();
    return state;
}

QStringList MenuButtonInterface::actionNames() const
{
    if (!widget()->isEnabled())
        return {};
    return {pressAction(), showMenuAction()};
}

void MenuButtonInterface::doAction(const QString& action)
{
    if ((action != pressAction() && action != showMenuAction()) || !widget()->isEnabled())
        return QAccessibleWidget::doAction(action);
    // The menu runs its own loop: open it after the screen reader's call returns.
    QPointer<QToolButton> target = button();
    QMetaObject::invokeMethod(
        target,
        [target] {
            if (target && target->isEnabled() && target->menu())
                target->showMenu();
        },
        Qt::QueuedConnection);
}
