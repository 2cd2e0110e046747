#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Small model files crafted field by field, each with whether llama.cpp's
// loader takes it as whole; the model check and the bundled runner both
// judge the same table.
namespace CraftedGguf {

struct Tensor {
    QList<int64_t> ne; // as listed: its count is the number of dimensions
    uint32_t type = 0; // 32-bit floats
    uint64_t offset = 0;
    QByteArray name = {}; // "t" and its place when empty
};

// A model file as the library's writer lays it out: the header, padding to
// the alignment, then `dataBytes` of tensor data.
struct Model {
    QList<Tensor> tensors;
    uint64_t dataBytes = 0;
    uint64_t alignment = 32;
    uint32_t alignmentType = 4; // its key's value type when not 32: u32
    QByteArray alignmentKey = "general.alignment";
    QList<QByteArray> moreKeys = {}; // after the others, each with a byte for its value

    QByteArray bytes() const;
};

struct Case {
    const char* name;
    QByteArray bytes;
    bool whole;
    // Why the check refuses a file the runner's loader reads, where it does.
    const char* unlikeTheRunner = nullptr;
};

QList<Case> cases();

} // namespace CraftedGguf
