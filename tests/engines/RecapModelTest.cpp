/*
 * Tests where RecapEngine keeps its model and how its published model state follows the model
 * file. Each case starts with neither the current nor the legacy app folder, and both are removed
 * again afterwards. modelsDirectory() prefers the current folder, falls back to an existing legacy
 * one, and creates the current one when neither exists. The engine publishes its start-up state
 * from the event loop. It then watches for a model that is renamed in, removed, written in place,
 * or growing until it is whole, and notices within seconds.
 */
#include "common/AppPaths.h"
#include "engines/recap/RecapEngine.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Each case starts with neither the current nor the legacy app folder.
class RecapModelTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        QDir(current()).removeRecursively();
        QDir(legacy()).removeRecursively();
    }
    static QString current() { return QDir(AppPaths::applicationSupportFolder()).filePath(QStringLiteral("Nimbrel")); }
    static QString legacy()
    {
        return QDir(AppPaths::applicationSupportFolder()).filePath(QStringLiteral("CorvelleEnhanced"));
    }
};

} // namespace

TEST_F(RecapModelTest, ModelsFolderPrefersTheCurrentOneAndKeepsALegacyOne)
{
    const QString currentModels = QDir(current()).filePath(QStringLiteral("Models"));
    const QString legacyModels = QDir(legacy()).filePath(QStringLiteral("Models"));

    // Neither: the current folder is made.
    EXPECT_EQ(RecapEngine::modelsDirectory(), currentModels);
    EXPECT_TRUE(QFileInfo(currentModels).isDir());
    clear();

    // Only the legacy folder: used as it is, nothing new is made.
    QDir().mkpath(legacyModels);
    EXPECT_EQ(RecapEngine::modelsDirectory(), legacyModels);
    EXPECT_EQ(RecapEngine::modelPath(), QDir(legacyModels).filePath(QStringLiteral("gemma-3-1b-it-Q4_K_M.gguf")));
    // The current app folder is not even created as a parent.
    EXPECT_FALSE(QFileInfo::exists(current()));

    // Both: the current one wins.
    QDir().mkpath(currentModels);
    EXPECT_EQ(RecapEngine::modelsDirectory(), currentModels);
}

// With no model, the state stays not downloaded. With a model written before construction, the
// state starts as not downloaded and changes exactly once, to ready, after the event loop runs.
TEST_F(RecapModelTest, StateAfterStartFollowsTheModelFile)
{
    {
        RecapEngine engine;
        QSignalSpy changed(&engine, &RecapEngine::modelStateChanged);
        EXPECT_FALSE(RecapEngine::isModelReady());
        // Spinning for 50 ms gives any queued state change time to arrive.
        TestEnvironment::waitUntil([] { return false; }, 50);
        EXPECT_EQ(engine.modelState(), RecapModelState::notDownloaded());
    }

    TinyGguf::write(RecapEngine::modelPath());
    RecapEngine engine;
    QSignalSpy changed(&engine, &RecapEngine::modelStateChanged);
    // isModelReady checks the file directly, but the engine's published state still lags until the
    // event loop runs.
    EXPECT_EQ(engine.modelState(), RecapModelState::notDownloaded()) << "published from the event loop";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(engine.modelState(), RecapModelState::ready(QStringLiteral("gemma-3-1b-it-Q4_K_M.gguf")));
    EXPECT_TRUE(RecapEngine::isModelReady());
}

TEST_F(RecapModelTest, AModelCopiedInOrTakenOutIsNoticedWithinTwoSeconds)
{
    RecapEngine engine;
    TestEnvironment::waitUntil([] { return false; }, 50);
    ASSERT_EQ(engine.modelState(), RecapModelState::notDownloaded());

    // Copied in by hand: written under another name, then renamed, as a file
    // manager does, and also written in place.
    const QString partial = QDir(RecapEngine::modelsDirectory()).filePath(QStringLiteral("copy.part"));
    // The partial file has another name, so it never counts as the model. Only the rename makes it
    // one.
    TinyGguf::write(partial);
    ASSERT_TRUE(QFile::rename(partial, RecapEngine::modelPath()));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return engine.modelState().isReady(); }, 2000));

    ASSERT_TRUE(QFile::remove(RecapEngine::modelPath()));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return engine.modelState() == RecapModelState::notDownloaded(); }, 2000));

    TinyGguf::write(RecapEngine::modelPath());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return engine.modelState().isReady(); }, 2000));
}

TEST_F(RecapModelTest, AModelFileCountsOnlyOnceItIsWhole)
{
    RecapEngine engine;
    TestEnvironment::waitUntil([] { return false; }, 50);
    const QByteArray whole = TinyGguf::bytes();
    // Each stage of a copy in place: created empty, then written in pieces.
    for (const qsizetype written : {qsizetype(0), qsizetype(3), whole.size() / 2, whole.size() - 1}) {
        TestFiles::writeFile(RecapEngine::modelPath(), whole.left(written));
        TestEnvironment::waitUntil([] { return false; }, 100);
        EXPECT_FALSE(RecapEngine::isModelReady()) << written;
        EXPECT_EQ(engine.modelState(), RecapModelState::notDownloaded()) << written;
    }
    // The last piece changes the file, not the folder.
    QFile file(RecapEngine::modelPath());
    // Appending the last byte changes the file's contents without adding or renaming anything in
    // the folder. The engine must still notice, within five seconds.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(whole.right(1));
    file.close();
    // The static check reads the file itself, so it is true at once, before the engine's state
    // catches up.
    EXPECT_TRUE(RecapEngine::isModelReady());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return engine.modelState().isReady(); }, 5000));
}
