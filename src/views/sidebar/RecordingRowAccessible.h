#pragma once

#include "views/sidebar/RecordingList.h"

#include <QAccessible>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

// One row of the library list for screen readers: named by its recording
// (title, date, length, statuses), selected and focused as the list shows
// it, with its open rename field and the buttons it shows now as its
// children. Pressing it does what a click does.
class RecordingRowAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface {
public:
    RecordingRowAccessible(RecordingList* list, const QModelIndex& index);
    ~RecordingRowAccessible() override;

    // Where the row stands now; -1 once it is gone.
    int row() const;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* control(RecordingList::Part part) const;
    // The row's rename field while it is open.
    QWidget* editor() const;

    QPointer<RecordingList> m_list;
    QPersistentModelIndex m_index;
    // The buttons, made when first asked for and kept while the row lives.
    mutable QHash<int, QAccessible::Id> m_controls;
};
