#include "views/common/FocusRelease.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace FocusRelease {

void schedule(QWidget* fallbackWindow, QWidget* rest)
{
    QPointer<QWidget> fallback = fallbackWindow ? fallbackWindow->window() : nullptr;
    QPointer<QWidget> restOn = rest;
    QTimer::singleShot(0, qApp, [fallback, restOn] {
        QWidget* window = QApplication::activeWindow();
        if (!window)
            window = fallback;
        if (!window)
            return;
        if (restOn && restOn->window() == window && restOn->isVisible() && restOn->isEnabled()) {
            if (!restOn->hasFocus())
                restOn->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (QWidget* focused = window->focusWidget())
            focused->clearFocus();
    });
}

} // namespace FocusRelease
