#pragma once

#include "common/Text.h"

#include <QString>

#include <cstdio>

// Diagnostic lines on standard output, in UTF-8 and flushed at once so that
// the lines of the app's threads and services interleave in order.
namespace ConsoleLine {

// Text from outside with its control characters written as \xNN (\uNNNN
// for the bidirectional ones), so that no escape sequence reaches a terminal,
// no line is split and nothing is shown in reversed order.
inline QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (!Text::isFormatControl(c))
            out += c;
        else if (code <= 0xff)
            out += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return out;
}

inline void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A line for the user who started the app from a terminal, on standard error.
inline void printError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace ConsoleLine
