#pragma once

#include <QString>

// A private home for a benchmark's application, with its XDG folders.
struct HomeFolders {
    QString home;
    QString config() const { return home + QStringLiteral("/.config"); }
    QString data() const { return home + QStringLiteral("/.local/share"); }
    QString cache() const { return home + QStringLiteral("/.cache"); }
    QString runtime() const { return home + QStringLiteral("/runtime"); }
    QString downloads() const { return home + QStringLiteral("/Downloads"); }
};
