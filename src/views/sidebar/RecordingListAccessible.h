#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>

#include <memory>

class RecordingList;
class RecordingRowAccessible;

// The library list for screen readers: a list of rows, each named by its
// recording, whose painted buttons are children of the row. Qt's own
// interface for item views stops at the rows. The selection is the view
// model's: it is read here, never changed.
class RecordingListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit RecordingListAccessible(RecordingList* list);
    ~RecordingListAccessible() override;

    RecordingList* list() const;

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The rows as one column.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    // Rows are kept by the row they stand at; rows that moved are filed
    // again and rows that went away are dropped.
    RecordingRowAccessible* cached(int row) const;
    void refile() const;

    mutable QHash<int, QAccessible::Id> m_rows;
    // Holds the connections to the model; they end with the interface.
    std::unique_ptr<QObject> m_watch;
};
