#pragma once

class QWidget;

// Takes the keyboard focus from every field on the next turn of the event
// loop, so Space reaches play and pause again. Only user actions call it: a
// change the program makes never pulls the focus out of a field the user types in.
namespace FocusRelease {

// The active window, or `fallbackWindow` when no window of ours is active.
// With `rest`, the keyboard moves there instead of nowhere while `rest` can
// take it; nowhere, it would start again at the window's first control.
void schedule(QWidget* fallbackWindow, QWidget* rest = nullptr);

} // namespace FocusRelease
