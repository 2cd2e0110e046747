#pragma once

#include <QAccessibleWidget>

class BadgeView;

// A status badge for screen readers: a badge that acts is a button whose
// press does what a click does; one that only reports is text. Either is
// named by its words and, where the tooltip says more (why a download
// failed), by that reason too.
class BadgeInterface : public QAccessibleWidget {
public:
    explicit BadgeInterface(BadgeView* badge);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    // The name a badge with these words and this tooltip is read by.
    static QString nameFor(const QString& text, const QString& toolTip);

private:
    BadgeView* badge() const;
};
