#include "engines/recap/GgufFileCheck.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// Block length in elements and block size in bytes of each tensor type the
// model format knows, by its number; {0, 0} where the number is not in use.
struct TypeSize {
    uint64_t block;
    uint64_t bytes;
};
constexpr TypeSize typeSizes[] = {
    {1, 4},     {1, 2},     {32, 18},   {32, 20},  {0, 0},    {0, 0},    {32, 22},   {32, 24},  // 0-7
    {32, 34},   {32, 36},   {256, 84},  {256, 110}, {256, 144}, {256, 176}, {256, 210}, {256, 292}, // 8-15
    {256, 66},  {256, 74},  {256, 98},  {256, 50}, {32, 18},  {256, 110}, {256, 82},  {256, 136}, // 16-23
    {1, 1},     {1, 2},     {1, 4},     {1, 8},    {1, 8},    {256, 56},  {1, 2},     {0, 0},    // 24-31
    {0, 0},     {0, 0},     {256, 54},  {256, 66}, {0, 0},    {0, 0},    {0, 0},     {32, 17},  // 32-39
};

constexpr uint64_t defaultAlignment = 32;

// Reads the header's little-endian fields in order, from the file in large
// pieces (the header of a real model holds its vocabulary: megabytes). Any
// read past the end leaves it failed for good. The file is read, not
// mapped: a copy that truncates it meanwhile must not end the app.
class HeaderReader {
public:
    HeaderReader(QFile& file, uint64_t size)
        : m_file(file)
        , m_size(size)
    {
    }

    bool failed() const { return m_failed; }
    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_failed ? 0 : m_size - m_position; }

    template <typename T>
    T read()
    {
        T value{};
        if (ensure(sizeof(T)))
            std::memcpy(&value, at(), sizeof(T));
        m_position += m_failed ? 0 : sizeof(T);
        return value;
    }

    QByteArray readString()
    {
        const uint64_t length = read<uint64_t>();
        // No name or text in a model's header comes near this; a length
        // beyond it is damage, not something to load.
        constexpr uint64_t longest = 64u << 20;
        if (length > longest)
            m_failed = true;
        if (!ensure(length))
            return {};
        QByteArray text(at(), qsizetype(length));
        m_position += length;
        return text;
    }

    // Steps over `bytes` without reading them.
    bool skip(uint64_t bytes)
    {
        if (m_failed || bytes > m_size - m_position)
            return fail();
        m_position += bytes;
        return true;
    }

private:
    const char* at() const { return m_buffer.constData() + (m_position - m_base); }

    bool fail()
    {
        m_failed = true;
        return false;
    }

    // The next `bytes` in the buffer, read from the file as needed.
    bool ensure(uint64_t bytes)
    {
        if (m_failed || bytes > m_size - m_position)
            return fail();
        const uint64_t end = m_position + bytes;
        if (end <= m_base + uint64_t(m_buffer.size()))
            return true;
        // Keep only what is still ahead, then read on from there.
        if (m_position >= m_base + uint64_t(m_buffer.size())) {
            m_buffer.clear();
            m_base = m_position;
            if (!m_file.seek(qint64(m_base)))
                return fail();
        } else {
            m_buffer.remove(0, qsizetype(m_position - m_base));
            m_base = m_position;
        }
        constexpr qint64 piece = 1 << 20;
        while (m_base + uint64_t(m_buffer.size()) < end) {
            const qint64 wanted = std::max<qint64>(piece, qint64(end - m_base) - m_buffer.size());
            const QByteArray more = m_file.read(wanted);
            if (more.isEmpty())
                return fail(); // shorter than it was a moment ago
            m_buffer += more;
        }
        return true;
    }

    QFile& m_file;
    uint64_t m_size;
    QByteArray m_buffer;
    uint64_t m_base = 0; // the file offset of the buffer's first byte
    uint64_t m_position = 0;
    bool m_failed = false;
};

enum ValueType : uint32_t {
    u8 = 0, i8, u16, i16, u32, i32, f32, boolean, string, array, u64, i64, f64,
};

std::optional<uint64_t> fixedSize(uint32_t type)
{
    switch (type) {
    case u8: case i8: case boolean: return 1;
    case u16: case i16: return 2;
    case u32: case i32: case f32: return 4;
    case u64: case i64: case f64: return 8;
    default: return std::nullopt;
    }
}

// Steps over one metadata value; false when it does not fit or is unknown.
bool skipValue(HeaderReader& reader, uint32_t type, int depth = 0)
{
    if (const auto size = fixedSize(type))
        return reader.skip(*size);
    if (type == string) {
        reader.readString();
        return !reader.failed();
    }
    if (type != array || depth > 0)
        return false;
    const uint32_t elementType = reader.read<uint32_t>();
    const uint64_t count = reader.read<uint64_t>();
    if (reader.failed())
        return false;
    if (const auto size = fixedSize(elementType))
        return count <= reader.remaining() / *size && reader.skip(count * *size);
    // Each string takes at least its length field.
    if (count > reader.remaining() / sizeof(uint64_t))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!skipValue(reader, elementType, depth + 1))
            return false;
    return true;
}

// The bytes of a tensor's data, when its type and shape say so.
std::optional<uint64_t> tensorBytes(uint32_t type, const uint64_t* dims, uint32_t dimCount)
{
    if (type >= std::size(typeSizes) || typeSizes[type].block == 0)
        return std::nullopt;
    const TypeSize size = typeSizes[type];
    if (dimCount == 0 || dims[0] % size.block != 0)
        return std::nullopt;
    uint64_t total = dims[0] / size.block * size.bytes;
    for (uint32_t d = 1; d < dimCount; ++d) {
        if (dims[d] != 0 && total > std::numeric_limits<uint64_t>::max() / dims[d])
            return std::nullopt;
        total *= dims[d];
    }
    return total;
}

QString examine(QFile& file, uint64_t size)
{
    HeaderReader reader(file, size);
    const uint32_t magic = reader.read<uint32_t>();
    if (reader.failed() || std::memcmp(&magic, "GGUF", 4) != 0)
        return QStringLiteral("not a GGUF model");
    const uint32_t version = reader.read<uint32_t>();
    const uint64_t tensorCount = reader.read<uint64_t>();
    const uint64_t valueCount = reader.read<uint64_t>();
    if (reader.failed())
        return QStringLiteral("its header is cut short");
    if (version < 2 || version > 3)
        return QStringLiteral("GGUF version %1 is not known").arg(version);
    if (tensorCount == 0)
        return QStringLiteral("it holds no tensors");

    uint64_t alignment = defaultAlignment;
    for (uint64_t i = 0; i < valueCount; ++i) {
        const QByteArray key = reader.readString();
        const uint32_t type = reader.read<uint32_t>();
        if (reader.failed())
            return QStringLiteral("its header is cut short");
        if (key == "general.alignment" && type == u32) {
            alignment = reader.read<uint32_t>();
            if (alignment == 0 || (alignment & (alignment - 1)) != 0)
                return QStringLiteral("its alignment is not a power of two");
        } else if (!skipValue(reader, type)) {
            return QStringLiteral("its header is cut short or damaged");
        }
    }

    uint64_t dataEnd = 0;
    for (uint64_t i = 0; i < tensorCount; ++i) {
        reader.readString();
        const uint32_t dimCount = reader.read<uint32_t>();
        if (reader.failed() || dimCount > 8)
            return QStringLiteral("its tensor list is cut short or damaged");
        uint64_t dims[8] = {};
        for (uint32_t d = 0; d < dimCount; ++d)
            dims[d] = reader.read<uint64_t>();
        const uint32_t type = reader.read<uint32_t>();
        const uint64_t offset = reader.read<uint64_t>();
        if (reader.failed())
            return QStringLiteral("its tensor list is cut short");
        // A type this check does not know still has its start in the file.
        const uint64_t bytes = tensorBytes(type, dims, dimCount).value_or(0);
        if (offset > std::numeric_limits<uint64_t>::max() - bytes)
            return QStringLiteral("a tensor lies beyond any file");
        dataEnd = std::max(dataEnd, offset + bytes);
    }
    const uint64_t dataStart = (reader.position() + alignment - 1) / alignment * alignment;
    if (dataStart > size || dataEnd > size - dataStart)
        return QStringLiteral("it is cut short (%1 of %2 bytes)").arg(size).arg(dataStart + dataEnd);
    return {};
}

// What tells one state of a file from the next: a file renamed into place
// may have the size and time of change of the one it replaced.
struct Remembered {
    QString path;
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;
    bool complete = false;
};

} // namespace

namespace GgufFileCheck {

QString problem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? QStringLiteral("it cannot be read") : QStringLiteral("it is missing");
    const qint64 size = file.size();
    if (size <= 0)
        return QStringLiteral("it is empty");
    return examine(file, uint64_t(size));
}

bool isComplete(const QString& path)
{
    static QMutex mutex;
    static Remembered last;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const QDateTime changed = info.metadataChangeTime();
    {
        const QMutexLocker lock(&mutex);
        if (last.path == path && last.size == size && last.modified == modified && last.changed == changed)
            return last.complete;
    }
    const bool complete = problem(path).isEmpty();
    const QMutexLocker lock(&mutex);
    last = {path, size, modified, changed, complete};
    return complete;
}

} // namespace GgufFileCheck
