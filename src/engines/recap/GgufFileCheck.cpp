#include "engines/recap/GgufFileCheck.h"

#include "common/SerialQueue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t uint64Max = std::numeric_limits<uint64_t>::max();
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

// Block length in elements and block size in bytes of each tensor type, by
// its number, as the model library (ggml) has them; {0, 0} where a number
// was retired. The library refuses both those and numbers past the end.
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
    {64, 36},   {128, 18},  {64, 18},                                                           // 40-42
};

// The library's own bounds.
constexpr uint64_t defaultAlignment = 32;
constexpr uint32_t mostDimensions = 4;          // GGML_MAX_DIMS
constexpr uint64_t longestTensorName = 63;      // GGML_MAX_NAME with its terminator
constexpr uint64_t longestString = 1u << 30;    // GGUF_MAX_STRING_LENGTH
constexpr uint64_t mostArrayElements = 1u << 30; // GGUF_MAX_ARRAY_ELEMENTS

// `value` rounded up to a multiple of the power of two `alignment`; nothing
// when that does not fit.
std::optional<uint64_t> alignedUp(uint64_t value, uint64_t alignment)
{
    if (value > uint64Max - (alignment - 1))
        return std::nullopt;
    return (value + alignment - 1) & ~(alignment - 1);
}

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

    // Steps over a string and gives its length.
    uint64_t skipString()
    {
        const uint64_t length = read<uint64_t>();
        if (length > longestString)
            fail();
        else
            skip(length);
        return length;
    }

    // Reads a string and gives its length, handing its bytes to `take` in
    // pieces (a key may be a gigabyte long); one longer than `longest` is
    // stepped over unread.
    template <typename F>
    uint64_t readString(F take, uint64_t longest = longestString)
    {
        const uint64_t length = read<uint64_t>();
        if (length > longestString) {
            fail();
            return length;
        }
        if (length > longest) {
            skip(length);
            return length;
        }
        constexpr uint64_t piece = 1 << 20;
        for (uint64_t done = 0; done < length;) {
            const uint64_t bytes = std::min(piece, length - done);
            if (!ensure(bytes))
                break;
            take(QByteArrayView(at(), qsizetype(bytes)));
            m_position += bytes;
            done += bytes;
        }
        return length;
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
        reader.skipString();
        return !reader.failed();
    }
    if (type != array || depth > 0)
        return false;
    const uint32_t elementType = reader.read<uint32_t>();
    const uint64_t count = reader.read<uint64_t>();
    if (reader.failed() || count > mostArrayElements)
        return false;
    if (const auto size = fixedSize(elementType))
        return count <= reader.remaining() / *size && reader.skip(count * *size);
    // Each string takes at least its length field.
    if (elementType != string || count > reader.remaining() / sizeof(uint64_t))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!skipValue(reader, elementType, depth + 1))
            return false;
    return true;
}

// A name by a digest of its bytes: remembering every key and tensor name to
// find one given twice then costs the same few bytes a name, however long
// the names are (a key may be a gigabyte). Two names with one digest are
// taken for one: with SHA-256 that takes a collision nobody has found.
using NameDigest = std::array<char, 16>;

class NameDigester {
public:
    void add(QByteArrayView bytes) { m_hash.addData(bytes); }

    NameDigest result() const
    {
        NameDigest digest;
        std::memcpy(digest.data(), m_hash.resultView().data(), digest.size());
        return digest;
    }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// Whether any name is there twice.
bool anyTwice(std::vector<NameDigest>& names)
{
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// A tensor's shape: the extent of each of its four dimensions, 1 past the
// ones the file lists.
using Shape = int64_t[mostDimensions];

// The bytes of a tensor's data as the library counts them, or nothing when
// the library refuses the tensor: a type it does not know, a first dimension
// that is not whole blocks, or more elements or bytes than it can count.
std::optional<uint64_t> tensorBytes(uint32_t type, const Shape& ne)
{
    if (type >= std::size(typeSizes) || typeSizes[type].block == 0)
        return std::nullopt;
    const TypeSize size = typeSizes[type];
    if (uint64_t(ne[0]) % size.block != 0)
        return std::nullopt;
    if (std::find(std::begin(ne), std::end(ne), 0) != std::end(ne))
        return 0;
    // The element count stays below the largest signed 64-bit number.
    if (int64Max / ne[1] <= ne[0] || int64Max / ne[2] <= ne[0] * ne[1] || int64Max / ne[3] <= ne[0] * ne[1] * ne[2])
        return std::nullopt;
    const uint64_t blocks = uint64_t(ne[0] * ne[1] * ne[2] * ne[3]) / size.block;
    if (blocks > uint64Max / size.bytes)
        return std::nullopt;
    return blocks * size.bytes;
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
    // Counts are signed in the library. Each key takes at least a length, a
    // byte and a type; each tensor a name's length, a dimension, a type and
    // an offset: a count beyond that cannot be in the file.
    if (valueCount > reader.remaining() / (8 + 1 + 4) || tensorCount > reader.remaining() / (8 + 4 + 8 + 4 + 8))
        return QStringLiteral("its header is cut short");

    // Keys are told apart by all their bytes. The alignment, though, is
    // looked up by its name as a C string: the first key that reads so up to
    // a zero byte is the one the library takes, and any later one is not.
    uint64_t alignment = defaultAlignment;
    bool alignmentFound = false;
    const QByteArray alignmentKey = QByteArrayLiteral("general.alignment");
    std::vector<NameDigest> keys;
    for (uint64_t i = 0; i < valueCount; ++i) {
        NameDigester digest;
        QByteArray start; // enough of the key to tell the alignment's name
        const uint64_t keyLength = reader.readString([&](QByteArrayView piece) {
            digest.add(piece);
            start.append(piece.first(std::min(piece.size(), alignmentKey.size() + 1 - start.size())));
        });
        const uint32_t type = reader.read<uint32_t>();
        if (reader.failed())
            return QStringLiteral("its header is cut short");
        if (keyLength == 0)
            return QStringLiteral("its header is damaged");
        keys.push_back(digest.result());
        if (const qsizetype zero = start.indexOf('\0'); zero >= 0)
            start.truncate(zero);
        if (!alignmentFound && start == alignmentKey) {
            alignmentFound = true;
            if (type != u32)
                return QStringLiteral("its alignment is not a 32-bit number");
            alignment = reader.read<uint32_t>();
            if (alignment == 0 || (alignment & (alignment - 1)) != 0)
                return QStringLiteral("its alignment is not a power of two");
        } else if (!skipValue(reader, type)) {
            return QStringLiteral("its header is cut short or damaged");
        }
    }
    if (anyTwice(keys))
        return QStringLiteral("its header has a key twice");

    // The library wants each tensor's data right after the one before,
    // padded to the alignment; the loader wants each inside the file.
    // Tensor names are kept as C strings: two that agree up to a zero byte
    // are the same name. A tensor without dimensions holds one value.
    uint64_t nextOffset = 0;
    uint64_t dataEnd = 0;
    std::vector<NameDigest> names;
    for (uint64_t i = 0; i < tensorCount; ++i) {
        NameDigester digest;
        bool ended = false;
        const uint64_t nameLength = reader.readString(
            [&](QByteArrayView piece) {
                const qsizetype zero = piece.indexOf('\0');
                if (!ended)
                    digest.add(zero < 0 ? piece : piece.first(zero));
                ended = ended || zero >= 0;
            },
            longestTensorName);
        const uint32_t dimCount = reader.read<uint32_t>();
        if (reader.failed())
            return QStringLiteral("its tensor list is cut short");
        if (nameLength > longestTensorName)
            return QStringLiteral("a tensor's name is too long");
        names.push_back(digest.result());
        if (dimCount > mostDimensions)
            return QStringLiteral("a tensor has %1 dimensions").arg(dimCount);
        Shape ne = {1, 1, 1, 1};
        for (uint32_t d = 0; d < dimCount; ++d)
            ne[d] = reader.read<int64_t>();
        const uint32_t type = reader.read<uint32_t>();
        const uint64_t offset = reader.read<uint64_t>();
        if (reader.failed())
            return QStringLiteral("its tensor list is cut short");
        if (std::any_of(std::begin(ne), std::end(ne), [](int64_t n) { return n < 0; }))
            return QStringLiteral("a tensor's shape is damaged");
        if (type >= std::size(typeSizes) || typeSizes[type].block == 0)
            return QStringLiteral("a tensor's type (%1) is not known").arg(type);
        const std::optional<uint64_t> bytes = tensorBytes(type, ne);
        if (!bytes)
            return QStringLiteral("a tensor's shape does not fit its type");
        if (offset != nextOffset)
            return QStringLiteral("a tensor's data is not where the list puts it");
        const std::optional<uint64_t> padded = alignedUp(*bytes, alignment);
        if (!padded || *padded > uint64Max - nextOffset)
            return QStringLiteral("its tensors are larger than any file");
        nextOffset += *padded;
        dataEnd = std::max(dataEnd, offset + *bytes);
    }
    if (anyTwice(names))
        return QStringLiteral("two of its tensors have one name");
    const std::optional<uint64_t> dataStart = alignedUp(reader.position(), alignment);
    if (!dataStart || *dataStart > size || dataEnd > size - *dataStart) {
        const uint64_t needed = dataStart && dataEnd <= uint64Max - *dataStart ? *dataStart + dataEnd : uint64Max;
        return QStringLiteral("it is cut short (%1 of %2 bytes)").arg(size).arg(needed);
    }
    return {};
}

// What tells one state of a file from the next: a file renamed into place
// may have the size and time of change of the one it replaced.
struct FileState {
    QString path;
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;

    static std::optional<FileState> of(const QString& path)
    {
        const QFileInfo info(path);
        if (!info.isFile())
            return std::nullopt;
        return FileState{path, info.size(), info.lastModified(), info.metadataChangeTime()};
    }

    friend bool operator==(const FileState&, const FileState&) = default;
};

// The last answer and the file state it was given for.
struct Remembered {
    QMutex mutex;
    std::optional<FileState> state;
    bool complete = false;

    std::optional<bool> answerFor(const FileState& now)
    {
        const QMutexLocker lock(&mutex);
        return state == now ? std::optional<bool>(complete) : std::nullopt;
    }

    void keep(const FileState& then, bool answer)
    {
        const QMutexLocker lock(&mutex);
        state = then;
        complete = answer;
    }
};

Remembered& remembered()
{
    static Remembered* answers = new Remembered; // outlives every check still running at exit
    return *answers;
}

SerialQueue& checks()
{
    static SerialQueue* queue = new SerialQueue(QStringLiteral("com.tarvell.nimbrel.modelcheck"),
                                                SerialQueue::Priority::Utility);
    return *queue;
}

// problem(), remembered for the state the file had before it was read: a
// file that changes meanwhile is read again next time.
QString problemRemembered(const QString& path)
{
    const std::optional<FileState> before = FileState::of(path);
    const QString why = GgufFileCheck::problem(path);
    if (before)
        remembered().keep(*before, why.isEmpty());
    return why;
}

// Hands the future's answer to `answered` on `context`'s thread; the watcher
// goes with `context`, and the answer with it.
template <typename T, typename F>
void deliver(const QFuture<T>& future, QObject* context, F answered)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, answered = std::move(answered)] {
        watcher->deleteLater();
        answered(watcher->result());
    });
    watcher->setFuture(future);
}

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
    const std::optional<FileState> now = FileState::of(path);
    if (!now)
        return false;
    if (const std::optional<bool> answer = remembered().answerFor(*now))
        return *answer;
    return problemRemembered(path).isEmpty();
}

QFuture<bool> checkLater(const QString& path)
{
    return checks().async([path] { return isComplete(path); });
}

QFuture<QString> problemLater(const QString& path)
{
    return checks().async([path] { return problemRemembered(path); });
}

void checkLater(const QString& path, QObject* context, std::function<void(bool)> answered)
{
    deliver(checkLater(path), context, std::move(answered));
}

void problemLater(const QString& path, QObject* context, std::function<void(const QString&)> answered)
{
    deliver(problemLater(path), context, std::move(answered));
}

} // namespace GgufFileCheck
