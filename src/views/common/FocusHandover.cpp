#include "views/common/FocusHandover.h"

#include "views/common/KeyboardFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <utility>

FocusHandover::FocusHandover(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

FocusHandover* FocusHandover::of(const QWidget* widget)
{
    return widget ? widget->window()->findChild<FocusHandover*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusHandover::setFallback(FocusSuccessor::Candidates candidates)
{
    m_fallback = std::move(candidates);
}

void FocusHandover::moveTo(FocusSuccessor::Candidates to)
{
    m_pending = std::move(to);
    m_pendingIsFallback = true;
    m_pendingByKeyboard = m_holderByKeyboard;
    m_parked = m_window->focusWidget();
    settleSoon();
}

bool FocusHandover::leavePage(QWidget* page)
{
    QWidget* focus = m_window->focusWidget();
    if (!page || !focus || !page->isAncestorOf(focus))
        return true;
    const bool waiting = m_pending && focus == m_parked;
    const FocusSuccessor::Candidates rules = waiting ? m_pending : FocusSuccessor::of(focus);
    const bool byKeyboard = waiting ? m_pendingByKeyboard : focus == m_holder && m_holderByKeyboard;
    // The control's nearest successor outside the page may show in the same
    // change: it is waited for. The window's fallback serves a control
    // without any, on the first that can take the keyboard.
    const auto outside = [&](const QList<QWidget*>& candidates) {
        QList<QWidget*> kept;
        for (QWidget* candidate : candidates) {
            if (candidate && candidate->window() == m_window && !page->isAncestorOf(candidate))
                kept.append(candidate);
        }
        return kept;
    };
    QList<QWidget*> candidates = outside(rules ? rules() : QList<QWidget*>{});
    if (!candidates.isEmpty())
        candidates = {candidates.first()};
    else if (m_fallback)
        candidates = outside(m_fallback());
    for (QWidget* candidate : candidates) {
        if (canHold(candidate) && (candidate->focusPolicy() & Qt::TabFocus)) {
            m_pendingByKeyboard = byKeyboard;
            take(candidate);
            return true;
        }
    }
    return false;
}

bool FocusHandover::canHold(const QWidget* widget) const
{
    return widget && widget->window() == m_window && widget->isVisible() && widget->isEnabled();
}

bool FocusHandover::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!m_moving && widget->window() == m_window)
            focusIn(widget, static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (!m_moving && widget == m_holder)
            focusOut(static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::Show:
    case QEvent::EnabledChange:
        if (m_pending && widget->window() == m_window)
            settleSoon();
        break;
    case QEvent::WindowActivate:
        if (widget == m_window)
            activated();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (widget == m_parked && widget->hasFocus() && !canHold(widget))
            return keyForLostControl(widget, event);
        break;
    default:
        break;
    }
    return false;
}

bool FocusHandover::keyForLostControl(QWidget* widget, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (tab) {
        // The user moves on from where the keyboard waits.
        if (event->type() == QEvent::KeyPress) {
            m_pending = {};
            m_stepping = true;
            QMetaObject::invokeMethod(this, [this] { m_stepping = false; }, Qt::QueuedConnection);
        }
        return false;
    }
    // A hidden control would still act on its keys (Space would press it);
    // a greyed-out one ignores them by itself.
    return !widget->isVisible();
}

void FocusHandover::focusIn(QWidget* widget, Qt::FocusReason reason)
{
    // The user put the keyboard somewhere, or a field took it for typing:
    // a handover still waiting gives way.
    if (m_pending && widget != m_parked
        && (KeyboardFocus::cameByKeyboard(reason) || reason == Qt::MouseFocusReason
            || KeyboardFocus::isTextInput(widget)))
        m_pending = {};
    // Back from another window or a menu, the focus keeps how it came.
    if (!(KeyboardFocus::returns(reason) && widget == m_holder))
        m_holderByKeyboard = KeyboardFocus::cameByKeyboard(reason);
    m_holder = widget;
    m_holderHeld = true;
    m_holderCandidates = FocusSuccessor::of(widget);
}

void FocusHandover::focusOut(Qt::FocusReason reason)
{
    m_holderHeld = KeyboardFocus::returns(reason);
    if (reason != Qt::OtherFocusReason)
        return;
    // Taken from a control that is destroyed, or from a page of a stack as it
    // is swapped out, the keyboard is left nowhere or on the new page itself;
    // that shows once the change is over. A control destroyed keeps the rules
    // it had.
    QMetaObject::invokeMethod(
        this,
        [this, lost = m_holder, candidates = m_holderCandidates, byKeyboard = m_holderByKeyboard] {
            if (m_pending || !m_window->isVisible() || (lost && canHold(lost)))
                return;
            QWidget* now = m_window->focusWidget();
            if (now && (now->focusPolicy() & Qt::TabFocus))
                return;
            handOver(nullptr, lost ? FocusSuccessor::of(lost) : candidates, byKeyboard);
        },
        Qt::QueuedConnection);
}

bool FocusHandover::coverLoss()
{
    // Tab where the keyboard waits: the window's own step, from there.
    if (std::exchange(m_stepping, false))
        return false;
    QWidget* focus = m_window->focusWidget();
    if (!focus || canHold(focus))
        return false;
    // The keyboard stays where it is until its successor takes it.
    if (!(m_pending && focus == m_parked))
        handOver(focus, FocusSuccessor::of(focus), focus == m_holder && m_holderByKeyboard);
    return true;
}

void FocusHandover::activated()
{
    // What went while another window was in front is handed over now, before
    // the window gives the keyboard back to the control that had it.
    if (!m_pending) {
        QWidget* focus = m_window->focusWidget();
        if (focus && !canHold(focus))
            handOver(focus, FocusSuccessor::of(focus), focus == m_holder && m_holderByKeyboard);
        else if (focus && focus != m_holder && m_holderHeld && !(focus->focusPolicy() & Qt::TabFocus))
            // A page swapped in took it from its control meanwhile: back to
            // that control, or to what takes its place.
            handOver(nullptr, holderOrSuccessors(), m_holderByKeyboard);
        else if (!focus && !m_holder && m_holderHeld)
            handOver(nullptr, m_holderCandidates, m_holderByKeyboard);
    }
    if (!m_pending)
        return;
    // The window gives the keyboard back only to a control still shown (a
    // greyed-out one takes it once it can); any other would make it fall to
    // the window's first control. Then it goes now to whatever can take it.
    QWidget* focus = m_window->focusWidget();
    settle(focus && focus->isVisible());
}

FocusSuccessor::Candidates FocusHandover::holderOrSuccessors() const
{
    QPointer<QWidget> holder = m_holder;
    FocusSuccessor::Candidates rules = holder ? FocusSuccessor::of(holder) : m_holderCandidates;
    return [holder, rules] {
        QList<QWidget*> all{holder.data()};
        if (rules)
            all += rules();
        return all;
    };
}

void FocusHandover::handOver(QWidget* gone, FocusSuccessor::Candidates candidates, bool byKeyboard)
{
    m_pendingIsFallback = !candidates;
    m_pending = candidates ? std::move(candidates) : m_fallback;
    m_pendingByKeyboard = byKeyboard;
    // Nothing gains the focus until the successor does.
    m_parked = gone ? gone : m_window->focusWidget();
    // Asked once the change that took the control away is complete: the
    // control taking its place is shown in the same step.
    settleSoon();
}

void FocusHandover::settleSoon()
{
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection);
}

void FocusHandover::settle(bool wait)
{
    m_settleQueued = false;
    // With another window in front, the keyboard moves when this one is back.
    if (!m_pending || !m_window->isActiveWindow())
        return;
    for (QWidget* candidate : m_pending()) {
        if (!candidate || candidate->window() != m_window)
            continue;
        if (canHold(candidate) && (candidate->focusPolicy() & Qt::TabFocus)) {
            take(candidate);
            return;
        }
        // Shown but greyed out for a moment: waited for.
        if (wait && candidate->isVisible())
            return;
    }
    if (!m_pendingIsFallback && m_fallback) {
        m_pending = m_fallback;
        m_pendingIsFallback = true;
        settle(wait);
        return;
    }
    // Nothing can take it: it stays where it is, unless that went.
    m_pending = {};
    QWidget* focus = m_window->focusWidget();
    if (focus && !canHold(focus))
        restNear(focus);
    m_parked = nullptr;
}

void FocusHandover::take(QWidget* candidate)
{
    const auto reason = m_pendingByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason;
    m_pending = {};
    m_parked = nullptr;
    candidate->setFocus(reason);
}

void FocusHandover::restNear(QWidget* from)
{
    QWidget* rest = from->parentWidget();
    while (rest && rest != m_window && (!canHold(rest) || rest->focusProxy()))
        rest = rest->parentWidget();
    if (!rest || rest->window() != m_window)
        rest = m_window;
    m_moving = true;
    rest->setFocus(Qt::OtherFocusReason);
    m_moving = false;
}
