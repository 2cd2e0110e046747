// A merge, an in-place cut or an enhancement killed (SIGKILL) while it writes,
// then a new start: no half file is listed, no scratch file remains, and the
// recordings, their audio and their texts are as they were. The edit and the
// new start each run in a process of their own: this test program again,
// running only the child case below.

#include "ViewModelFixture.h"

#include "audio/ToneFiles.h"
#include "common/ScratchFileName.h"
#include "support/TestFiles.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/StartupRepair.h"
#include "viewmodels/TrimSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <tuple>

namespace {

// When this is set, the process is a child: its set-up opens the library at this path instead of
// making its own.
const char* const kLibraryVariable = "NIMBREL_KILLED_EDIT_LIBRARY";
const char* const kStepVariable = "NIMBREL_KILLED_EDIT_STEP";
// The parent reads the child's output until one of these lines appears: the writing line for an
// edit, the started line for a new start.
const QByteArray kWritingLine = "killed-edit: writing";
const QByteArray kStartedLine = "killed-edit: started";

// The fixture serves both sides. A parent builds its usual set-up; a child uses the parent's
// library with the real trimmer, merger and enhancer, so real scratch files are written.
class KilledEdit : public ViewModelFixture {
protected:
    void SetUp() override
    {
        const QString library = qEnvironmentVariable(kLibraryVariable);
        if (library.isEmpty()) {
            ViewModelFixture::SetUp();
            return;
        }
        // A child works on the library of the test that started it.
        m_storage = std::make_unique<RecordingsStorage>(library, m_dir.filePath(QStringLiteral("Downloads")));
        m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.ini")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("models")));
        m_useRealTrimmer = true;
        m_useRealMerger = true;
        m_useRealEnhancer = true;
    }

    QStringList folderEntries() const
    {
        // Hidden files are included, so no scratch or leftover file escapes the check whatever its
        // name.
        return QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Runs the child case with `step`; for an edit, kills it once its scratch
    // file holds audio. The lines the child printed.
    QByteArray runChild(const QString& step)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child takes this fixture's `support` folder as its library.
        environment.insert(QString::fromLatin1(kLibraryVariable), m_dir.filePath(QStringLiteral("support")));
        environment.insert(QString::fromLatin1(kStepVariable), step);
        child.setProcessEnvironment(environment);
        // Merged channels let the printed marker lines and the gtest output arrive in one stream.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test program, filtered to `ChildStep` alone.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KilledEdit.ChildStep")});
        EXPECT_TRUE(child.waitForStarted());
        QByteArray output;
        const QByteArray awaited = step == QLatin1String("start") ? kStartedLine : kWritingLine;
        QElapsedTimer clock;
        clock.start();
        // Reads in 100 ms slices until the awaited line appears, the child exits, or two minutes
        // pass.
        while (!output.contains(awaited) && child.state() == QProcess::Running && clock.elapsed() < 120000) {
            child.waitForReadyRead(100);
            output += child.readAll();
        }
        EXPECT_TRUE(output.contains(awaited)) << output.toStdString();
        if (step != QLatin1String("start")) {
            child.kill(); // SIGKILL: no destructor, no clean-up
            child.waitForFinished();
            // `CrashExit` shows the child died by the signal and did not run on to its end.
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        } else {
            // A new start must end by itself within 30 s, with exit code 0.
            EXPECT_TRUE(child.waitForFinished(30000));
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        }
        return output + child.readAll();
    }
};

TEST_F(KilledEdit, ChildStep)
{
    const QString step = qEnvironmentVariable(kStepVariable);
    // `ChildStep` is skipped when run in the parent, where the step variable is unset.
    if (step.isEmpty())
        GTEST_SKIP() << "run by the other cases in a process of its own";

    RecordingViewModel& vm = makeViewModel();
    if (step == QLatin1String("start")) {
        // The spy is made before the view model's event loop turns, so it cannot miss `finished`.
        // The saves are then awaited so the repaired index is on disk before the parent reads it.
        QSignalSpy finished(&vm.startupRepair(), &StartupRepair::finished);
        ASSERT_TRUE(finished.wait(30000));
        ASSERT_TRUE(m_storage->waitForSaves());
        std::printf("%s\n", kStartedLine.constData());
        // Stdout to a pipe is block-buffered; without the flush the line would only leave at exit,
        // and a killed child never exits normally.
        std::fflush(stdout);
        return;
    }

    const QList<RecordingItem> library = vm.library().recordings();
    // The parent seeds exactly two recordings.
    ASSERT_EQ(library.size(), 2);
    if (step == QLatin1String("merge")) {
        vm.merge().startMergeMode(library[0]);
        vm.merge().toggleMergeSelection(library[1]);
        vm.merge().executeMerge();
    } else if (step == QLatin1String("cut")) {
        vm.trim().startTrimming(library[0]);
        vm.trim().setTrimStartTime(1);
        // The cut keeps from 1 s to one second before the end: 1 to 59 s for the 60 s "Interview".
        vm.trim().setTrimEndTime(library[0].duration - 1);
        vm.trim().executeTrim(false);
    } else {
        vm.processing().enhanceRecording(library[0]);
    }
    // Says so once the scratch file holds audio, then waits to be killed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (const QString& name : folderEntries()) {
            // Requiring a size above zero means the kill falls while audio is being written, not
            // on an empty file.
            if (ScratchFileName::isScratch(name) && QFileInfo(QDir(m_storage->storageDirectory()).filePath(name)).size() > 0) {
                std::printf("%s %s\n", kWritingLine.constData(), qPrintable(name));
                std::fflush(stdout);
                // Stopping the timer makes the line print only once.
                poll.stop();
            }
        }
    });
    poll.start(1);
    // The predicate is never true, so this only turns the event loop for the edit for up to 60 s.
    // Reaching `FAIL` means the parent never killed the child.
    waitFor([] { return false; }, 60000);
    FAIL() << "not killed";
}

TEST_F(KilledEdit, LeavesNoHalfFileAndLosesNothing)
{
    QList<RecordingItem> seeded;
    // Two recordings: "Interview" is 60 s at 440 Hz and "Standup" is 40 s at 660 Hz.
    for (const auto& [title, seconds, hz] : {std::tuple{"Interview", 60.0, 440.0}, std::tuple{"Standup", 40.0, 660.0}}) {
        RecordingItem item = makeRecording(QString::fromLatin1(title), int(seeded.size()) + 1);
        ToneFiles::write(audioPath(item), {{seconds, hz}});
        item.duration = seconds;
        item.fileSizeBytes = QFileInfo(audioPath(item)).size();
        item.transcript = QStringLiteral("What %1 said.").arg(item.title);
        item.transcriptSegments = QList<TranscriptSegment>{{QUuid::createUuid(), 0, 3, *item.transcript}};
        item.summary = QStringLiteral("# %1\n- decided").arg(item.title);
        item.summaryCreatedAt = Date::now().addingSeconds(-600);
        for (int i = 0; i < 120; ++i)
            item.waveformSamples[i] = 0.1f + 0.9f * float(i) / 119; // nothing for the start to rebuild
        seeded.append(item);
    }
    // The original bytes of each file, compared after every round.
    QHash<QString, QByteArray> audio;
    for (const RecordingItem& item : seeded)
        audio.insert(item.fileName, TestFiles::readFile(audioPath(item)));

    for (const QString& edit : {QStringLiteral("merge"), QStringLiteral("cut"), QStringLiteral("enhancement")}) {
        SCOPED_TRACE(edit.toStdString());
        // The library is seeded again each round, so every edit starts from the same state.
        seedLibrary(seeded);
        const QByteArray killed = runChild(edit);
        // Killed in the middle: the scratch file is there, half written.
        ASSERT_EQ(folderEntries().filter(QRegularExpression(QStringLiteral("_temp_"))).size(), 1)
            << folderEntries().join(QLatin1Char(' ')).toStdString() << killed.toStdString();

        // A fresh process runs the start, and with it the startup repair, on the state the kill
        // left behind.
        runChild(QStringLiteral("start"));
        // After the repair, the folder holds exactly the two seeded files. They are sorted to
        // match the name order of `folderEntries`.
        QStringList expectedFiles = audio.keys();
        expectedFiles.sort();
        EXPECT_EQ(folderEntries(), expectedFiles);
        for (auto it = audio.cbegin(); it != audio.cend(); ++it)
            EXPECT_EQ(TestFiles::readFile(QDir(m_storage->storageDirectory()).filePath(it.key())), it.value());
        EXPECT_EQ(savedLibrary(), seeded);
        // No file named `recordings.json.*` may remain beside the index.
        EXPECT_EQ(QFileInfo(m_storage->metadataFile()).dir().entryList({QStringLiteral("recordings.json.*")}),
                  QStringList());
    }
}

} // namespace
