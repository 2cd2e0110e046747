#include "support/TinyGguf.h"

#include "support/TestFiles.h"

#include <cstdint>

namespace TinyGguf {

void putString(QByteArray& out, const QByteArray& text)
{
    put<uint64_t>(out, uint64_t(text.size()));
    out.append(text);
}

QByteArray bytes()
{
    QByteArray out("GGUF");
    put<uint32_t>(out, 3);         // version
    put<uint64_t>(out, 1);         // tensors
    put<uint64_t>(out, 1);         // keys
    putString(out, "general.name");
    put<uint32_t>(out, 8);         // a string
    putString(out, "tiny");
    putString(out, "weights");
    put<uint32_t>(out, 1);         // one dimension
    put<uint64_t>(out, 4);         // of four
    put<uint32_t>(out, 0);         // 32-bit floats
    put<uint64_t>(out, 0);         // at the data's start
    while (out.size() % 32 != 0)
        out.append('\0');
    for (int i = 0; i < 4; ++i)
        put<uint32_t>(out, 0); // 0.0f
    return out;
}

void write(const QString& path)
{
    TestFiles::writeFile(path, bytes());
}

} // namespace TinyGguf
