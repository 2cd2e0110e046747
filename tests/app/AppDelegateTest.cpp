// The delegate's launch steps, its answer to the last window closing, and the
// quit that lets a recording in progress be saved first and cancels long work.

#include "ViewModelFixture.h"

#include "app/AppDelegate.h"
#include "common/SettingsKeys.h"
#include "support/TestFiles.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/TrimSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

// One row: the options that follow the program name, and whether startsHidden must report a hidden
// start for them.
struct HiddenCase {
    QStringList options;
    bool hidden;
};

class HiddenStart : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenStart, OnlyWholeArgumentsCount)
{
    // The program path goes first so the options sit where real arguments would. The streamed,
    // joined list names the failing row.
    const QStringList arguments = QStringList{QStringLiteral("/usr/bin/nimbrel")} + GetParam().options;
    EXPECT_EQ(AppDelegate::startsHidden(arguments), GetParam().hidden) << qPrintable(arguments.join(' '));
}

// Only an exact "--minimized", "-minimized" or "--login" counts, anywhere after the program name.
// A value suffix ("=1"), a longer word or a bare "minimized" does not.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HiddenStart,
    ::testing::Values(HiddenCase{{}, false}, HiddenCase{{QStringLiteral("--minimized")}, true},
                      HiddenCase{{QStringLiteral("-minimized")}, true},
                      HiddenCase{{QStringLiteral("--verbose"), QStringLiteral("-minimized")}, true},
                      HiddenCase{{QStringLiteral("--login")}, true},
                      HiddenCase{{QStringLiteral("--minimized=1")}, false},
                      HiddenCase{{QStringLiteral("--minimizedx")}, false},
                      HiddenCase{{QStringLiteral("minimized")}, false}));

TEST(HiddenStart, TheProgramNameDoesNotCount)
{
    // The first element is taken as the program name and skipped, so "--minimized" alone is no
    // option.
    EXPECT_FALSE(AppDelegate::startsHidden({QStringLiteral("--minimized")}));
}

// launch builds a fresh AppDelegate from a program name plus `options` and the fixture's settings,
// and runs its finish-launching step. m_delegate keeps it alive until the fixture ends; a second
// launch destroys the first delegate.
class Delegate : public ViewModelFixture {
protected:
    AppDelegate& launch(const QStringList& options = {})
    {
        m_delegate = std::make_unique<AppDelegate>(QStringList{QStringLiteral("nimbrel")} + options, *m_settings);
        m_delegate->applicationDidFinishLaunching();
        return *m_delegate;
    }

    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(Delegate, RegistersTheElevenDefaultsWithoutOverwritingStoredValues)
{
    // Stored before launch, so the registered default of this key must not replace it.
    m_settings->setValue(SettingsKeys::autoTranscribe, false);
    launch();
    EXPECT_FALSE(m_settings->boolValue(SettingsKeys::autoTranscribe));
    EXPECT_TRUE(m_settings->boolValue(SettingsKeys::autoGenerateRecap));
    EXPECT_DOUBLE_EQ(m_settings->doubleValue(SettingsKeys::micVolume), 1.4);
    EXPECT_DOUBLE_EQ(m_settings->doubleValue(SettingsKeys::sysVolume), 0.9);
    EXPECT_EQ(m_settings->stringValue(SettingsKeys::whisperLanguage), QStringLiteral("auto"));
    EXPECT_TRUE(m_settings->boolValue(SettingsKeys::keepInMenuBarOnClose));
    // A default answers reads without being written to storage.
    EXPECT_FALSE(m_settings->isStored(SettingsKeys::micVolume));
    // The two keys only the settings window reads stay without a default.
    EXPECT_FALSE(m_settings->value(SettingsKeys::lastRecordingType).isValid());
    EXPECT_FALSE(m_settings->value(SettingsKeys::stopRecordingOnScreenSleep).isValid());
}

TEST_F(Delegate, LastWindowClosedQuitsOnlyWhenIdleAndNotKeptInTheTray)
{
    AppDelegate& delegate = launch();
    // No shared view model yet. With keepInMenuBarOnClose at its default (true) the answer is no;
    // once it is turned off, the answer is yes.
    ASSERT_EQ(RecordingViewModel::shared(), nullptr);
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    m_settings->setValue(SettingsKeys::keepInMenuBarOnClose, false);
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());

    makeViewModel();
    ASSERT_EQ(RecordingViewModel::shared(), m_vm.get());
    // An idle view model still lets the app quit. From the moment a recording is asked for, before
    // the recorder has even started, the answer is no.
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    m_vm->recorder().startNewRecording();
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed()); // starting
    // Completes the recorder's pending start; waitFor then runs until the state reaches recording.
    m_recorder->starts.resolveLast();
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

TEST_F(Delegate, QuitDuringARecordingWaitsUntilItIsSavedUnderItsTitle)
{
    makeViewModel();
    startRecording(QStringLiteral("Board meeting"));
    // Paused, so the quit must also stop and save a paused recording.
    m_vm->recorder().pauseResumeRecording();
    m_recorder->writeCaptureFile(9000);
    // The recorder needs a while to finish the file.
    QTimer::singleShot(300, [&] { m_recorder->stops.resolveLast(RecorderService::StopResult{4.0, {}}); });

    // The stop is only resolved by the 300 ms timer, so this call must keep the event loop running
    // while it waits, or it could never return true. Afterwards the library and the saved index
    // each hold one item, titled and named after the recording.
    EXPECT_TRUE(AppDelegate::finishRecordingBeforeQuit(*m_vm, AppDelegate::quitWaitLimit));
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Board meeting"));
    ASSERT_EQ(savedLibrary().size(), 1);
    EXPECT_TRUE(savedLibrary().first().fileName.startsWith(QStringLiteral("Board meeting_")));
}

TEST_F(Delegate, QuitWhileARecordingStartsStopsItOnceItRuns)
{
    makeViewModel();
    m_vm->recorder().startNewRecording(QStringLiteral("Early quit"));
    // The start resolves at 100 ms, during the quit's wait. The 300 ms timer resolves a stop only
    // if exactly one was asked for, so a quit that never stops the running recording runs out its
    // limit and fails.
    QTimer::singleShot(100, [&] {
        m_recorder->writeCaptureFile(9000);
        m_recorder->starts.resolveLast();
    });
    QTimer::singleShot(300, [&] {
        if (m_recorder->stops.count() == 1)
            m_recorder->stops.resolveLast(RecorderService::StopResult{1.0, {}});
    });

    EXPECT_TRUE(AppDelegate::finishRecordingBeforeQuit(*m_vm, AppDelegate::quitWaitLimit));
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Early quit"));
}

TEST_F(Delegate, QuitGivesUpWaitingAfterTheLimit)
{
    makeViewModel();
    // Nobody resolves the stop here.
    startRecording();
    QElapsedTimer elapsed;
    elapsed.start();
    // The whole 300 ms limit is spent before it returns false. The bounds of 290 and 3000 ms allow
    // for timer slack. The recording is left stopping, not abandoned.
    EXPECT_FALSE(AppDelegate::finishRecordingBeforeQuit(*m_vm, std::chrono::milliseconds(300)));
    EXPECT_GE(elapsed.elapsed(), 290);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
}

TEST_F(Delegate, QuitCancelsEveryLongRunAndWaitsOnlyUntilTheyHaveCleanedUp)
{
    // One run per engine, five in all: a merge of both recordings, a trim of the older from 5 to
    // 20, a transcription, a recap and an enhancement.
    RecordingItem older = makeRecording(QStringLiteral("Older"), 20);
    RecordingItem newer = makeRecording(QStringLiteral("Newer"), 10);
    newer.transcript = QStringLiteral("what was said");
    seedLibrary({newer, older});
    makeViewModel();
    AppDelegate& delegate = launch();

    m_vm->merge().startMergeMode(newer);
    m_vm->merge().toggleMergeSelection(older);
    m_vm->merge().executeMerge();
    m_vm->trim().startTrimming(older);
    m_vm->trim().setTrimStartTime(5);
    m_vm->trim().setTrimEndTime(20);
    m_vm->trim().executeTrim(true);
    m_vm->processing().transcribeRecording(older);
    m_vm->processing().generateRecap(newer);
    m_vm->processing().enhanceRecording(newer);
    ASSERT_EQ(m_merger->calls.count() + m_trimmer->calls.count() + m_transcriber->calls.count()
                  + m_recap->calls.count() + m_enhancer->calls.count(),
              5);
    // The engines end a moment after they were cancelled, having written
    // their files all the same: the worst an engine can do.
    QTimer::singleShot(200, [&] {
        // Each engine still writes its destination, at 200 ms, after the quit has cancelled it.
        m_merger->writeAndFinish(0, 60);
        m_trimmer->writeAndFinish(0, 15);
        m_enhancer->writeAndFinish(0);
        m_transcriber->calls.resolveLast();
        m_recap->calls.resolveLast();
    });

    QElapsedTimer quit;
    quit.start();
    // Must cancel every run and return once all have cleaned up, within cancelWaitLimit.
    delegate.applicationShouldTerminate();
    EXPECT_LT(quit.elapsed(), AppDelegate::cancelWaitLimit.count());
    EXPECT_TRUE(m_merger->calls.isCancelled(0));
    EXPECT_TRUE(m_trimmer->calls.isCancelled(0));
    EXPECT_TRUE(m_transcriber->calls.isCancelled(0));
    EXPECT_TRUE(m_recap->calls.isCancelled(0));
    EXPECT_TRUE(m_enhancer->calls.isCancelled(0));
    EXPECT_FALSE(m_vm->hasLongWork());
    // Nothing they wrote is left, and nothing was filed.
    for (const QString& written : {m_merger->requests.at(0).destination, m_trimmer->requests.at(0).destination,
                                   m_enhancer->destinations.at(0)})
        EXPECT_FALSE(QFileInfo::exists(written)) << written.toStdString();
    // Hidden files are listed too, so any file an engine left under another name would show up;
    // only the two seeded recordings remain.
    EXPECT_EQ(QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{newer.fileName, older.fileName}));
    ASSERT_EQ(m_vm->library().recordings().size(), 2);
    for (const RecordingItem& item : m_vm->library().recordings()) {
        // No run's result reached the library.
        EXPECT_FALSE(item.enhancedFileName);
        EXPECT_FALSE(item.summary);
    }

    // A run asked for on the way out (a recap whose model check answers late)
    // is cancelled as it starts.
    m_vm->processing().generateRecap(newer);
    // The second recap reaches the engine already cancelled, and newer is not left marked as
    // recapping.
    ASSERT_EQ(m_recap->calls.count(), 2);
    EXPECT_TRUE(m_recap->calls.isCancelled(1));
    EXPECT_FALSE(m_vm->processing().recappingRecordingIDs().contains(newer.id));
}

TEST_F(Delegate, QuitWhileIdleDoesNotWait)
{
    makeViewModel();
    QElapsedTimer elapsed;
    elapsed.start();
    // With no recording, the call returns true at once, well under 100 ms, and asks the recorder
    // for no stop.
    EXPECT_TRUE(AppDelegate::finishRecordingBeforeQuit(*m_vm, AppDelegate::quitWaitLimit));
    EXPECT_LT(elapsed.elapsed(), 100);
    EXPECT_EQ(m_recorder->stops.count(), 0);
}

} // namespace
