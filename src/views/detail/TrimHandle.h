#pragma once

#include "views/detail/TrimOverlay.h"

#include <QWidget>

// One end of the trim range as a control of its own, standing where its
// handle is drawn: Tab reaches it, Left and Right move it a tenth of a second
// (a second with Shift), Home and End as far as it may go. Screen readers read
// it as a slider whose value is its time in seconds. The pointer's drags stay
// the overlay's: the control lets clicks through.
class TrimHandle : public QWidget {
    Q_OBJECT
public:
    TrimHandle(TrimOverlay& overlay, TrimOverlay::Handle which);

    TrimOverlay::Handle which() const { return m_which; }
    TrimOverlay& overlay() const { return m_overlay; }
    // Its time, as set in the trim session.
    double seconds() const;
    // Its time as read out: "0:05.3".
    QString timeText() const;
    // Tells screen readers the time changed.
    void announceTime();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TrimOverlay& m_overlay;
    TrimOverlay::Handle m_which;
};
