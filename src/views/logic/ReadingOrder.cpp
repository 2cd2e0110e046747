#include "views/logic/ReadingOrder.h"

#include <algorithm>
#include <numeric>

namespace ReadingOrder {

QList<int> sort(const QList<QRect>& boxes)
{
    QList<int> byTop(boxes.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) {
        const QRect& first = boxes[a];
        const QRect& second = boxes[b];
        return first.top() != second.top() ? first.top() < second.top() : first.left() < second.left();
    });

    QList<int> order;
    order.reserve(boxes.size());
    qsizetype next = 0;
    while (next < byTop.size()) {
        // The row's first box sets its band; later boxes whose middle falls
        // inside it stand beside it, however tall they are.
        const QRect& anchor = boxes[byTop[next]];
        qsizetype end = next + 1;
        while (end < byTop.size() && boxes[byTop[end]].center().y() <= anchor.bottom())
            ++end;
        QList<int> row = byTop.mid(next, end - next);
        std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return boxes[a].left() < boxes[b].left(); });
        order += row;
        next = end;
    }
    return order;
}

} // namespace ReadingOrder
