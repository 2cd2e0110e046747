#pragma once

#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

#include <ostream>

// Walks a window with the keyboard as a user without a mouse would.
namespace KeyboardWalk {

// The controls of `window` that Tab should reach: shown, enabled, taking
// the focus from Tab.
inline QList<QWidget*> tabStops(QWidget* window)
{
    QList<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy())
            stops.append(widget);
    }
    return stops;
}

// Presses Tab until the focus comes back to where the walk began; the
// controls in the order visited. Stops after `limit` presses.
inline QList<QWidget*> tabChain(QWidget* window, int limit = 200)
{
    QList<QWidget*> visited;
    for (int press = 0; press < limit; ++press) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || visited.contains(now))
            break;
        visited.append(now);
    }
    return visited;
}

inline QString describe(const QWidget* widget)
{
    QString path;
    for (const QObject* at = widget; at; at = at->parent())
        path.prepend(QLatin1Char('/') + QString::fromLatin1(at->metaObject()->className()) + QLatin1Char('#') + at->objectName());
    return path;
}

inline QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// What a screen reader announces for a control: its role, name and value.
struct Announced {
    QString control; // the widget's object name
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;

    friend bool operator==(const Announced&, const Announced&) = default;
};

inline Announced announced(QWidget* widget)
{
    Announced said;
    said.control = widget->objectName();
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget)) {
        said.role = face->role();
        said.name = face->text(QAccessible::Name);
        said.value = face->text(QAccessible::Value);
    }
    return said;
}

inline std::ostream& operator<<(std::ostream& out, const Announced& said)
{
    return out << "{" << said.control.toStdString() << ", role 0x" << std::hex << int(said.role) << std::dec << ", \""
               << said.name.toStdString() << "\", \"" << said.value.toStdString() << "\"}";
}

} // namespace KeyboardWalk
