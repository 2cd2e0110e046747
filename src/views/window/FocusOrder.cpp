/*
 * Collects a window's Tab stops region by region, sorts each region's stops into reading order by
 * their on-screen boxes, and links them into one Tab chain in the order the regions are given.
 */
#include "views/window/FocusOrder.h"

#include "views/logic/ReadingOrder.h"

#include <QWidget>

namespace {

// A Tab stop is an enabled widget of this window, visible relative to it, that accepts Tab focus
// and has no focus proxy.
bool isStop(QWidget* window, QWidget* widget)
{
    return widget->window() == window && widget->isVisibleTo(window) && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

} // namespace

namespace FocusOrder {

QList<QWidget*> stops(QWidget* window, const Region& region)
{
    QList<QWidget*> found;
    for (QWidget* part : region) {
        if (!part || !part->isVisibleTo(window))
            continue;
        if (isStop(window, part))
            found.append(part);
        // findChildren searches recursively, so every descendant of the part is checked, not just
        // its direct children.
        for (QWidget* widget : part->findChildren<QWidget*>()) {
            if (isStop(window, widget))
                found.append(widget);
        }
    }
    QList<QRect> boxes;
    boxes.reserve(found.size());
    // Boxes are in window coordinates so that stops from different parts compare;
    // ReadingOrder::sort returns indexes into found.
    for (QWidget* widget : found)
        boxes.append(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
    QList<QWidget*> ordered;
    ordered.reserve(found.size());
    for (int index : ReadingOrder::sort(boxes))
        ordered.append(found[index]);
    return ordered;
}

void apply(QWidget* window, const QList<Region>& regions)
{
    QList<QWidget*> chain;
    for (const Region& region : regions)
        chain += stops(window, region);
    // Each stop is chained to the next; with fewer than two stops no order is set.
    for (qsizetype at = 1; at < chain.size(); ++at)
        QWidget::setTabOrder(chain[at - 1], chain[at]);
}

} // namespace FocusOrder
