/*
 * Turns a storage deletion result into one status-line sentence. No files gives an empty string,
 * and a failed removal reports the first file's detail. A successful removal joins where each file
 * went, capitalises the first letter and shortens home-folder paths to "~/".
 */
#include "viewmodels/DeletionMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Paths in the home folder as "~/...": the line fits the window.
QString shortened(QString message)
{
    const QString home = QDir::homePath();
    // Skipped when the home path is "/" or empty, so no bare slashes are rewritten.
    if (home.size() > 1)
        message.replace(home + QLatin1Char('/'), QStringLiteral("~/"));
    return message;
}

} // namespace

namespace DeletionMessage {

QString text(const QString& title, const RecordingsStorage::Deletion& deletion)
{
    if (deletion.files.isEmpty())
        return {};
    if (!deletion.removed)
        return shortened(QStringLiteral("Could not delete \"%1\": %2").arg(title, deletion.files.first().detail));
    QStringList said;
    for (const TrashCan::Outcome& file : deletion.files) {
        QString line;
        switch (file.where) {
        case TrashCan::Where::trash:
            line = QStringLiteral("Moved to Trash");
            break;
        case TrashCan::Where::folder:
            line = QStringLiteral("Moved to %1 (no trash can take it)").arg(QFileInfo(file.detail).path());
            break;
        case TrashCan::Where::stayed:
            // Only the enhanced copy stays once the recording is gone.
            line = QStringLiteral("its enhanced copy stayed: ") + file.detail;
            break;
        }
        // Two files both moved to Trash give one "Moved to Trash", not two.
        if (!said.contains(line))
            said.append(line);
    }
    QString message = said.join(QStringLiteral("; "));
    // Only the first letter is raised, so "Moved to Trash; its enhanced copy stayed: …" keeps its
    // later part lowercase.
    message[0] = message.at(0).toUpper();
    return shortened(message);
}

} // namespace DeletionMessage
