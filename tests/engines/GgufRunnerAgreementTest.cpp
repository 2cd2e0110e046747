// The model check's table judged by the bundled runner itself: llama.cpp's
// loader logs that it loaded the header's metadata only once its reader took
// the header and every tensor's data lies inside the file.

#include "engines/recap/GgufFileCheck.h"

#include "CraftedGguf.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Whether the runner's loader reads `path` as a whole model file; nothing
// when the runner did not finish.
std::optional<bool> runnerReads(const QString& runner, const QString& path, QByteArray* log)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Verbose, for the loader's line; no file gets as far as generating.
    process.start(runner, {QStringLiteral("-m"), path, QStringLiteral("-v"), QStringLiteral("-n"), QStringLiteral("1"),
                           QStringLiteral("-p"), QStringLiteral("x"), QStringLiteral("--no-warmup")});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    *log = process.readAll();
    return log->contains("llama_model_loader: loaded meta data with");
}

TEST(GgufRunnerAgreement, TheRunnerReadsWhatTheCheckCallsWhole)
{
    const QString runner = QDir(TestEnvironment::depsDir()).filePath(QStringLiteral("llama/bin/llama-completion"));
    ASSERT_TRUE(QFileInfo(runner).isExecutable()) << "scripts/setup builds " << runner.toStdString();
    QTemporaryDir folder;
    int written = 0;
    for (const CraftedGguf::Case& c : CraftedGguf::cases()) {
        if (c.unlikeTheRunner)
            continue;
        const QString path = folder.filePath(QString::number(written++) + QStringLiteral(".gguf"));
        TestFiles::writeFile(path, c.bytes);
        QByteArray log;
        const std::optional<bool> reads = runnerReads(runner, path, &log);
        ASSERT_TRUE(reads.has_value()) << c.name << ": the runner did not finish";
        EXPECT_EQ(*reads, c.whole) << c.name << "\n" << log.right(2000).toStdString();
        EXPECT_EQ(GgufFileCheck::problem(path).isEmpty(), *reads) << c.name;
    }
}

} // namespace
