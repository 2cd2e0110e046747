/*
 * Runs ffmpeg and mp3val on a file as child processes and turns what they print into what tests
 * compare: ffmpeg's warning text, the number of stereo frames ffmpeg decodes, and mp3val's warning
 * and error lines. The helper `run` waits for a tool and returns one of its output channels.
 * ffmpegLength starts its own process because it also checks the exit code, and it answers -1
 * instead of failing the test.
 */
#include "support/OutsideMp3Readers.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The tool's output; fails the current test when it cannot run.
QByteArray run(const QString& program, const QStringList& arguments, QProcess::ProcessChannel channel)
{
    QProcess process;
    // Input comes from the null device, so a tool that reads input gets end of file at once
    // instead of waiting out the two-minute limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A timeout or a crash fails the test and returns an empty array. A nonzero exit code alone
    // does not, so that tool's output is still returned.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run: " << process.errorString().toStdString();
        return {};
    }
    return channel == QProcess::StandardOutput ? process.readAllStandardOutput() : process.readAllStandardError();
}

} // namespace

namespace OutsideMp3Readers {

QString ffmpegWarnings(const QString& path)
{
    return QString::fromUtf8(run(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("warning"),
                                  QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                                  QStringLiteral("-")},
                                 QProcess::StandardError))
        .trimmed();
}

int64_t ffmpegLength(const QString& path)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"),
                                             QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    // Each decoded frame takes 4 bytes: 2 channels of 2-byte s16le samples. For example, 176,400
    // bytes of output are 44,100 frames.
    return process.readAllStandardOutput().size() / 4;
}

QStringList mp3valProblems(const QString& path)
{
    QStringList problems;
    const QString output = QString::fromUtf8(run(QStringLiteral("mp3val"), {path}, QProcess::StandardOutput));
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if ((line.startsWith(QLatin1String("WARNING")) || line.startsWith(QLatin1String("ERROR")))
            && !line.contains(QLatin1String("No supported tags in the file")))
            problems.append(line);
    }
    // When no INFO line appears, the whole output is kept as one problem. A file mp3val could not
    // read then shows up even without a WARNING or ERROR line.
    if (!output.contains(QLatin1String("INFO:")))
        problems.append(QStringLiteral("mp3val read no frames: ") + output);
    return problems;
}

} // namespace OutsideMp3Readers
