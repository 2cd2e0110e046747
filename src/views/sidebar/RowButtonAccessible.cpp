/*
 * Exposes one painted control of a list row to screen readers without caching anything: validity,
 * name, screen geometry, checked state and pressing are all asked of the RecordingList on each
 * call, using the row's current number and the part. The persistent index follows the row as rows
 * move or vanish, and the guarded list pointer turns every query into an empty answer once the
 * list is destroyed. The action interface shares the same object, handed out through
 * interface_cast.
 */
#include "views/sidebar/RowButtonAccessible.h"

#include <QWidget>

RowButtonAccessible::RowButtonAccessible(RecordingList* list, const QModelIndex& row, RecordingList::Part part)
    : m_list(list)
    , m_row(row)
    , m_part(part)
{
}

bool RowButtonAccessible::isValid() const
{
    // Valid only while the row still exists and the list reports this part among that row's
    // current controls, so a button the row stopped drawing answers as invalid.
    return m_list && m_row.isValid() && m_list->controls(m_row.row()).contains(m_part);
}

QWindow* RowButtonAccessible::window() const
{
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* RowButtonAccessible::parent() const
{
    if (!m_list || !m_row.isValid())
        return nullptr;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_list);
    // The parent is the row's own interface, taken from the list's interface by row number.
    return list ? list->child(m_row.row()) : nullptr;
}

QString RowButtonAccessible::text(QAccessible::Text kind) const
{
    if (kind != QAccessible::Name || !isValid())
        return {};
    return m_list->controlName(m_row.row(), m_part);
}

QRect RowButtonAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect part = m_list->partRect(m_row.row(), m_part);
    // partRect is in viewport coordinates; only the top-left corner is mapped to the screen, and
    // the size is kept.
    return {m_list->viewport()->mapToGlobal(part.topLeft()), part.size()};
}

QAccessible::Role RowButtonAccessible::role() const
{
    return isCheckBox() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State RowButtonAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    // Reported invisible when the list says the button's screen rect is out of sight.
    state.invisible = !m_list->inSight(rect());
    if (isCheckBox()) {
        state.checkable = true;
        state.checked = m_row.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    return state;
}

void* RowButtonAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList RowButtonAccessible::actionNames() const
{
    if (!isValid())
        return {};
    return {isCheckBox() ? toggleAction() : pressAction()};
}

void RowButtonAccessible::doAction(const QString& action)
{
    // A check box offers only the toggle action and a button only press, so any other name does
    // nothing.
    if (isValid() && actionNames().contains(action))
        m_list->pressControl(m_row.row(), m_part);
}
