#pragma once

#include <QByteArray>
#include <QString>

// The smallest whole GGUF model file: one key, one float tensor of four
// values. Enough for every check that asks whether a model file is complete;
// no runner can make text with it.
namespace TinyGguf {

QByteArray bytes();
void write(const QString& path);

} // namespace TinyGguf
