/*
 * Stands for one row of the list before screen readers, as a list item, a table cell and a
 * pressable action. It follows the row through a persistent index, so row() tracks moves and turns
 * -1 once the row is removed or the list is destroyed. Its children are the rename field, while
 * open and visible, at index 0, then the controls the list reports for the row, in that order.
 * Each control is a RowButtonAccessible made on first request and filed by part. Name, state and
 * geometry are read afresh from the model and the list on every call.
 */
#include "views/sidebar/RecordingRowAccessible.h"

#include "views/logic/RecordingListModel.h"
#include "views/sidebar/RowButtonAccessible.h"

#include <QItemSelectionModel>
#include <QWidget>

RecordingRowAccessible::RecordingRowAccessible(RecordingList* list, const QModelIndex& index)
    : m_list(list)
    , m_index(index)
{
}

// Only the button interfaces are deleted here; the rename field's interface is Qt's own for that
// widget.
RecordingRowAccessible::~RecordingRowAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_controls))
        QAccessible::deleteAccessibleInterface(id);
}

int RecordingRowAccessible::row() const
{
    return isValid() ? m_index.row() : -1;
}

// m_list is a QPointer, so it reads null once the list is destroyed.
bool RecordingRowAccessible::isValid() const
{
    return m_list && m_index.isValid();
}

QWindow* RecordingRowAccessible::window() const
{
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* RecordingRowAccessible::parent() const
{
    return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
}

QAccessibleInterface* RecordingRowAccessible::table() const
{
    return parent();
}

// An editor widget that is set but hidden is not offered.
QWidget* RecordingRowAccessible::editor() const
{
    QWidget* open = isValid() ? m_list->indexWidget(m_index) : nullptr;
    return open && open->isVisible() ? open : nullptr;
}

int RecordingRowAccessible::childCount() const
{
    if (!isValid())
        return 0;
    return (editor() ? 1 : 0) + int(m_list->controls(row()).size());
}

// A filed id that Qt no longer resolves falls through and is replaced by a new interface under the
// same part.
QAccessibleInterface* RecordingRowAccessible::control(RecordingList::Part part) const
{
    const int key = int(part);
    if (const auto found = m_controls.constFind(key); found != m_controls.constEnd()) {
        if (QAccessibleInterface* face = QAccessible::accessibleInterface(*found))
            return face;
    }
    auto* face = new RowButtonAccessible(m_list, m_index, part);
    m_controls.insert(key, QAccessible::registerAccessibleInterface(face));
    return face;
}

// Example: with the field open and two controls shown, index 0 is the field, 1 and 2 are the
// controls, and 3 gives nullptr.
QAccessibleInterface* RecordingRowAccessible::child(int index) const
{
    if (!isValid())
        return nullptr;
    // The open rename field comes first, where it stands in the row.
    if (QWidget* open = editor()) {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(open);
        --index;
    }
    const QList<RecordingList::Part> shown = m_list->controls(row());
    return index >= 0 && index < shown.size() ? control(shown[index]) : nullptr;
}

// The pointer comparison turns away a button of the same part made for another row; a part the row
// no longer shows gives -1.
int RecordingRowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || !isValid())
        return -1;
    QWidget* open = editor();
    if (open && child->object() == open)
        return 0;
    const auto* button = dynamic_cast<const RowButtonAccessible*>(child);
    if (!button)
        return -1;
    const auto found = m_controls.constFind(int(button->part()));
    if (found == m_controls.constEnd() || QAccessible::accessibleInterface(*found) != child)
        return -1;
    const qsizetype at = m_list->controls(row()).indexOf(button->part());
    return at < 0 ? -1 : int(at) + (open ? 1 : 0);
}

// The editor is a child of the viewport, so its geometry and the part rects share the point's
// viewport coordinates. A point on the row but on no control gives nullptr, not the row.
QAccessibleInterface* RecordingRowAccessible::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    const QPoint point = m_list->viewport()->mapFromGlobal(QPoint(x, y));
    if (QWidget* open = editor(); open && open->geometry().contains(point))
        return QAccessible::queryAccessibleInterface(open);
    for (const RecordingList::Part part : m_list->controls(row())) {
        if (m_list->partRect(row(), part).contains(point))
            return control(part);
    }
    return nullptr;
}

QString RecordingRowAccessible::text(QAccessible::Text kind) const
{
    if (!isValid())
        return {};
    switch (kind) {
    case QAccessible::Name: {
        // An empty accessible text falls back to the displayed text.
        const QString name = m_index.data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
    }
    case QAccessible::Description:
        return m_index.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect RecordingRowAccessible::rect() const
{
    if (!isValid())
        return {};
    // visualRect is in viewport coordinates; only the corner needs mapping, since the size is the
    // same on screen.
    const QRect cell = m_list->visualRect(m_index);
    if (cell.isNull())
        return {};
    return {m_list->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
}

QAccessible::State RecordingRowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    // A row scrolled out of the list's sight is reported invisible.
    state.invisible = !m_list->inSight(rect());
    state.selected = isSelected();
    // Focused only while the keyboard is on the list: a row the list still
    // calls current is not where the keys go once the focus has left.
    state.focused = m_list->hasFocus() && m_list->currentIndex() == QModelIndex(m_index);
    const Qt::ItemFlags flags = m_index.flags();
    const QVariant check = m_index.data(Qt::CheckStateRole);
    // Checkable needs both the flag and a check value; checked reads the value alone.
    state.checkable = (flags & Qt::ItemIsUserCheckable) && check.isValid();
    state.checked = check.isValid() && check.toInt() == Qt::Checked;
    state.selectable = flags & Qt::ItemIsSelectable;
    state.focusable = flags & Qt::ItemIsSelectable;
    return state;
}

bool RecordingRowAccessible::isSelected() const
{
    return isValid() && m_list->selectionModel() && m_list->selectionModel()->isSelected(m_index);
}

void* RecordingRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    // With no base class to fall back on, other interface types are refused.
    return nullptr;
}

QStringList RecordingRowAccessible::actionNames() const
{
    return isValid() ? QStringList{pressAction()} : QStringList{};
}

// Other action names are ignored; pressRow acts once this call has returned.
void RecordingRowAccessible::doAction(const QString& action)
{
    if (action == pressAction() && isValid())
        m_list->pressRow(row());
}
