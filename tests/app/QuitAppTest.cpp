// The real app quit at awkward moments, as a user does: during a long merge,
// and while the last save of the library is slow (a slow or network home),
// with a second start right after.
#include "AppUnderTest.h"

#include "models/RecordingItem.h"
#include "models/RecordingsStorage.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using TestEnvironment::waitUntil;

namespace {

// What a second start prints while the first is still saving, and once it runs.
const QByteArray waitingLine = "[App] Waiting for the running Nimbrel to finish saving";
const QByteArray takeOverLine = "[App] The running Nimbrel has finished; starting.";

class QuittingApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb")) << "runs on the test X server";
        ASSERT_TRUE(m_app.isValid());
        ASSERT_TRUE(QDir().mkpath(recordings()));
        // A merge files its result without waiting for a speech model.
        m_app.storeSetting(QStringLiteral("nimbrel_autoTranscribe"), QStringLiteral("false"));
    }

    QString appFolder() const { return m_app.dataDir() + QStringLiteral("/Nimbrel"); }
    QString recordings() const { return appFolder() + QStringLiteral("/Recordings"); }
    QString index() const { return appFolder() + QStringLiteral("/recordings.json"); }
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QStringList scratchIn(const QString& folder) const
    {
        return filesIn(folder).filter(QStringLiteral("_temp_"));
    }

    // A CBR MP3 of `minutes` minutes: one minute of tone, repeated frame for frame.
    static void writeLongTone(const QString& path, int minutes, int hz)
    {
        const QString minute = path + QStringLiteral(".minute");
        const QString made = AppUnderTest::run(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=%1:duration=60 -ac 2 -ar 44100 "
                            "-b:a 192k -f mp3 -write_xing 0 -id3v2_version 0 -write_id3v1 0 -map_metadata -1 '%2' "
                            "</dev/null && echo made")
                 .arg(hz)
                 .arg(minute)});
        ASSERT_EQ(made, QStringLiteral("made")) << "ffmpeg could not write the fixture";
        const QByteArray oneMinute = TestFiles::readFile(minute);
        QFile::remove(minute);
        TestFiles::writeFile(path, oneMinute.repeated(minutes));
    }

    // The library index lists `items` (newest first).
    void writeIndex(const QList<RecordingItem>& items) const
    {
        TestFiles::writeFile(index(), RecordingsStorage::encodeIndex(items));
    }

    RecordingItem listed(const QString& title, const QString& fileName, double seconds, int minutesAgo) const
    {
        RecordingItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.fileName = fileName;
        item.createdAt = Date::now().addingSeconds(-minutesAgo * 60.0);
        item.duration = seconds;
        item.fileSizeBytes = QFileInfo(QDir(recordings()).filePath(fileName)).size();
        // Bars that need no repair, so the start reads no audio.
        for (int bar = 0; bar < 120; ++bar)
            item.waveformSamples.append(0.2f + 0.06f * float(bar % 10));
        return item;
    }

    std::optional<QString> mainWindow()
    {
        std::optional<QString> window;
        waitUntil([&] { return (window = AppUnderTest::visibleWindow()).has_value(); }, 20000);
        // The library is read on the loop's first turns and the window drawn.
        QThread::msleep(1500);
        return window;
    }

    static void keys(const QString& keys)
    {
        AppUnderTest::run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                                 QStringLiteral("150")}
                                                         + keys.split(QLatin1Char(' ')));
        QThread::msleep(400);
    }

    // The output of `process` collected so far.
    QByteArray& said(QProcess& process)
    {
        QByteArray& seen = m_output[&process];
        seen += process.readAll();
        return seen;
    }

    AppUnderTest m_app;
    std::map<QProcess*, QByteArray> m_output;
};

TEST_F(QuittingApp, QuitDuringALongMergeEndsAtOnceAndLeavesOnlyTheRecordings)
{
    // An hour of audio to join: a merge of many seconds on any machine.
    ASSERT_NO_FATAL_FAILURE(writeLongTone(QDir(recordings()).filePath(QStringLiteral("Alpha.mp3")), 30, 440));
    ASSERT_NO_FATAL_FAILURE(writeLongTone(QDir(recordings()).filePath(QStringLiteral("Beta.mp3")), 30, 660));
    writeIndex({listed(QStringLiteral("Alpha"), QStringLiteral("Alpha.mp3"), 1800, 10),
                listed(QStringLiteral("Beta"), QStringLiteral("Beta.mp3"), 1800, 20)});
    const QStringList recordingsBefore = filesIn(recordings());

    QProcess& app = m_app.start();
    const std::optional<QString> window = mainWindow();
    ASSERT_TRUE(window) << said(app).toStdString();
    // By keyboard: the selected (newest) row's menu, "Merge with other
    // recordings...", the next row picked, "Merge (2)", and the confirmation.
    AppUnderTest::pressOn(*window, QStringLiteral("shift+F10"));
    QThread::msleep(400);
    keys(QStringLiteral("Down Down Down Return"));
    keys(QStringLiteral("Down space"));
    keys(QStringLiteral("shift+Tab space"));
    keys(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return scratchIn(recordings()).size() == 1; }, 10000))
        << "the merge did not start: " << filesIn(recordings()).join(' ').toStdString();

    QThread::msleep(3000);
    ASSERT_EQ(scratchIn(recordings()).size(), 1) << "the merge must still run when the user quits";
    ASSERT_EQ(filesIn(recordings()).size(), recordingsBefore.size() + 1);
    QElapsedTimer quit;
    quit.start();
    app.terminate(); // SIGTERM: the app's quit
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_LT(quit.elapsed(), 2000) << "the quit waited for the merge";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(filesIn(recordings()), recordingsBefore);
    EXPECT_EQ(scratchIn(appFolder()), QStringList());

    // Started again at once: the library has both recordings and nothing else.
    QProcess& again = m_app.start({QStringLiteral("--minimized")});
    ASSERT_TRUE(waitUntil([&] { return said(again).contains("[AudioDeviceManager]"); }, 20000))
        << said(again).toStdString();
    QThread::msleep(2000);
    EXPECT_EQ(again.state(), QProcess::Running) << said(again).toStdString();
    again.terminate();
    ASSERT_TRUE(again.waitForFinished(20000));
    const auto library = RecordingsStorage::decodeIndex(TestFiles::readFile(index()));
    ASSERT_TRUE(library);
    QStringList titles;
    for (const RecordingItem& item : *library)
        titles.append(item.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(filesIn(recordings()), recordingsBefore);
}

TEST_F(QuittingApp, ASecondStartWaitsForTheSlowLastSaveOfTheFirstAndThenRuns)
{
    // Longer than the ten seconds a quit gives a recording's stop.
    constexpr int slowSyncMs = 12000;
    ASSERT_NO_FATAL_FAILURE(writeLongTone(QDir(recordings()).filePath(QStringLiteral("Standup.mp3")), 1, 440));
    writeIndex({listed(QStringLiteral("Standup"), QStringLiteral("Standup.mp3"), 60, 10)});
    const QString slow = m_app.dataDir() + QStringLiteral("/slow-disk");
    QProcessEnvironment plain = m_app.environment();
    m_app.environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_INDEX_SYNC));
    m_app.environment().insert(QStringLiteral("NIMBREL_TEST_SLOW_SYNC_WHEN"), slow);
    m_app.environment().insert(QStringLiteral("NIMBREL_TEST_SLOW_SYNC_MS"), QString::number(slowSyncMs));
    // An instrumented build wants its own runtime first; the preload is not instrumented.
    m_app.environment().insert(QStringLiteral("ASAN_OPTIONS"),
                               plain.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));

    QProcess& first = m_app.start();
    const std::optional<QString> window = mainWindow();
    ASSERT_TRUE(window) << said(first).toStdString();
    TestFiles::writeFile(slow, "on");
    // The last change: a rename by keyboard, whose save is slow.
    AppUnderTest::pressOn(*window, QStringLiteral("F2"));
    QThread::msleep(400);
    keys(QStringLiteral("ctrl+a"));
    AppUnderTest::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Renamed before quit")});
    keys(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return !scratchIn(appFolder()).isEmpty(); }, 10000)) << "no save began";

    QElapsedTimer quit;
    quit.start();
    first.terminate();
    m_app.environment() = plain;
    QProcess& second = m_app.start({QStringLiteral("--minimized")});

    // Until the first has ended, the second only waits; it runs once the
    // index holds the rename.
    QByteArray indexWhenTakenOver;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (indexWhenTakenOver.isEmpty() && said(second).contains(takeOverLine))
                indexWhenTakenOver = TestFiles::readFile(index());
            return first.state() == QProcess::NotRunning;
        },
        slowSyncMs * 4));
    const qint64 firstRanAfterQuit = quit.elapsed();
    EXPECT_TRUE(said(second).contains(waitingLine)) << said(second).toStdString();
    EXPECT_GE(firstRanAfterQuit, slowSyncMs - 1000) << "the first did not wait for its last save";
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(said(first).contains("could not save")) << said(first).toStdString();
    EXPECT_TRUE(TestFiles::readFile(index()).contains("Renamed before quit"));
    EXPECT_EQ(scratchIn(appFolder()), QStringList());

    ASSERT_TRUE(waitUntil([&] { return said(second).contains(takeOverLine); }, 10000)) << said(second).toStdString();
    if (indexWhenTakenOver.isEmpty())
        indexWhenTakenOver = TestFiles::readFile(index());
    EXPECT_TRUE(indexWhenTakenOver.contains("Renamed before quit")) << "the second ran beside the first";
    ASSERT_TRUE(waitUntil([&] { return said(second).contains("[AudioDeviceManager]"); }, 20000));
    QThread::msleep(1000);
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_TRUE(TestFiles::readFile(index()).contains("Renamed before quit"));
}

} // namespace
