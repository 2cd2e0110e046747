/*
 * Trimming and escaping work on single UTF-16 units (`QChar`), while counting and truncating for
 * readers work on grapheme clusters found by `QTextBoundaryFinder`. `typedTitle` builds on
 * `trimSpacesAndTabs`. `firstLine` uses `QString::trimmed` instead, which also strips line breaks.
 */
#include "common/Text.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Text {

namespace {

bool isSpaceOrTab(QChar c)
{
    // Separator_Space excludes line feeds and the line and paragraph separators, so those survive
    // trimming.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

bool isFormatControl(QChar c)
{
    const char16_t code = c.unicode();
    // The C0 range includes line feed and tab, so `escapeFormatControls` must exempt them
    // explicitly when asked to keep them.
    return code < 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e
        || code == 0x200f || (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

QString escapeFormatControls(const QString& text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!isFormatControl(c) || (keepLineBreaks && (c == QLatin1Char('\n') || c == QLatin1Char('\t'))))
            out += c;
        else if (code <= 0xff)
            out += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    // The bound `end > begin` makes an all-blank string come back empty.
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> typedTitle(const QString& typed)
{
    const QString title = trimSpacesAndTabs(typed);
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QString firstLine(const QString& message, int maxCharacters)
{
    QString line;
    // When every line is blank, `line` ends as the last part trimmed, which is empty.
    for (const QString& part : message.split(QLatin1Char('\n'))) {
        line = part.trimmed();
        if (!line.isEmpty())
            break;
    }
    if (line.size() <= maxCharacters)
        return line;
    // The ellipsis takes the last allowed place: with 5 and "abcdefgh" the result is "abcd…".
    // Lengths here are UTF-16 units, not graphemes.
    return line.left(std::max(0, maxCharacters - 1)).trimmed() + QChar(0x2026);
}

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each call moves to the end of the next cluster, so empty text counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftCharacters(const QString& text, qsizetype count, qsizetype maxUtf8Bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype characters = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && characters < count;
         next = finder.toNextBoundary()) {
        // A cluster's bytes are found by encoding just its slice to UTF-8. The subtraction form
        // cannot overflow with the default maximum. With a limit of 2, an "e" plus a combining
        // accent (3 bytes) leaves nothing kept.
        const qsizetype clusterBytes = QStringView(text).mid(kept, next - kept).toUtf8().size();
        if (clusterBytes > maxUtf8Bytes - bytes)
            break;
        bytes += clusterBytes;
        ++characters;
        kept = next;
    }
    return text.left(kept);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace Text
