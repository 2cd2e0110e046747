#pragma once

#include <QList>
#include <QRect>

// The order in which a reader takes in controls laid out on a screen: top to
// bottom, and left to right within a row.
namespace ReadingOrder {

// The indices of `boxes` in reading order. A box belongs to the row begun
// by the topmost box not yet placed when its vertical centre lies within
// that box's height; boxes of one row are read by their left edges.
QList<int> sort(const QList<QRect>& boxes);

} // namespace ReadingOrder
