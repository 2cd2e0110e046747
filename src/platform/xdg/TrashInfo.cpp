/*
 * Parses the text of a freedesktop trash entry into the original path and deletion time, or
 * nothing. Lines are split, and the first one must be the "[Trash Info]" header. The first Path
 * and DeletionDate keys before the next group are kept. Then the path's percent-escapes are
 * checked and undone, and the date must match one fixed form.
 */
#include "platform/xdg/TrashInfo.h"

#include <QFile>
#include <QList>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Undoes the URL escaping of a Path; nothing when a "%" is not followed by
// two hexadecimal digits (a name written raw).
std::optional<QString> decodePath(const QByteArray& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != '%')
            continue;
        // For "a%2" the "%" at index 1 has only one byte after it, so the path is rejected; "%41"
        // passes and decodes to "A".
        if (i + 2 >= value.size() || !isHexDigit(value.at(i + 1)) || !isHexDigit(value.at(i + 2)))
            return std::nullopt;
        // Skips the two digits, so in "%2541" the escaped percent is checked once and "41" is left
        // as plain text.
        i += 2;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(value);
    // A NUL byte cannot appear in a file name, and an empty Path names nothing.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    return QFile::decodeName(bytes);
}

} // namespace

std::optional<TrashInfo> TrashInfo::parse(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // Strips the carriage return of files written with CRLF line ends, so the header still
    // compares equal.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty() || lines.first() != "[Trash Info]")
        return std::nullopt;

    std::optional<QByteArray> path;
    std::optional<QByteArray> date;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.startsWith('['))
            break; // the next group: the keys above are all of ours
        const qsizetype equals = line.indexOf('=');
        // equals is -1 without "=", and 0 for a line starting with "=", which has an empty key.
        if (line.isEmpty() || line.startsWith('#') || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // A repeated key is ignored; the first one wins.
        if (key == "Path" && !path)
            path = value;
        else if (key == "DeletionDate" && !date)
            date = value;
    }
    if (!path || !date)
        return std::nullopt;

    const std::optional<QString> decoded = decodePath(*path);
    // The form has no fraction and no zone, so a suffix such as "Z" fails.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(*date), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!decoded || !when.isValid())
        return std::nullopt;
    return TrashInfo{*decoded, when};
}
