#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Follows a symbolic link step by step as the kernel would, expanding every
// link met on the way, and tells whether it stays inside its root. The tree
// is seen only through `targetOf`, so the same rules judge a folder on disk
// and an archive's entries before anything is unpacked.
namespace LinkResolver {

enum class Resolution { inside, outside, loop };

// The target of the link at `steps` below the root; nothing when no link is there.
using TargetOf = std::function<std::optional<QString>(const QStringList& steps)>;

// Resolves the link at `linkSteps` below the root. A step that is not a link
// is taken by its text, whether it exists or not.
Resolution resolve(const QStringList& linkSteps, const TargetOf& targetOf);

} // namespace LinkResolver
