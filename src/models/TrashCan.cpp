/*
 * Sets a file aside without deleting it. It tries the desktop trash first. Only when there is no
 * trash does it move the file into a library folder under a free name. Any failure leaves the file
 * where it was, with a reason.
 */
#include "models/TrashCan.h"

#include "common/ConsoleLine.h"
#include "common/FileUtils.h"
#include "platform/xdg/DesktopTrash.h"

#include <QDir>
#include <QFileInfo>

namespace {

TrashCan::Outcome intoFolder(const QString& path, const QString& folder, const QString& noTrash)
{
    // Logs to the console and returns `stayed`, combining the trash's reason with the folder's.
    const auto stayed = [&](const QString& why) {
        ConsoleLine::print(QStringLiteral("[TrashCan] %1 stays where it is: no trash can take it (%2), nor %3 (%4)")
                               .arg(path, noTrash, folder, why));
        return TrashCan::Outcome{
            TrashCan::Where::stayed,
            QStringLiteral("no trash can take it, and it could not be moved to %1: %2").arg(folder, why)};
    };
    if (!QDir().mkpath(folder))
        return stayed(QStringLiteral("the folder cannot be made"));
    const QFileInfo file(path);
    const QString stem = file.completeBaseName();
    // For example, "a.b.mp3" gives stem "a.b" and extension ".mp3"; a file with no suffix gets no
    // extension.
    const QString extension = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    // A name taken between the look and the move is never replaced.
    QString reason;
    // There are up to 16 tries. A retry happens only when the free name was taken before the move;
    // any other error ends the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString destination = QDir(folder).filePath(FileUtils::freeFileName(folder, stem, extension));
        reason = FileUtils::moveWithoutReplacing(path, destination);
        if (reason.isEmpty())
            return {TrashCan::Where::folder, destination};
        if (!FileUtils::destinationExists(reason))
            break;
    }
    return stayed(reason);
}

} // namespace

TrashCan::Outcome TrashCan::setAside(const QString& path, const QString& folder)
{
    const DesktopTrash::Result trashed = DesktopTrash::moveToTrash(path);
    switch (trashed.outcome) {
    case DesktopTrash::Outcome::trashed:
        return {Where::trash, {}};
    case DesktopTrash::Outcome::noTrash:
        return intoFolder(path, folder, trashed.reason);
    // A trash that exists but fails does not fall back to the folder.
    case DesktopTrash::Outcome::failed:
        break;
    }
    return {Where::stayed, trashed.reason};
}
