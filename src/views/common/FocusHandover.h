#pragma once

#include "views/common/FocusSuccessor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps the keyboard of a window from falling to the window's first control
// when the control that holds it goes away: hidden, greyed out or destroyed.
// It goes to the first of the control's successors (FocusSuccessor) that can
// take it, else to the window's fallback, in one step: the control it lands
// on is the only one that gains the focus, so a screen reader announces that
// one alone. A successor that is shown but greyed out for a moment (Stop while
// a recording starts) is waited for: meanwhile the keyboard stays with the
// control that went, where no key but Tab does anything, and moves on once
// the successor can take it, unless the user has moved it meanwhile. The
// control it lands on takes it as the lost one had it: from the keyboard
// (ringed, Space presses it) or not.
class FocusHandover : public QObject {
    Q_OBJECT
public:
    explicit FocusHandover(QWidget* window);

    // The handover of `widget`'s window, or null.
    static FocusHandover* of(const QWidget* widget);

    // Where the keyboard goes from a control without successors of its own,
    // or when none of them can take it.
    void setFallback(FocusSuccessor::Candidates candidates);

    // For the window's own step to the next control, which it takes when the
    // control holding the keyboard is greyed out: true when that control can
    // no longer hold the keyboard and it was handed over instead.
    bool coverLoss();

    // Moves the keyboard to `to` as the control holding it has it, once the
    // change under way is complete: a mode opened from a control starts on
    // its own first control.
    void moveTo(FocusSuccessor::Candidates to);

    // `page` is about to be swapped out of its stack. A stack moves the
    // keyboard onto its new page by itself, a step a screen reader hears, so
    // a keyboard inside `page` goes to its successor first, in one step.
    // False while it is inside `page` and no successor outside can take it yet.
    bool leavePage(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusIn(QWidget* widget, Qt::FocusReason reason);
    void focusOut(Qt::FocusReason reason);
    void activated();
    // A key for the control that went while it still holds the keyboard.
    bool keyForLostControl(QWidget* widget, QEvent* event);
    // `gone` went away holding the keyboard, or its parent did; null when
    // it was destroyed or only its loss is known.
    void handOver(QWidget* gone, FocusSuccessor::Candidates candidates, bool byKeyboard);
    // The control that held the keyboard, then those that take its place.
    FocusSuccessor::Candidates holderOrSuccessors() const;
    void settleSoon();
    // With `wait`, a candidate shown but greyed out is waited for; without,
    // the keyboard goes to the first that can take it now.
    void settle(bool wait = true);
    void take(QWidget* candidate);
    // The last resort: the nearest part of the window still shown.
    void restNear(QWidget* from);
    bool canHold(const QWidget* widget) const;

    QWidget* m_window;
    FocusSuccessor::Candidates m_fallback;

    // The control that holds the keyboard, as it came, and where it would go.
    QPointer<QWidget> m_holder;
    bool m_holderByKeyboard = false;
    bool m_holderHeld = false; // it still holds it, perhaps while another window is in front
    FocusSuccessor::Candidates m_holderCandidates;

    // A handover under way: its successors, and where the keyboard waits
    // meanwhile (the control that went, or where it was left).
    FocusSuccessor::Candidates m_pending;
    bool m_pendingByKeyboard = false;
    bool m_pendingIsFallback = false;
    QPointer<QWidget> m_parked;
    bool m_moving = false;
    bool m_settleQueued = false;
    // Tab was pressed where the keyboard waits: the window steps on from there.
    bool m_stepping = false;
};
