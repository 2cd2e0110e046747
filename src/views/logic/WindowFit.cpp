#include "views/logic/WindowFit.h"

#include <algorithm>

namespace WindowFit {

Fit fit(const Input& input)
{
    // The room for the content once the frame is drawn around it.
    const QSize room(std::max(1, input.available.width() - input.frame.width()),
                     std::max(1, input.available.height() - input.frame.height()));
    Fit result;
    result.minimum = input.minimum.boundedTo(room);
    result.size = input.preferred.boundedTo(room).expandedTo(result.minimum);
    // Moved only as far as needed to bring the whole frame onto the screen.
    const QSize outer = result.size + input.frame;
    const int right = input.available.left() + input.available.width() - outer.width();
    const int bottom = input.available.top() + input.available.height() - outer.height();
    result.framePosition = QPoint(std::clamp(input.framePosition.x(), input.available.left(), std::max(input.available.left(), right)),
                                  std::clamp(input.framePosition.y(), input.available.top(), std::max(input.available.top(), bottom)));
    return result;
}

} // namespace WindowFit
