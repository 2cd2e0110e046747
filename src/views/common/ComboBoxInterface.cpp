/*
 * A screen-reader interface for a QComboBox. It reports the combo's value from what it shows and
 * its expanded state from whether its pop-up list is visible. It exposes that list as its single
 * child, and both its press and show-menu actions open the list.
 */
#include "views/common/ComboBoxInterface.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

ComboBoxInterface::ComboBoxInterface(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

QComboBox* ComboBoxInterface::combo() const
{
    return static_cast<QComboBox*>(widget());
}

QString ComboBoxInterface::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State ComboBoxInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // The combo is reported as expanded only while its list view is on screen, and as collapsed at
    // every other time.
    state.expanded = combo()->view() && combo()->view()->isVisible();
    state.collapsed = !state.expanded;
    state.editable = combo()->isEditable();
    return state;
}

int ComboBoxInterface::childCount() const
{
    return combo()->view() ? 1 : 0;
}

QAccessibleInterface* ComboBoxInterface::child(int index) const
{
    // Only index 0 names a child, and only while the combo has a list view; any other index gives
    // null, just as indexOfChild gives -1 for anything else.
    return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
}

int ComboBoxInterface::indexOfChild(const QAccessibleInterface* child) const
{
    return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
}

QStringList ComboBoxInterface::actionNames() const
{
    return {pressAction(), showMenuAction()};
}

void ComboBoxInterface::doAction(const QString& action)
{
    // Unknown actions, and any action on a greyed-out combo, fall through to the base class.
    if ((action != pressAction() && action != showMenuAction()) || !combo()->isEnabled())
        return QAccessibleWidget::doAction(action);
    // Later, so that the screen reader's call returns before the list opens.
    QPointer<QComboBox> target = combo();
    QMetaObject::invokeMethod(
        target,
        [target] {
            // The combo may be destroyed before the queued call runs, so the QPointer turns that
            // call into nothing.
            if (target)
                target->showPopup();
        },
        Qt::QueuedConnection);
}
