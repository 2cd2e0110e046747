#pragma once

#include <QAccessibleWidget>

// A row's open rename field with its Save and Cancel buttons, for screen
// readers: a group inside the row it renames, not inside the list's
// scrolling area where the widget lives.
class RowEditorAccessible : public QAccessibleWidget {
public:
    explicit RowEditorAccessible(QWidget* editor);

    QAccessibleInterface* parent() const override;
    // Read from the leading edge: the field, then Save and Cancel.
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<QAccessibleInterface*> inReadingOrder() const;
};
