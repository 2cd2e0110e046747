#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Opens a window no larger than its screen's free area, its minimum size
// kept where the screen allows, and wholly on the screen. Fits when made
// and again when the window manager's frame around the shown window is
// known; later moves and sizes are the user's.
class WindowScreenFit : public QObject {
    Q_OBJECT
public:
    explicit WindowScreenFit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QWidget* m_window;
    QSize m_preferred;
    QSize m_minimum;
    bool m_fitting = false;
    bool m_shown = false;
    QSize m_fittedFrame{-1, -1};
};
