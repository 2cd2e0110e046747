/*
 * Key handling and screen reader updates for one trim handle. Its time is read from the overlay on
 * each call, and every move goes back through the overlay, so the handle keeps no time of its own.
 */
#include "views/detail/TrimHandle.h"

#include "views/detail/TrimHandleAccessible.h"
#include "views/logic/TrimHandleRules.h"

#include <QAccessible>
#include <QKeyEvent>

TrimHandle::TrimHandle(TrimOverlay& overlay, TrimOverlay::Handle which)
    : QWidget(&overlay)
    , m_overlay(overlay)
    , m_which(which)
{
    // install registers its factory only on the first call, so each handle may call it.
    TrimHandleAccessible::install();
    const bool start = which == TrimOverlay::Handle::start;
    setObjectName(start ? QStringLiteral("trimStartHandle") : QStringLiteral("trimEndHandle"));
    setAccessibleName(start ? QStringLiteral("Trim Start") : QStringLiteral("Trim End"));
    // Tab reaches the handle, but a click never focuses it, since it lets clicks through.
    setFocusPolicy(Qt::TabFocus);
    // The overlay paints the handle and takes its drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double TrimHandle::seconds() const
{
    return m_overlay.timeOf(m_which);
}

QString TrimHandle::timeText() const
{
    return TrimHandleRules::handleTime(seconds());
}

void TrimHandle::announceTime()
{
    // When no assistive technology is active, no event is built.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, seconds());
    QAccessible::updateAccessibility(&event);
}

void TrimHandle::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out, so arrow keys on the numeric keypad count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool shifted = modifiers == Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Any other modifier combination falls through to QWidget's handling.
        if (!plain && !shifted)
            break;
        // Shift+Left moves by −1.0 seconds and plain Right by +0.1; the overlay rounds and clamps
        // the result.
        m_overlay.moveBy(m_which, (event->key() == Qt::Key_Left ? -1 : 1) * (shifted ? 1.0 : 0.1));
        event->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!plain)
            break;
        // End asks for the highest limit and Home for the lowest; any modifier lets the key fall
        // through.
        m_overlay.moveToLimit(m_which, event->key() == Qt::Key_End);
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
