#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The links of an archive in the tree its entries unpack to, read before
// anything is written. A link is resolved through the links already seen,
// as the kernel would once they are on disk, and once more through the
// links that are left when every entry has been read: a link may lead out
// only together with another that comes later. Links inside the bundle must
// stay inside the bundle, which is all that gets installed; others inside
// the archive's own tree.
class ArchiveLinks {
public:
    enum class Problem { none, throughLink, outside, loop };

    explicit ArchiveLinks(QString bundleName);

    // Records the entry at `path` (relative, no ".." step): a link when
    // `target` is set, else a file or folder that replaces whatever link
    // stood there. Tells what is wrong with it.
    Problem add(const QString& path, const std::optional<QString>& target);

    // The first link, in the archive's order, that leads out or never ends
    // once every entry is in place, with that problem; nothing when none does.
    std::optional<std::pair<QString, Problem>> firstUnsafeLink() const;

private:
    Problem resolve(const QString& key) const;

    QString m_bundleName;
    QHash<QString, QString> m_targets; // the links in place, by their clean path
    QStringList m_order; // every link path met, in the archive's order
};
