/*
 * Checks an archive's entries one by one as they would land on disk, before anything is written.
 * It records the kind of every path, including folders made on the way, a set of folders that
 * something was put into, and each link's target with its first position in the archive. add
 * refuses an entry whose way runs through a link or a file, or that would replace a filled folder,
 * then resolves a new link at once. firstUnsafeLink resolves every link still in place once all
 * entries are in. resolve gives LinkResolver a lookup into the link targets, rooted at the bundle
 * for paths inside it.
 */
#include "services/updates/ArchiveTree.h"

#include "services/updates/LinkResolver.h"

namespace {

// The path's steps as they land on disk: no empty or "." steps.
QStringList cleanSteps(const QString& path)
{
    QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    steps.removeAll(QStringLiteral("."));
    return steps;
}

} // namespace

ArchiveTree::ArchiveTree(QString bundleName)
    : m_bundleName(std::move(bundleName))
{
}

ArchiveTree::Problem ArchiveTree::add(const QString& path, Kind kind, const QString& target)
{
    const QStringList steps = cleanSteps(path);
    // No steps left, as for "" or "./": the entry is the archive's own folder, so only a folder
    // entry fits there.
    if (steps.isEmpty()) // the archive's own folder, which the rest goes into
        return kind == Kind::folder ? Problem::none : Problem::replacesFolder;
    // Unpacking refuses to write through a link or into a file; so does this
    // check, sooner.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        // Prefixes are checked shortest first; for "a/b/c", "a" then "a/b". Each add inserts all
        // of a path's prefixes, so once one is unknown, no deeper one can be known either.
        const auto found = m_kinds.constFind(steps.mid(0, i).join(QLatin1Char('/')));
        if (found == m_kinds.constEnd())
            break; // made on the way, as everything below it
        if (*found == Kind::link)
            return Problem::throughLink;
        if (*found == Kind::file)
            return Problem::insideFile;
    }
    const QString key = steps.join(QLatin1Char('/'));
    const auto existing = m_kinds.constFind(key);
    // Only a folder that was made on the way to another entry counts as filled; a folder that came
    // only as its own entry may still be replaced.
    if (existing != m_kinds.constEnd() && *existing == Kind::folder && kind != Kind::folder
        && m_filledFolders.contains(key))
        return Problem::replacesFolder;
    // The loop above has passed, so each prefix here is already a folder or is new.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const QString folder = steps.mid(0, i).join(QLatin1Char('/'));
        m_kinds.insert(folder, Kind::folder);
        m_filledFolders.insert(folder);
    }
    m_kinds.insert(key, kind);
    // A file or folder put over a link drops its target, so later resolutions no longer follow it;
    // its key stays in m_order and is skipped there.
    if (kind != Kind::link) {
        m_targets.remove(key);
        return Problem::none;
    }
    // Only a link's first appearance is appended, so m_order holds no duplicates and keeps the
    // archive's order.
    if (!m_targets.contains(key))
        m_order << key;
    m_targets.insert(key, target);
    // Resolved through the links seen so far; a later link can change the answer, which
    // firstUnsafeLink checks again.
    return resolve(key);
}

std::optional<std::pair<QString, ArchiveTree::Problem>> ArchiveTree::firstUnsafeLink() const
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

ArchiveTree::Problem ArchiveTree::resolve(const QString& key) const
{
    QStringList steps = key.split(QLatin1Char('/'));
    QString root;
    // With a bundle named "B", the key "B/lib/l" resolves as "lib/l", and the lookup puts "B/"
    // back in front. A key that is only "B" has no further step, so it stays rooted at the
    // archive's folder.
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
    // Reached only from the outside case.
    return Problem::outside;
}
