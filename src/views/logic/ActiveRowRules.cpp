/*
 * Pure functions that decide the text, colours, ring pulse and menu of the recording-in-progress
 * row. Each takes the row's flags and returns a value that the painter and the list model draw or
 * compare. None of them keeps state, so the order of calls does not matter.
 */
#include "views/logic/ActiveRowRules.h"

#include <cmath>

namespace ActiveRowRules {

QString formattedDuration(double seconds)
{
    // NaN fails every comparison, so isnan must catch it before the negative test. Infinity is not
    // clamped here and goes on to the next check.
    if (std::isnan(seconds) || seconds < 0)
        seconds = 0;
    // Values at or above 9.2e18 would overflow the long long cast below, so they stop here
    // together with +infinity.
    if (!std::isfinite(seconds) || seconds >= 9.2e18)
        return QStringLiteral("--:--");
    const long long whole = static_cast<long long>(std::trunc(seconds));
    // For example, 3725.9 seconds truncates to 3725 and prints 62:05.
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

QString accessibleName(const QString& title, bool isPaused)
{
    return title + QStringLiteral(", ") + (isPaused ? QStringLiteral("Recording paused") : QStringLiteral("Recording in progress"));
}

StatusLine statusLine(bool isPaused)
{
    if (isPaused)
        return {QStringLiteral("Recording paused"), {ColorRole::orange}, false, {ColorRole::orange}};
    return {QStringLiteral("Recording in progress..."), {ColorRole::red}, true, {ColorRole::red}};
}

Ring ring(bool pulseState)
{
    // A true pulseState gives the wide, faint end: 17 across, a 5-wide line at 15% opacity. A
    // false one gives the small, stronger end: 11 across, a 2-wide line at 50%.
    return pulseState ? Ring{17, 5, 0.15} : Ring{11, 2, 0.5};
}

Look look(bool isSelected, bool isHovered)
{
    const bool emphasised = isSelected || isHovered;
    Look result;
    // Selection is tested first, so a row that is both selected and hovered gets the selected fill
    // and border.
    if (isSelected) {
        result.fill = {ColorRole::red, 0.12};
        result.border = {ColorRole::red, 0.35};
    } else if (isHovered) {
        result.fill = {ColorRole::gray, 0.08};
        result.border = {ColorRole::red, 0.20};
    } else {
        result.fill = {ColorRole::red, 0.05};
        result.border = {ColorRole::red, 0.20};
    }
    result.titleWeight = isSelected ? TextWeight::semibold : TextWeight::medium;
    // The rename and stop buttons are hidden by zero opacity, not removed, whenever the row is
    // neither selected nor hovered.
    result.renameButtonOpacity = emphasised ? 0.85 : 0.0;
    result.stopButtonOpacity = emphasised ? 1.0 : 0.0;
    return result;
}

bool showsEdgeButtons(bool isEditing)
{
    return !isEditing;
}

bool clicksAct(bool isEditing)
{
    return !isEditing;
}

QList<MenuEntry<Action>> contextMenu(bool isPaused)
{
    return {
        {Action::rename, QStringLiteral("Rename"), QStringLiteral("pencil")},
        {Action::pauseResume, isPaused ? QStringLiteral("Resume Recording") : QStringLiteral("Pause Recording"),
         isPaused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill")},
        {Action::stop, QStringLiteral("Stop & Save Recording"), QStringLiteral("stop.fill"), true, true, true},
    };
}

} // namespace ActiveRowRules
