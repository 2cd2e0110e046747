#include "CraftedGguf.h"

#include "support/TinyGguf.h"

#include <QtEndian>

namespace CraftedGguf {

namespace {

using TinyGguf::put;
using TinyGguf::putString;

QByteArray withWord(QByteArray bytes, qsizetype at, quint64 value)
{
    const quint64 little = qToLittleEndian(value);
    bytes.replace(at, 8, QByteArray(reinterpret_cast<const char*>(&little), 8));
    return bytes;
}

// Some of ggml's tensor types by number, with their block of elements and its bytes.
constexpr uint32_t q4_0 = 2;    // 32 elements, 18 bytes
constexpr uint32_t retired = 4; // Q4_2, no longer read
constexpr uint32_t nvfp4 = 40;  // 64 elements, 36 bytes
constexpr uint32_t q1_0 = 41;   // 128 elements, 18 bytes
constexpr uint32_t q2_0 = 42;   // 64 elements, 18 bytes, newer than the speech library's ggml

} // namespace

QByteArray Model::bytes() const
{
    const bool aligned = alignment != 32;
    QByteArray out("GGUF");
    put<uint32_t>(out, 3);
    put<uint64_t>(out, uint64_t(tensors.size()));
    put<uint64_t>(out, uint64_t(1 + (aligned ? 1 : 0) + moreKeys.size()));
    putString(out, "general.name");
    put<uint32_t>(out, 8); // a string
    putString(out, "crafted");
    if (aligned) {
        putString(out, alignmentKey);
        put<uint32_t>(out, alignmentType);
        if (alignmentType == 10)
            put<uint64_t>(out, alignment);
        else
            put<uint32_t>(out, uint32_t(alignment));
    }
    for (const QByteArray& key : moreKeys) {
        putString(out, key);
        put<uint32_t>(out, 0); // u8
        put<uint8_t>(out, 1);
    }
    for (qsizetype i = 0; i < tensors.size(); ++i) {
        const Tensor& t = tensors.at(i);
        putString(out, t.name.isEmpty() ? "t" + QByteArray::number(i) : t.name);
        put<uint32_t>(out, uint32_t(t.ne.size()));
        for (const int64_t n : t.ne)
            put<int64_t>(out, n);
        put<uint32_t>(out, t.type);
        put<uint64_t>(out, t.offset);
    }
    while (uint64_t(out.size()) % alignment != 0)
        out.append('\0');
    return out + QByteArray(qsizetype(dataBytes), '\0');
}

QList<Case> cases()
{
    const QByteArray tiny = TinyGguf::bytes();
    // Where the tiny file's tensor count and its tensor's data offset stand.
    const qsizetype tensorCount = 8;
    const qsizetype offset = 91;
    const int64_t wraps = int64_t(1) << 62; // 2^62 floats: 2^64 bytes, 0 when the count wraps
    const int64_t big = int64_t(1) << 32;
    // Longer than one piece of the check's reading.
    const QByteArray longKey(3 << 19, 'k');
    const QByteArray nul("\0", 1);
    return {
        {"whole", tiny, true},
        {"whole, with bytes after its data", tiny + QByteArray(100, 'x'), true},
        {"empty", {}, false},
        {"the magic alone", "GGUF", false},
        {"not a model", QByteArray("PK\x03\x04") + QByteArray(200, 'z'), false},
        {"cut inside the key", tiny.left(40), false},
        {"cut inside the tensor list", tiny.left(70), false},
        {"cut inside the data", tiny.chopped(1), false},
        {"no tensors", withWord(tiny, tensorCount, 0), false, "its loader reads the header, then finds no weights"},
        {"more tensors than listed", withWord(tiny, tensorCount, 1000000), false},
        {"a tensor beyond the end", withWord(tiny, offset, 1u << 30), false},

        // Sizes that do not fit count as missing data, never as none.
        {"2^62 floats", Model{{{{wraps}}}, 0}.bytes(), false},
        {"2^62 floats over two dimensions", Model{{{{int64_t(1) << 32, int64_t(1) << 30}}}, 0}.bytes(), false},
        {"2^63 elements", Model{{{{int64_t(1) << 32, int64_t(1) << 31}}}, 0}.bytes(), false},
        {"2^96 elements, a count that wraps to none", Model{{{{big, big, big}}}, 0}.bytes(), false,
         "its element count wraps to none"},
        {"a negative dimension", Model{{{{-1}}}, 0}.bytes(), false},

        // Types the library does not read.
        {"type 43, past the known ones", Model{{{{4}, 43}}, 16}.bytes(), false},
        {"a retired type", Model{{{{32}, retired}}, 20}.bytes(), false},
        {"type 2^31", Model{{{{4}, 0x80000000u}}, 16}.bytes(), false},

        // Shapes the library does not take.
        {"a first dimension of 33 in 32-element blocks", Model{{{{33}, q4_0}}, 36}.bytes(), false},
        {"a first dimension of 32 in 32-element blocks", Model{{{{32}, q4_0}}, 18}.bytes(), true},
        {"a row of 64 blocks by 2 rows", Model{{{{64, 2}, q4_0}}, 72}.bytes(), true},
        {"no dimensions: one value", Model{{{{}}}, 4}.bytes(), true},
        {"no dimensions, the value cut short", Model{{{{}}}, 3}.bytes(), false},
        {"four dimensions", Model{{{{1, 2, 1, 2}}}, 16}.bytes(), true},
        {"five dimensions", Model{{{{1, 1, 1, 1, 4}}}, 16}.bytes(), false},
        {"no elements", Model{{{{0, 5}}}, 0}.bytes(), true},
        {"a name of 63 bytes", Model{{{{4}, 0, 0, QByteArray(63, 'n')}}, 16}.bytes(), true},
        {"a name of 64 bytes", Model{{{{4}, 0, 0, QByteArray(64, 'n')}}, 16}.bytes(), false},

        // Names: keys by all their bytes, tensor names up to a zero byte.
        {"a key twice", Model{{{{4}}}, 16, 32, 4, {}, {"general.name"}}.bytes(), false},
        {"two keys alike up to a zero byte", Model{{{{4}}}, 16, 32, 4, {}, {"a" + nul + "x", "a" + nul + "y"}}.bytes(),
         true},
        {"a long key twice", Model{{{{4}}}, 16, 32, 4, {}, {longKey, longKey}}.bytes(), false},
        {"two long keys, unlike in their last byte",
         Model{{{{4}}}, 16, 32, 4, {}, {longKey, longKey.chopped(1) + 'l'}}.bytes(), true},
        {"a tensor name twice", Model{{{{3}, 0, 0, "w"}, {{4}, 0, 32, "w"}}, 48}.bytes(), false},
        {"two tensor names alike up to a zero byte",
         Model{{{{3}, 0, 0, "w" + nul + "a"}, {{4}, 0, 32, "w" + nul + "b"}}, 48}.bytes(), false},
        {"two tensor names, one the start of the other",
         Model{{{{3}, 0, 0, "w"}, {{4}, 0, 32, "w2"}}, 48}.bytes(), true},

        // The data of each tensor follows the one before, padded to the alignment.
        {"two tensors, the second after the first's padding", Model{{{{3}}, {{4}, 0, 32}}, 48}.bytes(), true},
        {"two tensors, the second's data cut short", Model{{{{3}}, {{4}, 0, 32}}, 47}.bytes(), false},
        {"two tensors, the second without the padding", Model{{{{3}}, {{4}, 0, 12}}, 28}.bytes(), false},
        {"two tensors with a gap between", Model{{{{3}}, {{4}, 0, 64}}, 80}.bytes(), false},
        {"two tensors at the same place", Model{{{{4}}, {{4}, 0, 0}}, 16}.bytes(), false},
        {"aligned to 64", Model{{{{3}}, {{4}, 0, 64}}, 80, 64}.bytes(), true},
        {"aligned to 64, data cut short", Model{{{{3}}, {{4}, 0, 64}}, 79, 64}.bytes(), false},
        {"an alignment of 48", Model{{{{4}}}, 16, 48}.bytes(), false},
        {"an alignment given as a 64-bit number", Model{{{{4}}}, 16, 64, 10}.bytes(), false},
        // The alignment is found by its name as a C string, the first such key only.
        {"aligned to 64 by a key named so up to a zero byte",
         Model{{{{3}}, {{4}, 0, 64}}, 80, 64, 4, "general.alignment" + nul + "x"}.bytes(), true},
        {"aligned to 64, then a byte under the alignment's name up to a zero byte",
         Model{{{{3}}, {{4}, 0, 64}}, 80, 64, 4, "general.alignment", {"general.alignment" + nul}}.bytes(), true},
        {"a key named like the alignment with more after it",
         Model{{{{3}}, {{4}, 0, 64}}, 80, 64, 4, "general.alignments"}.bytes(), false},

        // The newest types, as the runner's library sizes them.
        {"NVFP4", Model{{{{64}, nvfp4}}, 36}.bytes(), true},
        {"Q1_0", Model{{{{128}, q1_0}}, 18}.bytes(), true},
        {"Q2_0", Model{{{{64}, q2_0}}, 18}.bytes(), true},
        {"Q2_0, cut short", Model{{{{64}, q2_0}}, 17}.bytes(), false},
    };
}

} // namespace CraftedGguf
