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
    return Text::escapeFormatControls(text, false);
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
