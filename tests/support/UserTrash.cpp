#include "support/UserTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <gtest/gtest.h>

namespace UserTrash {

QString folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Trash"));
}

QString trashedCopyOf(const QString& originalPath)
{
    const QDir trash(folder());
    // `Path=` holds the percent-encoded bytes of an absolute path, so the comparison is made on
    // the encoded bytes of the absolute path, not on the QString.
    const QByteArray wanted = QFile::encodeName(QFileInfo(originalPath).absoluteFilePath());
    const QStringList infos = QDir(trash.filePath(QStringLiteral("info")))
                                  .entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    for (const QString& info : infos) {
        QFile file(trash.filePath(QStringLiteral("info/") + info));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        const bool fromThere = std::any_of(lines.begin(), lines.end(), [&wanted](const QByteArray& line) {
            // `mid(5)` drops the five characters of "Path=".
            return line.startsWith("Path=") && QByteArray::fromPercentEncoding(line.mid(5)) == wanted;
        });
        if (lines.value(0) != "[Trash Info]" || !fromThere)
            continue;
        // For example, "a.mp3.trashinfo" points to "files/a.mp3".
        const QString copy = trash.filePath(QStringLiteral("files/") + info.chopped(int(qstrlen(".trashinfo"))));
        if (QFileInfo::exists(copy))
            return copy;
    }
    return {};
}

Blocked::Blocked()
    : m_trash(folder())
    , m_away(m_trash + QStringLiteral(".away"))
{
    QDir().mkpath(QFileInfo(m_trash).path());
    // The rename fails when there is no trash yet; `m_moved` then stays false and the destructor
    // has nothing to restore.
    m_moved = QDir().rename(m_trash, m_away);
    QFile file(m_trash);
    if (!file.open(QIODevice::WriteOnly) || file.write("not a folder") < 0)
        ADD_FAILURE() << "cannot block the trash at " << m_trash.toStdString();
}

Blocked::~Blocked()
{
    // The blocking file goes first, because the rename back cannot land on a path that is still
    // taken.
    QFile::remove(m_trash);
    if (m_moved)
        QDir().rename(m_away, m_trash);
}

} // namespace UserTrash
