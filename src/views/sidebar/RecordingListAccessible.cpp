/*
 * Presents the recording list to screen readers as a one-column table whose cells are row
 * interfaces, made on demand and registered with Qt's accessibility cache. Their ids are filed in
 * m_rows by the row each stood at when filed. refile re-keys them by where each row stands now,
 * after any insertion, removal, move, reset or layout change of the model, and on table
 * model-change events. child looks in the file, refiles once on a miss and only then makes a new
 * row. The selection is read from the list's selection model, and every select call refuses.
 */
#include "views/sidebar/RecordingListAccessible.h"

#include "views/logic/RecordingListModel.h"
#include "views/sidebar/RecordingList.h"
#include "views/sidebar/RecordingRowAccessible.h"

#include <QItemSelectionModel>

// The connections take m_watch as their context, so they are cut when the interface is destroyed;
// the interface itself is no QObject.
RecordingListAccessible::RecordingListAccessible(RecordingList* list)
    : QAccessibleWidget(list, QAccessible::List)
    , m_watch(std::make_unique<QObject>())
{
    // Rows are filed again as soon as the rows move, so a row asked for
    // after an insertion is never made twice.
    QAbstractItemModel* model = list->listModel();
    // These two signals share one signature, so they can be looped over as member pointers;
    // rowsMoved has a longer one and is connected apart.
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, changed, m_watch.get(), [this] { refile(); });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, m_watch.get(), [this] { refile(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, m_watch.get(), [this] { refile(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, m_watch.get(), [this] { refile(); });
}

// Each row interface the list registered goes with it.
RecordingListAccessible::~RecordingListAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

RecordingList* RecordingListAccessible::list() const
{
    return static_cast<RecordingList*>(widget());
}

QString RecordingListAccessible::text(QAccessible::Text kind) const
{
    // The list has no value of its own; its rows say what they hold.
    if (kind == QAccessible::Value)
        return {};
    return QAccessibleWidget::text(kind);
}

int RecordingListAccessible::childCount() const
{
    return list()->listModel()->rowCount();
}

// A row whose persistent index has moved or gone reports another row or -1, so a stale entry gives
// nullptr instead of the wrong row.
RecordingRowAccessible* RecordingListAccessible::cached(int row) const
{
    const auto found = m_rows.constFind(row);
    if (found == m_rows.constEnd())
        return nullptr;
    auto* face = dynamic_cast<RecordingRowAccessible*>(QAccessible::accessibleInterface(*found));
    return face && face->row() == row ? face : nullptr;
}

// Keys each filed interface by its current row. Ids Qt no longer resolves are dropped. Interfaces
// whose row is gone, or whose row one met earlier in the pass already took, are deleted. Example:
// {0: A, 1: B}, then a row is inserted at 0. A now says 1 and B says 2, so the file becomes {1: A,
// 2: B}, and row 0 gets a new interface when asked for.
void RecordingListAccessible::refile() const
{
    QHash<int, QAccessible::Id> kept;
    for (auto at = m_rows.cbegin(); at != m_rows.cend(); ++at) {
        auto* face = dynamic_cast<RecordingRowAccessible*>(QAccessible::accessibleInterface(at.value()));
        if (!face)
            continue;
        const int row = face->row();
        if (row < 0 || kept.contains(row)) {
            QAccessible::deleteAccessibleInterface(at.value());
            continue;
        }
        kept.insert(row, at.value());
    }
    m_rows = kept;
}

// Refiling before making a row keeps a row's existing interface, still filed under an old
// position, from being doubled by a new one.
QAccessibleInterface* RecordingListAccessible::child(int index) const
{
    RecordingListModel* model = list()->listModel();
    if (index < 0 || index >= model->rowCount())
        return nullptr;
    if (RecordingRowAccessible* face = cached(index))
        return face;
    refile();
    if (RecordingRowAccessible* face = cached(index))
        return face;
    auto* face = new RecordingRowAccessible(list(), model->index(index));
    // Qt's cache holds the interface; the id is kept so the destructor or refile can delete it.
    m_rows.insert(index, QAccessible::registerAccessibleInterface(face));
    return face;
}

// Only the interface filed at its row counts; a duplicate or another list's row gives -1.
int RecordingListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* row = dynamic_cast<const RecordingRowAccessible*>(child);
    if (!row || row->row() < 0)
        return -1;
    const auto found = m_rows.constFind(row->row());
    const bool ours = found != m_rows.constEnd() && QAccessible::accessibleInterface(*found) == child;
    return ours ? row->row() : -1;
}

// x and y are screen coordinates; indexAt takes viewport ones.
QAccessibleInterface* RecordingListAccessible::childAt(int x, int y) const
{
    const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

// A row has the focus only while the list holds the keyboard, as the row's own focused state also
// says.
QAccessibleInterface* RecordingListAccessible::focusChild() const
{
    const QModelIndex current = list()->currentIndex();
    if (list()->hasFocus() && current.isValid())
        return child(current.row());
    return QAccessibleWidget::focusChild();
}

void* RecordingListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* RecordingListAccessible::cellAt(int row, int column) const
{
    return column == 0 ? child(row) : nullptr;
}

int RecordingListAccessible::selectedCellCount() const
{
    return selectedRowCount();
}

QList<QAccessibleInterface*> RecordingListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
        if (QAccessibleInterface* face = child(row))
            cells.append(face);
    }
    return cells;
}

int RecordingListAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

int RecordingListAccessible::rowCount() const
{
    return childCount();
}

QList<int> RecordingListAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = list()->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows.append(index.row());
    }
    return rows;
}

bool RecordingListAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = list()->selectionModel();
    // The list is flat, so rows are looked up under the root index.
    return selection && selection->isRowSelected(row, QModelIndex());
}

void RecordingListAccessible::modelChange(QAccessibleTableModelChangeEvent*)
{
    refile();
}
