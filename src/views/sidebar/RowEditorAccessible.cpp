/*
 * Places the open rename editor in the accessibility tree under the list row it covers, found as
 * the row at the editor's centre, instead of under the viewport widget. Its children are re-sorted
 * left to right by on-screen x. child and indexOfChild both rebuild that sorted list on each call,
 * so the two always agree on numbering.
 */
#include "views/sidebar/RowEditorAccessible.h"

#include "views/sidebar/RecordingList.h"

#include <algorithm>

RowEditorAccessible::RowEditorAccessible(QWidget* editor)
    : QAccessibleWidget(editor, QAccessible::Grouping)
{
}

QAccessibleInterface* RowEditorAccessible::parent() const
{
    // The editor sits in the list's viewport, over the row it renames.
    QWidget* viewport = widget()->parentWidget();
    // Outside a RecordingList's viewport, or when no row lies under the editor's centre, the
    // widget's ordinary parent is used.
    auto* list = viewport ? qobject_cast<RecordingList*>(viewport->parentWidget()) : nullptr;
    if (!list)
        return QAccessibleWidget::parent();
    const QModelIndex row = list->indexAt(widget()->geometry().center());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    return row.isValid() && face ? face->child(row.row()) : QAccessibleWidget::parent();
}

QList<QAccessibleInterface*> RowEditorAccessible::inReadingOrder() const
{
    QList<QAccessibleInterface*> children;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        if (QAccessibleInterface* face = QAccessibleWidget::child(i))
            children.append(face);
    }
    // Stable sort: children at the same x keep the widget's own order.
    std::stable_sort(children.begin(), children.end(),
                     [](QAccessibleInterface* a, QAccessibleInterface* b) { return a->rect().x() < b->rect().x(); });
    return children;
}

QAccessibleInterface* RowEditorAccessible::child(int index) const
{
    const QList<QAccessibleInterface*> children = inReadingOrder();
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

int RowEditorAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return int(inReadingOrder().indexOf(const_cast<QAccessibleInterface*>(child)));
}
