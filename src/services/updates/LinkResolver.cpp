/*
 * Follows a link by walking a list of steps: `at` holds the folder reached so far and `pending`
 * the steps still to walk. Each link met on the way is replaced by its target's steps, put in
 * front of `pending`, and read from the link's own folder.
 */
#include "services/updates/LinkResolver.h"

namespace LinkResolver {

namespace {

// Linux gives up after this many links in one resolution.
constexpr int kMaxLinks = 40;

bool isUsableTarget(const std::optional<QString>& target)
{
    // Absent, empty and absolute targets are all unusable.
    return target && !target->isEmpty() && !target->startsWith(QLatin1Char('/'));
}

} // namespace

Resolution resolve(const QStringList& linkSteps, const TargetOf& targetOf)
{
    if (linkSteps.isEmpty())
        return Resolution::outside;
    const std::optional<QString> first = targetOf(linkSteps);
    if (!isUsableTarget(first))
        return Resolution::outside; // absolute, empty or unreadable
    QStringList at = linkSteps;
    // A relative target starts from the folder that holds the link.
    at.removeLast(); // the link's own folder
    QStringList pending = first->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The starting link counts as one of the 40.
    int linksLeft = kMaxLinks - 1;
    while (!pending.isEmpty()) {
        const QString step = pending.takeFirst();
        if (step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            // A ".." above the root leaves it: the link "a/l" pointing to "../../x" empties `at`
            // on the first step and fails on the second.
            if (at.isEmpty())
                return Resolution::outside;
            at.removeLast();
            continue;
        }
        at << step;
        const std::optional<QString> target = targetOf(at);
        if (!target)
            continue;
        // Counting from 39, the 40th link followed after the first one returns loop, so a cycle
        // such as "a" to "b" and "b" to "a" ends here.
        if (linksLeft-- <= 0)
            return Resolution::loop;
        if (!isUsableTarget(target))
            return Resolution::outside;
        // The link's own step gives way to its target.
        at.removeLast();
        pending = target->split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return Resolution::inside;
}

} // namespace LinkResolver
