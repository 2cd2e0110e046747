/*
 * Checks an archive's links before unpacking. add takes entries in archive order, refuses one that
 * lies under an earlier link, and resolves each new link against the links seen so far.
 * firstUnsafeLink resolves again every link still standing once all entries are in. Keys are clean
 * slash-joined paths.
 */
#include "services/updates/ArchiveLinks.h"

#include "services/updates/LinkResolver.h"

namespace {

// The path's steps as they land on disk: no empty or "." steps.
QStringList cleanSteps(const QString& path)
{
    // "a/./b//c" gives the steps a, b and c.
    QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    steps.removeAll(QStringLiteral("."));
    return steps;
}

} // namespace

ArchiveLinks::ArchiveLinks(QString bundleName)
    : m_bundleName(std::move(bundleName))
{
}

ArchiveLinks::Problem ArchiveLinks::add(const QString& path, const std::optional<QString>& target)
{
    const QStringList steps = cleanSteps(path);
    // "./" and "" both clean to no steps.
    if (steps.isEmpty()) // the archive's own folder: no link may replace it
        return target ? Problem::outside : Problem::none;
    // Unpacking refuses to write through a link; so does this check, sooner.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        // For "a/b/c" the prefixes "a" and "a/b" are checked; the full path may be a link that is
        // being replaced.
        if (m_targets.contains(steps.mid(0, i).join(QLatin1Char('/'))))
            return Problem::throughLink;
    }
    const QString key = steps.join(QLatin1Char('/'));
    if (!target) {
        m_targets.remove(key);
        return Problem::none;
    }
    // A path keeps its first place in m_order even when it is removed and added again, and
    // firstUnsafeLink skips removed ones.
    if (!m_targets.contains(key))
        m_order << key;
    m_targets.insert(key, *target);
    return resolve(key);
}

std::optional<std::pair<QString, ArchiveLinks::Problem>> ArchiveLinks::firstUnsafeLink() const
{
    for (const QString& key : m_order) {
        if (!m_targets.contains(key))
            continue; // replaced by a file or folder
        const Problem problem = resolve(key);
        if (problem != Problem::none)
            return std::pair{key, problem};
    }
    return std::nullopt;
}

ArchiveLinks::Problem ArchiveLinks::resolve(const QString& key) const
{
    QStringList steps = key.split(QLatin1Char('/'));
    QString root;
    // With bundle "App", the key "App/x/y" resolves with root "App/" over the steps x and y, so
    // lookups run inside the bundle folder. A single-step key or any other first step keeps the
    // archive's root.
    if (steps.size() > 1 && steps.first() == m_bundleName)
        root = steps.takeFirst() + QLatin1Char('/');
    const auto targetOf = [this, &root](const QStringList& at) -> std::optional<QString> {
        const auto found = m_targets.constFind(root + at.join(QLatin1Char('/')));
        if (found == m_targets.constEnd())
            return std::nullopt;
        return *found;
    };
    switch (LinkResolver::resolve(steps, targetOf)) {
    case LinkResolver::Resolution::inside:
        return Problem::none;
    case LinkResolver::Resolution::loop:
        return Problem::loop;
    case LinkResolver::Resolution::outside:
        break;
    }
    // An outside result falls out of the switch to here.
    return Problem::outside;
}
