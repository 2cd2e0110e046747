#pragma once

class QWidget;

// Takes the keyboard focus from every field of the caller's window on the next
// turn of the event loop, so Space reaches play and pause again. Only user
// actions in that window call it: a change the program makes never pulls the
// focus out of a field the user types in.
namespace FocusRelease {

// Acts on `caller`'s window while it is the active one, or while no window of
// ours is; while another window of ours has the keyboard (a dialog, the
// settings) the user types there, and nothing changes. With `rest`, the
// keyboard moves there instead of nowhere while `rest` can take it; nowhere,
// it would start again at the window's first control.
void schedule(QWidget* caller, QWidget* rest = nullptr);

} // namespace FocusRelease
