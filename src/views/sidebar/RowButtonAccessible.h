#pragma once

#include "views/sidebar/RecordingList.h"

#include <QAccessible>
#include <QPersistentModelIndex>
#include <QPointer>

// A button painted on a row of the library list (rename, export, stop, the
// merge check box) for screen readers: named by its tooltip, pressed as a
// click presses it. It is there only while the row shows it.
class RowButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowButtonAccessible(RecordingList* list, const QModelIndex& row, RecordingList::Part part);

    RecordingList::Part part() const { return m_part; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool isCheckBox() const { return m_part == RecordingList::Part::mergeCheckBox; }

    QPointer<RecordingList> m_list;
    QPersistentModelIndex m_row;
    RecordingList::Part m_part;
};
