/*
 * Sizes and places a window within its screen's available area through WindowFit. It fits once
 * when built, and again after the first show until the window manager reports a nonempty frame.
 * After that it stops following moves and resizes.
 */
#include "app/WindowScreenFit.h"

#include "views/logic/WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

WindowScreenFit::WindowScreenFit(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_preferred(window->size())
    , m_minimum(window->minimumSize())
{
    window->installEventFilter(this);
    // Shown or hidden at the start, the window is the size it can show.
    fit();
}

bool WindowScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        m_fitting = true;
        fit();
    } else if (m_fitting && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        fit();
    }
    return false;
}

void WindowScreenFit::fit()
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    // The frame is the framed size minus the client size. It is zero until the window manager
    // frames the window.
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    // m_fittedFrame starts at (-1, -1), so the first call always fits. An unchanged frame returns
    // early, so the resize and move below cannot make the filter refit again.
    if (frame == m_fittedFrame)
        return;
    m_fittedFrame = frame;
    // Once framed, the next moves are the user's own.
    if (m_shown && !frame.isEmpty())
        m_fitting = false;
    WindowFit::Input input;
    input.preferred = m_preferred;
    input.minimum = m_minimum;
    input.available = screen->availableGeometry();
    input.frame = frame;
    input.framePosition = m_window->frameGeometry().topLeft();
    const WindowFit::Fit fit = WindowFit::fit(input);
    m_window->setMinimumSize(fit.minimum);
    if (fit.size != m_window->size())
        m_window->resize(fit.size);
    if (fit.framePosition != m_window->frameGeometry().topLeft())
        m_window->move(fit.framePosition);
}
