// Whether a model file is whole: the header read to its end and every
// tensor's data present.

#include "engines/recap/GgufFileCheck.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray withWord(QByteArray bytes, qsizetype at, quint64 value)
{
    const quint64 little = qToLittleEndian(value);
    bytes.replace(at, 8, QByteArray(reinterpret_cast<const char*>(&little), 8));
    return bytes;
}

TEST(GgufFileCheck, TellsAWholeModelFromEverythingElse)
{
    const QByteArray tiny = TinyGguf::bytes();
    // Where the tiny file's tensor count and its tensor's data offset stand.
    const qsizetype tensorCount = 8;
    const qsizetype offset = 91;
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
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        TestFiles::writeFile(path, c.bytes);
        EXPECT_EQ(GgufFileCheck::problem(path).isEmpty(), c.whole)
            << c.name << ": " << GgufFileCheck::problem(path).toStdString();
        EXPECT_EQ(GgufFileCheck::isComplete(path), c.whole) << c.name;
    }
    EXPECT_FALSE(GgufFileCheck::isComplete(folder.filePath(QStringLiteral("missing"))));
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

} // namespace
