/*
 * Queues a zero-delay timer on the application. When it fires, the caller's window, if it still
 * exists and no other window is active, moves its keyboard focus onto `rest` when `rest` can take
 * it, or else clears the focus.
 */
#include "views/common/FocusRelease.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace FocusRelease {

void schedule(QWidget* caller, QWidget* rest)
{
    // Guarded pointers, so a window or `rest` destroyed before the timer fires is skipped.
    QPointer<QWidget> own = caller ? caller->window() : nullptr;
    QPointer<QWidget> restOn = rest;
    QTimer::singleShot(0, qApp, [own, restOn] {
        if (!own)
            return;
        if (QWidget* active = QApplication::activeWindow(); active && active != own)
            return;
        if (restOn && restOn->window() == own && restOn->isVisible() && restOn->isEnabled()) {
            if (!restOn->hasFocus())
                restOn->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (QWidget* focused = own->focusWidget())
            focused->clearFocus();
    });
}

} // namespace FocusRelease
