/*
 * Clears the keyboard focus from a text field in the active window, or in the main window when
 * none is active.
 */
#include "app/WindowFocus.h"

#include "views/common/KeyboardFocus.h"

#include <QApplication>

void WindowFocus::releaseFocus()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        window = m_mainWindow;
    if (!window)
        return;
    QWidget* focused = window->focusWidget();
    if (KeyboardFocus::isTextInput(focused))
        focused->clearFocus();
}
