#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// The smallest whole GGUF model file: one key, one float tensor of four
// values. Enough for every check that asks whether a model file is complete;
// no runner can make text with it.
namespace TinyGguf {

QByteArray bytes();
void write(const QString& path);

// The format's fields, little-endian, for tests that craft files of their own.
template <typename T>
void put(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}
// A length, then the bytes.
void putString(QByteArray& out, const QByteArray& text);

} // namespace TinyGguf
