// Whether a model file is whole: the header read to its end, every tensor one
// the model library takes, and all their data present.

#include "engines/recap/GgufFileCheck.h"

#include "CraftedGguf.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <ggml.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using CraftedGguf::Model;

constexpr uint32_t q2_0 = 42; // newer than the speech library's ggml

// Each crafted case is written to its own numbered file. problem() is empty exactly when the case
// is whole, and isComplete() must agree with it.
TEST(GgufFileCheck, TellsAWholeModelFromEverythingElse)
{
    QTemporaryDir folder;
    int written = 0;
    for (const CraftedGguf::Case& c : CraftedGguf::cases()) {
        const QString path = folder.filePath(QString::number(written++));
        TestFiles::writeFile(path, c.bytes);
        EXPECT_EQ(GgufFileCheck::problem(path).isEmpty(), c.whole)
            << c.name << ": " << GgufFileCheck::problem(path).toStdString();
        EXPECT_EQ(GgufFileCheck::isComplete(path), c.whole) << c.name;
    }
    // A path that was never written is not complete.
    EXPECT_FALSE(GgufFileCheck::isComplete(folder.filePath(QStringLiteral("missing"))));
}

TEST(GgufFileCheck, EveryTypeIsSizedAsTheModelLibrarySizesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.gguf"));
    // The loop runs two past the library's last type, so type numbers this ggml does not know are
    // tried as well.
    for (int type = 0; type < GGML_TYPE_COUNT + 2; ++type) {
        SCOPED_TRACE(type < GGML_TYPE_COUNT ? ggml_type_name(ggml_type(type)) : "past the library's types");
        const int64_t block = type < GGML_TYPE_COUNT ? ggml_blck_size(ggml_type(type)) : 0;
        const uint64_t blockBytes = type < GGML_TYPE_COUNT ? ggml_type_size(ggml_type(type)) : 0;
        // A block size of 0 means this library cannot size the type, and a model using it must be
        // judged not whole.
        if (block == 0) {
            // Retired, or newer than this library; the runner's newer one
            // reads one more, tried above.
            if (uint32_t(type) == q2_0)
                continue;
            // A 256 by 3 tensor of the unsizable type with 4096 data bytes. With no way to size
            // the type, the check cannot call the model whole.
            TestFiles::writeFile(path, Model{{{{256, 3}, uint32_t(type)}}, 4096}.bytes());
            EXPECT_FALSE(GgufFileCheck::isComplete(path));
            continue;
        }
        // Two blocks a row, three rows.
        const Model model{{{{2 * block, 3}, uint32_t(type)}}, 6 * blockBytes};
        TestFiles::writeFile(path, model.bytes());
        EXPECT_TRUE(GgufFileCheck::isComplete(path)) << GgufFileCheck::problem(path).toStdString();
        // Cutting one byte leaves the last tensor's data short, which must fail.
        TestFiles::writeFile(path, model.bytes().chopped(1));
        EXPECT_FALSE(GgufFileCheck::isComplete(path));
    }
}

TEST(GgufFileCheck, AGeneratedModelIsWholeUntilItIsCut)
{
    const QString model = QDir(TestEnvironment::binaryDir()).filePath(QStringLiteral("tests/engines/tiny-llama.gguf"));
    const QByteArray bytes = TestFiles::readFile(model);
    // Guards against a missing or near-empty generated model before it is cut.
    ASSERT_GT(bytes.size(), 1000) << model.toStdString();
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("model.gguf"));
    // Four lengths are tried: the full file, one byte short, half, and the first 4096 bytes. Only
    // the full length is expected to be whole.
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
    // result() blocks until the worker thread has answered.
    EXPECT_TRUE(GgufFileCheck::checkLater(path).result());
    // A missing file gives this exact problem text.
    EXPECT_EQ(GgufFileCheck::problemLater(folder.filePath(QStringLiteral("none"))).result(),
              QStringLiteral("it is missing"));

    QObject asker;
    std::optional<bool> answer;
    QThread* answeredOn = nullptr;
    GgufFileCheck::checkLater(path, &asker, [&](bool complete) {
        answer = complete;
        answeredOn = QThread::currentThread();
    });
    // The callback is never run inside checkLater itself.
    EXPECT_FALSE(answer) << "the answer waits for the event loop";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    // The answer arrives on the thread that asked, not on the worker thread.
    EXPECT_EQ(answeredOn, QThread::currentThread());

    // An asker gone before the answer gets none.
    bool called = false;
    {
        QObject gone;
        // The asker is destroyed at the end of the block, before any answer can arrive.
        GgufFileCheck::checkLater(path, &gone, [&](bool) { called = true; });
    }
    // Waiting for a further check, then spinning the loop for 50 ms, gives a queued callback to
    // the destroyed asker its chance to run.
    GgufFileCheck::checkLater(path).waitForFinished();
    TestEnvironment::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

} // namespace
