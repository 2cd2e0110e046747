#pragma once

#include <QList>

class QWidget;

// Keeps a window's Tab order the order of its screen. The window names its
// regions in the order they are read (the top row, the library column, the
// detail area, ...); within a region the controls go top to bottom, then left
// to right, wherever and whenever they were built.
namespace FocusOrder {

using Region = QList<QWidget*>; // one or more parts read as one region

// The controls of `region` that Tab stops at, in reading order.
QList<QWidget*> stops(QWidget* window, const Region& region);

// Chains the stops of the regions one after another. Controls hidden now
// keep their place until the next call.
void apply(QWidget* window, const QList<Region>& regions);

} // namespace FocusOrder
