#pragma once

#include <QStringList>

// The positive whole number at `index` of a benchmark's arguments, or
// `fallback` when it is missing or not one.
inline int argumentOr(const QStringList& arguments, int index, int fallback)
{
    bool ok = false;
    const int value = arguments.value(index).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}
