#pragma once

#include <Qt>

class QWidget;

// How the keyboard focus came to a control, and where it is typed into.
namespace KeyboardFocus {

// Tab, Shift+Tab or a shortcut put it there: the control is ringed and takes Space.
bool cameByKeyboard(Qt::FocusReason reason);

// The focus left for another window or a menu and comes back where it was.
bool returns(Qt::FocusReason reason);

// A line edit of any kind, or a text view the user can type in.
bool isTextInput(const QWidget* widget);

} // namespace KeyboardFocus
