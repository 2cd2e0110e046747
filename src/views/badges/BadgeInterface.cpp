/*
 * Gives a badge its screen-reader face. Role, state and actions follow isClickable and isEnabled
 * at each query, and the name merges the badge's words with its tooltip.
 */
#include "views/badges/BadgeInterface.h"

#include "views/badges/BadgeView.h"

BadgeInterface::BadgeInterface(BadgeView* badge)
    : QAccessibleWidget(badge, QAccessible::StaticText)
{
}

BadgeView* BadgeInterface::badge() const
{
    return static_cast<BadgeView*>(widget());
}

QAccessible::Role BadgeInterface::role() const
{
    return badge()->isClickable() ? QAccessible::Button : QAccessible::StaticText;
}

QString BadgeInterface::nameFor(const QString& text, const QString& toolTip)
{
    const QString words = text.trimmed();
    const QString reason = toolTip.trimmed();
    if (words.isEmpty())
        return reason;
    // Example: words "Download failed" with tooltip "Network down" give "Download failed: Network
    // down"; a tooltip of "failed" is already in the words, so only "Download failed" is read.
    if (reason.isEmpty() || words.contains(reason, Qt::CaseInsensitive))
        return words;
    return words + QStringLiteral(": ") + reason;
}

QString BadgeInterface::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        return nameFor(badge()->text(), badge()->look().toolTip);
    case QAccessible::Description:
        return badge()->look().toolTip;
    default:
        return QAccessibleWidget::text(kind);
    }
}

QAccessible::State BadgeInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = badge()->isClickable();
    return state;
}

QStringList BadgeInterface::actionNames() const
{
    if (!badge()->isClickable() || !badge()->isEnabled())
        return {};
    return {pressAction()};
}

void BadgeInterface::doAction(const QString& action)
{
    // Checked again here, since a press can arrive after the badge stopped being clickable or was
    // disabled.
    if (action == pressAction() && badge()->isClickable() && badge()->isEnabled())
        badge()->click();
}
