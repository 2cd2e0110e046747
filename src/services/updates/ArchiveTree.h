#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The tree an archive's entries unpack to, built entry by entry before
// anything is written, as libarchive's disk writer (kept from writing
// through links) builds it: a missing folder on an entry's way is made, a
// file or link on its way stops it, an entry replaces a file or link and
// an empty folder but not a folder with entries in it, and the archive's
// own folder stays a folder.
//
// A link is resolved through the links already seen, as the kernel would
// once they are on disk, and once more through the links that are left
// when every entry has been read: a link may lead out only together with
// another that comes later. Links inside the bundle must stay inside the
// bundle, which is all that gets installed; others inside the archive's
// own tree.
class ArchiveTree {
public:
    enum class Problem { none, throughLink, insideFile, replacesFolder, outside, loop };
    enum class Kind { file, folder, link };

    explicit ArchiveTree(QString bundleName);

    // Records the entry at `path` (relative, no ".." step) of `kind`, with
    // `target` for a link, and tells what is wrong with it.
    Problem add(const QString& path, Kind kind, const QString& target = {});

    // The first link, in the archive's order, that leads out or never ends
    // once every entry is in place, with that problem; nothing when none does.
    std::optional<std::pair<QString, Problem>> firstUnsafeLink() const;

private:
    Problem resolve(const QString& key) const;

    QString m_bundleName;
    QHash<QString, Kind> m_kinds; // every path in place, folders made on the way included
    QSet<QString> m_filledFolders; // folders something was put in
    QHash<QString, QString> m_targets; // the links in place, by their clean path
    QStringList m_order; // every link path met, in the archive's order
};
