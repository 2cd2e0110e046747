/*
 * Tests RecapEngine::downloadModel against a loopback HTTP server, whose base URL goes into
 * NIMBREL_MODEL_HOST before each test builds its engine. Both the current and the legacy app
 * folders are removed before and after every test, so each one starts with no models folder. The
 * fixture's follow() records every model state the engine publishes, which lets a test check the
 * whole sequence: connecting, progress, then ready or error. The cases cover a good download,
 * failures that must leave an older model file untouched, a full body that is still no whole
 * model, and a download that lands in a legacy folder.
 */
#include "common/AppPaths.h"
#include "engines/recap/RecapEngine.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The only path the server is asked for; every test serves its body or response here.
const QString kModelPath = QStringLiteral("/ggml-org/gemma-3-1b-it-GGUF/resolve/main/gemma-3-1b-it-Q4_K_M.gguf");

using TestFiles::readFile;
using TestFiles::writeFile;

// The engine's model host is a loopback server; the app folders start empty.
class RecapDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearFolders();
        // url(QString()) gives the server's base URL. It is set before any engine in the test is
        // constructed.
        qputenv("NIMBREL_MODEL_HOST", server.url(QString()).toString().toUtf8());
    }
    void TearDown() override { clearFolders(); }

    static void clearFolders()
    {
        const QDir support(AppPaths::applicationSupportFolder());
        // Both the current and the legacy folder go, because an existing legacy folder would
        // change where the engine puts the model.
        QDir(support.filePath(QStringLiteral("Nimbrel"))).removeRecursively();
        QDir(support.filePath(QStringLiteral("CorvelleEnhanced"))).removeRecursively();
    }

    // Keeps every state the engine publishes, in order, in `published`.
    void follow(RecapEngine& engine)
    {
        // The engine is also the connection's context, so the connection ends when the engine is
        // destroyed and the lambda never outlives its captured engine.
        QObject::connect(&engine, &RecapEngine::modelStateChanged, &engine,
                         [&engine, this] { published.append(engine.modelState()); });
    }

    // A download ends in either a ready state or an error state; any state that is not downloading
    // counts as settled.
    bool settled(const RecapEngine& engine) const { return !engine.modelState().isDownloading(); }

    LoopbackHttpServer server;
    QList<RecapModelState> published;
};

} // namespace

TEST_F(RecapDownloadTest, DownloadsTheModelIntoTheModelsFolder)
{
    // Extra bytes after a whole model do not make the file unwhole, since this body must still end
    // in a ready state.
    const QByteArray model = TinyGguf::bytes() + QByteArray(256 * 1024, '\x07');
    server.setBody(kModelPath, model);
    RecapEngine engine;
    // Spinning the loop for 20 ms lets the state published at start-up go out before follow()
    // connects, so that state is not recorded in published.
    TestEnvironment::waitUntil([] { return false; }, 20); // the start-up state
    follow(engine);

    engine.downloadModel();
    // The server's request list at the end shows only one request was made.
    engine.downloadModel(); // already downloading: ignored
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return settled(engine); }, 10000));

    // Connecting, then the figures of the transfer as it goes, then ready.
    ASSERT_GE(published.size(), 3);
    // The first state has progress 0.0. The state after it has progress 0.1 and carries the
    // downloading message.
    EXPECT_EQ(published.first(), RecapModelState::downloading(0.0, QStringLiteral("Connecting to Hugging Face...")));
    EXPECT_EQ(published.at(1), RecapModelState::downloading(0.1, QStringLiteral("Downloading AI Summary Model...")));
    double last = 0.1;
    // Every state between the second and the last must be downloading and must rise strictly above
    // the one before it. The last state is checked separately as ready.
    for (qsizetype i = 2; i + 1 < published.size(); ++i) {
        EXPECT_TRUE(published.at(i).isDownloading());
        EXPECT_EQ(published.at(i).message(), QStringLiteral("Downloading AI Summary Model..."));
        EXPECT_GT(published.at(i).progress(), last);
        last = published.at(i).progress();
    }
    EXPECT_GT(last, 0.1);
    // The ready state carries the model's file name, not its full path.
    EXPECT_EQ(published.last(), RecapModelState::ready(QStringLiteral("gemma-3-1b-it-Q4_K_M.gguf")));
    EXPECT_EQ(readFile(RecapEngine::modelPath()), model);
    EXPECT_EQ(server.requestedPaths(), QStringList{kModelPath});
    EXPECT_TRUE(RecapEngine::isModelReady());
}

TEST_F(RecapDownloadTest, AFailedDownloadKeepsTheOldModel)
{
    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
    } cases[] = {
        {"not found", {404, "text/plain", "Not Found", {}, -1, false}},
        {"an error page with status 200", {200, "text/html", "<html>Sign in</html>", {}, -1, false}},
        {"not a GGUF file", {200, "application/octet-stream", "PK\x03\x04zip", {}, -1, false}},
        {"cut short", {200, "application/octet-stream", QByteArray("GGUF") + QByteArray(4096, 'x'), {}, 100, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(RecapEngine::modelPath(), "GGUF the old model");
        server.setResponse(kModelPath, c.response);
        // Each case uses a fresh engine, so no state is carried over from the previous case.
        RecapEngine engine;
        engine.downloadModel();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return settled(engine); }, 10000));
        EXPECT_EQ(engine.modelState().kind(), RecapModelState::Kind::error);
        EXPECT_TRUE(engine.modelState().message().startsWith(QStringLiteral("Download failed: ")))
            << engine.modelState().message().toStdString();
        // The message must give a reason after the prefix, not the prefix alone.
        EXPECT_GT(engine.modelState().message().size(), QStringLiteral("Download failed: ").size());
        EXPECT_EQ(readFile(RecapEngine::modelPath()), "GGUF the old model");

        // A new request is taken after a failure.
        server.setBody(kModelPath, TinyGguf::bytes());
        engine.downloadModel();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return settled(engine); }, 10000));
        EXPECT_TRUE(engine.modelState().isReady());
        EXPECT_EQ(readFile(RecapEngine::modelPath()), TinyGguf::bytes());
    }
}

TEST_F(RecapDownloadTest, AWholeBodyThatIsNoWholeModelIsAFailure)
{
    // The server sends this body in full, but it is four bytes short of a whole model. The
    // transfer succeeds and the model check rejects it.
    server.setBody(kModelPath, TinyGguf::bytes().chopped(4));
    RecapEngine engine;
    engine.downloadModel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return settled(engine); }, 10000));
    EXPECT_EQ(engine.modelState().kind(), RecapModelState::Kind::error);
    EXPECT_TRUE(engine.modelState().message().startsWith(
        QStringLiteral("Download failed: the file is not a whole model (it is cut short")))
        << engine.modelState().message().toStdString();
    EXPECT_FALSE(RecapEngine::isModelReady());
}

// When only the legacy models folder exists, the model is downloaded into it and the current app
// folder is never created.
TEST_F(RecapDownloadTest, OnlyALegacyFolderReceivesTheModelThere)
{
    const QDir support(AppPaths::applicationSupportFolder());
    const QString legacyModels = support.filePath(QStringLiteral("CorvelleEnhanced/Models"));
    QDir().mkpath(legacyModels);
    server.setBody(kModelPath, TinyGguf::bytes());
    RecapEngine engine;
    engine.downloadModel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return settled(engine); }, 10000));
    EXPECT_TRUE(engine.modelState().isReady());
    EXPECT_EQ(readFile(QDir(legacyModels).filePath(QStringLiteral("gemma-3-1b-it-Q4_K_M.gguf"))), TinyGguf::bytes());
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("Nimbrel"))));
}
