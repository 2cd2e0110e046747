#pragma once

#include <QAccessible>

#include <functional>

class QAbstractButton;
class QAbstractSlider;
class QAccessibleInterface;
class QComboBox;
class QToolButton;
class QWidget;

// What screen readers are told about our own controls, beyond what Qt
// derives from a widget's class.
namespace Accessibility {

// The widget's accessible name follows the tooltip of `source` (the widget
// itself by default): icon buttons say in their tooltip what they do.
void nameFromToolTip(QWidget* widget, QWidget* source = nullptr);

// The button is read as a page tab (selected while checked) and its
// container as the list of tabs, instead of as push buttons or check boxes.
// The text is read as written: it carries no mnemonic.
void markTab(QAbstractButton* button);
void markTabList(QWidget* container);

// The widget is read in the given role (a window as a frame, a title as a
// heading, a painted badge as text) with its accessible name, or its
// window title where it is a window.
void setRole(QWidget* widget, QAccessible::Role role);

// The widget is read through the interface `make` builds for it, made anew
// whenever a screen reader asks after an earlier one was dropped.
void useInterface(QWidget* widget, std::function<QAccessibleInterface*(QWidget*)> make);

// A pop-up list named by its label, its current entry as its value. (Qt on
// Linux names a combo box by its current text whatever name it was given.)
void markComboBox(QComboBox* combo, const QString& label);

// A button that opens a menu: pressing it through a screen reader opens the
// menu, as a click does. With `asPicker` it is read as a pop-up list whose
// value is the text the button shows, or `valueText(widget)` once set.
void markMenuButton(QToolButton* button, bool asPicker = false);
void setValueText(QWidget* widget, const QString& text);
QString valueText(const QWidget* widget);

// A slider whose value is read as the figure it shows (140 for "140%")
// rather than its position in steps. `shown` gives the figure of a
// position and `position` the position of a figure.
struct ShownScale {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    std::function<double(int)> shown;
    std::function<int(double)> position;
    std::function<QString(int)> text; // "140%"
};
void showValueAs(QAbstractSlider* slider, ShownScale scale);

} // namespace Accessibility
