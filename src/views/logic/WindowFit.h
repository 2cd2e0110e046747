#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// How the main window opens on a screen of any size: at its preferred size
// where the screen's free area holds it, smaller where it does not, its
// minimum size kept as far as the screen allows, and wholly on the screen.
namespace WindowFit {

struct Input {
    QSize preferred; // the content's size on a screen with room
    QSize minimum; // the content's least size on a screen with room
    QRect available; // the screen's free area (panels excluded)
    QSize frame; // what the window manager's frame adds around the content
    QPoint framePosition; // where the frame's corner stands now
};

struct Fit {
    QSize size; // the content's size
    QSize minimum; // the content's least size
    QPoint framePosition; // where the frame's corner goes
};

Fit fit(const Input& input);

} // namespace WindowFit
