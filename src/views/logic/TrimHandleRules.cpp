/*
 * Maps between times in the recording and x positions across the waveform, in both directions.
 * overlay turns a range into positions. The drag functions turn a pointer x back into a time, held
 * off the other handle by both its position and its time. The span functions give the same limits
 * for keyboard moves, which stepped applies, and the text functions format times for reading.
 */
#include "views/logic/TrimHandleRules.h"

#include "views/logic/TimeTexts.h"

#include <algorithm>
#include <cmath>

namespace TrimHandleRules {

namespace {

double usableWidth(double width)
{
    // A width of zero or less counts as 1, so dividing by the width never divides by zero.
    return std::max(width, 1.0);
}

double ratio(double time, double duration)
{
    // Times before 0 or past the duration land on the ends; overlay calls this only with a
    // positive duration, so the division is defined.
    return std::clamp(time / duration, 0.0, 1.0);
}

} // namespace

Overlay overlay(double width, double duration, double start, double end)
{
    const double w = usableWidth(width);
    Overlay o;
    o.startX = duration > 0 ? w * ratio(start, duration) : 0;
    // With no positive duration the start sits at 0 and the end at the full width, so the whole
    // waveform is selected.
    o.endX = duration > 0 ? w * ratio(end, duration) : w;
    o.leftMaskWidth = std::max(o.startX, 0.0);
    o.rightMaskX = o.endX;
    o.rightMaskWidth = std::max(w - o.endX, 0.0);
    o.frameX = o.startX;
    o.frameWidth = std::max(o.endX - o.startX, 0.0);
    // Each handle's left edge is its boundary less half the handle width; the start handle's is
    // held at 0 or more.
    o.startHandleX = std::max(o.startX - handleWidth / 2, 0.0);
    o.endHandleX = std::min(o.endX - handleWidth / 2, w - handleWidth / 2);
    return o;
}

double selectedLength(double start, double end)
{
    return std::max(end - start, 0.0);
}

double draggedStart(double x, double width, double duration, double endX, double end)
{
    const double w = usableWidth(width);
    // The pointer is held at least handleGap points left of the end handle and at or above 0, then
    // turned into seconds and held minimumRange before the end. Example: W 400, D 40, endX 200,
    // end 20, x 195 gives held 184, then 18.4 s, below 19.5, so 18.4.
    const double held = std::max(std::min(x, endX - handleGap), 0.0);
    return std::max(std::min(held / w * duration, end - minimumRange), 0.0);
}

double draggedEnd(double x, double width, double duration, double startX, double start)
{
    const double w = usableWidth(width);
    // Mirror of draggedStart: held handleGap points right of the start handle and within W, then
    // at least minimumRange after the start and at most D.
    const double held = std::min(std::max(x, startX + handleGap), w);
    return std::min(std::max(held / w * duration, start + minimumRange), duration);
}

Span startSpan(double width, double duration, double endX, double end)
{
    const double w = usableWidth(width);
    // The top is where a drag to the far right would stop: endX less the gap, in seconds, no later
    // than end less minimumRange.
    const double held = std::max(endX - handleGap, 0.0);
    return {0, std::max(std::min(held / w * duration, end - minimumRange), 0.0)};
}

Span endSpan(double width, double duration, double startX, double start)
{
    const double w = usableWidth(width);
    const double held = std::min(startX + handleGap, w);
    return {std::min(std::max(held / w * duration, start + minimumRange), duration), duration};
}

double stepped(double from, double step, const Span& span)
{
    // Moves by step, then rounds to a tenth: 5.23 with step 0.1 gives 5.33, which becomes 5.3.
    const double onGrid = std::round((from + step) * 10) / 10;
    // A span whose highest is below its lowest collapses to lowest, since std::clamp needs its low
    // bound not above its high one.
    return std::clamp(onGrid, span.lowest, std::max(span.lowest, span.highest));
}

QString handleTime(double seconds)
{
    // The 1e12 cap keeps the count of tenths well inside long long.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e12)
        return QStringLiteral("--:--.-");
    // A tenth reached by steps of a tenth is not always exact in binary: the
    // margin keeps 0.3 from reading 0:00.2.
    const auto tenths = static_cast<long long>(std::floor(seconds * 10 + 1e-6));
    // Example: 65.3 s gives 653 tenths, so 653/600 = 1 minute, 653/10 % 60 = 5 seconds and 653 %
    // 10 = 3, read 1:05.3.
    return QString::asprintf("%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
}

QString confirmationMessage(double start, double end)
{
    return QStringLiteral("Selected length: ") + TimeTexts::minutesSeconds(selectedLength(start, end))
        + QStringLiteral(" (from ") + TimeTexts::minutesSeconds(start) + QStringLiteral(" to ")
        + TimeTexts::minutesSeconds(end) + QStringLiteral("). Save as a new recording or replace original?");
}

} // namespace TrimHandleRules
