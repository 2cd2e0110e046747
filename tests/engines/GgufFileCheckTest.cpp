// Whether a model file is whole: the header read to its end, every tensor one
// the model library takes, and all their data present.

#include "engines/recap/GgufFileCheck.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <ggml.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using TinyGguf::put;
using TinyGguf::putString;

QByteArray withWord(QByteArray bytes, qsizetype at, quint64 value)
{
    const quint64 little = qToLittleEndian(value);
    bytes.replace(at, 8, QByteArray(reinterpret_cast<const char*>(&little), 8));
    return bytes;
}

struct Tensor {
    QList<int64_t> ne; // as listed: its count is the number of dimensions
    uint32_t type = 0; // 32-bit floats
    uint64_t offset = 0;
    QByteArray name = {};
};

// A model file as the library's writer lays it out: the header, padding to
// the alignment, then `dataBytes` of tensor data.
struct Model {
    QList<Tensor> tensors;
    uint64_t dataBytes = 0;
    uint64_t alignment = 32;
    uint32_t alignmentType = 4; // its key's value type when not 32: u32

    QByteArray bytes() const
    {
        QByteArray out("GGUF");
        put<uint32_t>(out, 3);
        put<uint64_t>(out, uint64_t(tensors.size()));
        put<uint64_t>(out, alignment == 32 ? 1 : 2);
        putString(out, "general.name");
        put<uint32_t>(out, 8); // a string
        putString(out, "crafted");
        if (alignment != 32) {
            putString(out, "general.alignment");
            put<uint32_t>(out, alignmentType);
            if (alignmentType == 10)
                put<uint64_t>(out, alignment);
            else
                put<uint32_t>(out, uint32_t(alignment));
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
};

// Some of ggml's tensor types by number, with their block of elements and its bytes.
constexpr uint32_t q4_0 = 2;    // 32 elements, 18 bytes
constexpr uint32_t retired = 4; // Q4_2, no longer read
constexpr uint32_t nvfp4 = 40;  // 64 elements, 36 bytes
constexpr uint32_t q1_0 = 41;   // 128 elements, 18 bytes
constexpr uint32_t q2_0 = 42;   // 64 elements, 18 bytes, newer than the speech library's ggml

TEST(GgufFileCheck, TellsAWholeModelFromEverythingElse)
{
    const QByteArray tiny = TinyGguf::bytes();
    // Where the tiny file's tensor count and its tensor's data offset stand.
    const qsizetype tensorCount = 8;
    const qsizetype offset = 91;
    const int64_t wraps = int64_t(1) << 62; // 2^62 floats: 2^64 bytes, 0 when the count wraps
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"whole", tiny, true},
        {"whole, with bytes after its data", tiny + QByteArray(100, 'x'), true},
        {"empty", {}, false},
        {"the magic alone", "GGUF", false},
        {"not a model", QByteArray("PK\x03\x04") + QByteArray(200, 'z'), false},
        {"cut inside the key", tiny.left(40), false},
        {"cut inside the tensor list", tiny.left(70), false},
        {"cut inside the data", tiny.chopped(1), false},
        {"no tensors", withWord(tiny, tensorCount, 0), false},
        {"more tensors than listed", withWord(tiny, tensorCount, 1000000), false},
        {"a tensor beyond the end", withWord(tiny, offset, 1u << 30), false},

        // Sizes that do not fit count as missing data, never as none.
        {"2^62 floats", Model{{{{wraps}}}, 0}.bytes(), false},
        {"2^62 floats over two dimensions", Model{{{{int64_t(1) << 32, int64_t(1) << 30}}}, 0}.bytes(), false},
        {"2^63 elements", Model{{{{int64_t(1) << 32, int64_t(1) << 31}}}, 0}.bytes(), false},
        {"a negative dimension", Model{{{{-1}}}, 0}.bytes(), false},

        // Types the library does not read.
        {"type 43, past the known ones", Model{{{{4}, 43}}, 16}.bytes(), false},
        {"a retired type", Model{{{{32}, retired}}, 20}.bytes(), false},
        {"type 2^31", Model{{{{4}, 0x80000000u}}, 16}.bytes(), false},

        // Shapes the library does not take.
        {"a first dimension of 33 in 32-element blocks", Model{{{{33}, q4_0}}, 36}.bytes(), false},
        {"a first dimension of 32 in 32-element blocks", Model{{{{32}, q4_0}}, 18}.bytes(), true},
        {"a row of 64 blocks by 2 rows", Model{{{{64, 2}, q4_0}}, 72}.bytes(), true},
        {"no dimensions", Model{{{{}}}, 4}.bytes(), false},
        {"four dimensions", Model{{{{1, 2, 1, 2}}}, 16}.bytes(), true},
        {"five dimensions", Model{{{{1, 1, 1, 1, 4}}}, 16}.bytes(), false},
        {"no elements", Model{{{{0, 5}}}, 0}.bytes(), true},
        {"a name of 63 bytes", Model{{{{4}, 0, 0, QByteArray(63, 'n')}}, 16}.bytes(), true},
        {"a name of 64 bytes", Model{{{{4}, 0, 0, QByteArray(64, 'n')}}, 16}.bytes(), false},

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

        // The newest types, as the runner's library sizes them.
        {"NVFP4", Model{{{{64}, nvfp4}}, 36}.bytes(), true},
        {"Q1_0", Model{{{{128}, q1_0}}, 18}.bytes(), true},
        {"Q2_0", Model{{{{64}, q2_0}}, 18}.bytes(), true},
        {"Q2_0, cut short", Model{{{{64}, q2_0}}, 17}.bytes(), false},
    };
    QTemporaryDir folder;
    int written = 0;
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::number(written++));
        TestFiles::writeFile(path, c.bytes);
        EXPECT_EQ(GgufFileCheck::problem(path).isEmpty(), c.whole)
            << c.name << ": " << GgufFileCheck::problem(path).toStdString();
        EXPECT_EQ(GgufFileCheck::isComplete(path), c.whole) << c.name;
    }
    EXPECT_FALSE(GgufFileCheck::isComplete(folder.filePath(QStringLiteral("missing"))));
}

TEST(GgufFileCheck, EveryTypeIsSizedAsTheModelLibrarySizesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.gguf"));
    for (int type = 0; type < GGML_TYPE_COUNT + 2; ++type) {
        SCOPED_TRACE(type < GGML_TYPE_COUNT ? ggml_type_name(ggml_type(type)) : "past the library's types");
        const int64_t block = type < GGML_TYPE_COUNT ? ggml_blck_size(ggml_type(type)) : 0;
        const uint64_t blockBytes = type < GGML_TYPE_COUNT ? ggml_type_size(ggml_type(type)) : 0;
        if (block == 0) {
            // Retired, or newer than this library; the runner's newer one
            // reads one more, tried above.
            if (uint32_t(type) == q2_0)
                continue;
            TestFiles::writeFile(path, Model{{{{256, 3}, uint32_t(type)}}, 4096}.bytes());
            EXPECT_FALSE(GgufFileCheck::isComplete(path));
            continue;
        }
        // Two blocks a row, three rows.
        const Model model{{{{2 * block, 3}, uint32_t(type)}}, 6 * blockBytes};
        TestFiles::writeFile(path, model.bytes());
        EXPECT_TRUE(GgufFileCheck::isComplete(path)) << GgufFileCheck::problem(path).toStdString();
        TestFiles::writeFile(path, model.bytes().chopped(1));
        EXPECT_FALSE(GgufFileCheck::isComplete(path));
    }
}

TEST(GgufFileCheck, AGeneratedModelIsWholeUntilItIsCut)
{
    const QString model = QDir(TestEnvironment::binaryDir()).filePath(QStringLiteral("tests/engines/tiny-llama.gguf"));
    const QByteArray bytes = TestFiles::readFile(model);
    ASSERT_GT(bytes.size(), 1000) << model.toStdString();
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("model.gguf"));
    for (const qsizetype kept : {bytes.size(), bytes.size() - 1, bytes.size() / 2, qsizetype(4096)}) {
        TestFiles::writeFile(copy, bytes.left(kept));
        EXPECT_EQ(GgufFileCheck::isComplete(copy), kept == bytes.size())
            << kept << ": " << GgufFileCheck::problem(copy).toStdString();
    }
}

TEST(GgufFileCheck, LaterChecksRunOnTheirOwnThreadAndAnswerOnTheAskersThread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.gguf"));
    TinyGguf::write(path);
    EXPECT_TRUE(GgufFileCheck::checkLater(path).result());
    EXPECT_EQ(GgufFileCheck::problemLater(folder.filePath(QStringLiteral("none"))).result(),
              QStringLiteral("it is missing"));

    QObject asker;
    std::optional<bool> answer;
    QThread* answeredOn = nullptr;
    GgufFileCheck::checkLater(path, &asker, [&](bool complete) {
        answer = complete;
        answeredOn = QThread::currentThread();
    });
    EXPECT_FALSE(answer) << "the answer waits for the event loop";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(answeredOn, QThread::currentThread());

    // An asker gone before the answer gets none.
    bool called = false;
    {
        QObject gone;
        GgufFileCheck::checkLater(path, &gone, [&](bool) { called = true; });
    }
    GgufFileCheck::checkLater(path).waitForFinished();
    TestEnvironment::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

} // namespace
