// Starting, pausing and stopping a recording and filing it into the library.

#include "ViewModelFixture.h"

#include "common/SettingsKeys.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "viewmodels/StatusLine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

using ::testing::Each;
using ::testing::Ge;
using ::testing::Le;

namespace {

using RecordingLifecycle = ViewModelFixture;

// Each state ignores requests that do not fit it. The fake recorder's counters show which requests
// reached it.
TEST_F(RecordingLifecycle, EachStateIgnoresWhatItCannotDo)
{
    makeViewModel();
    RecordingViewModel& vm = *m_vm;

    // Idle: no stop, no pause.
    vm.recorder().stopRecording();
    vm.recorder().pauseResumeRecording();
    EXPECT_EQ(m_recorder->stops.count(), 0);
    EXPECT_EQ(m_recorder->pauses, 0);

    // Starting: no second start, no stop, no pause.
    vm.recorder().startNewRecording();
    // While starting, a second start, a stop and a pause are all ignored, and the state stays
    // starting until the start call resolves.
    vm.recorder().startNewRecording();
    vm.recorder().stopRecording();
    vm.recorder().pauseResumeRecording();
    EXPECT_EQ(m_recorder->starts.count(), 1);
    EXPECT_EQ(m_recorder->stops.count(), 0);
    EXPECT_EQ(m_recorder->pauses, 0);
    EXPECT_EQ(vm.recorder().recorderState(), RecorderState::starting);

    // Recording and paused: no start.
    m_recorder->starts.resolve(0);
    ASSERT_TRUE(waitFor([&] { return vm.recorder().recorderState() == RecorderState::recording; }));
    vm.recorder().startNewRecording();
    // Pause from recording reaches the recorder once and gives the paused state.
    vm.recorder().pauseResumeRecording();
    EXPECT_EQ(vm.recorder().recorderState(), RecorderState::paused);
    vm.recorder().startNewRecording();
    EXPECT_EQ(m_recorder->starts.count(), 1);

    // Stopping: nothing.
    vm.recorder().stopRecording();
    EXPECT_EQ(vm.recorder().recorderState(), RecorderState::stopping);
    vm.recorder().startNewRecording();
    vm.recorder().stopRecording();
    vm.recorder().pauseResumeRecording();
    EXPECT_EQ(m_recorder->starts.count(), 1);
    EXPECT_EQ(m_recorder->stops.count(), 1);
    // Pauses is still 1 from before and resumes is 0, so the pause/resume request made while
    // stopping reached the recorder neither way.
    EXPECT_EQ(m_recorder->pauses, 1);
    EXPECT_EQ(m_recorder->resumes, 0);
    EXPECT_EQ(vm.recorder().recorderState(), RecorderState::stopping);
}

TEST_F(RecordingLifecycle, StartWithBothSourcesOffIsRefusedAfterClearingTheSelection)
{
    seedLibrary({makeRecording(QStringLiteral("Kept"), 5)});
    makeViewModel();
    // The recap tab is chosen so that the reset to the waveform tab can be seen.
    m_vm->library().setActiveDetailTab(DetailViewTab::recap);
    m_vm->sources().setIsMicEnabled(false);
    m_vm->sources().setIsSystemAudioEnabled(false);
    // The player's stop count beforehand, so the later check shows that the refused start still
    // stopped playback.
    const int playerStops = m_player->stops;

    m_vm->recorder().startNewRecording();
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::idle);
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Please enable at least one source (Mic or System Audio) to record."));
    // The tab and the selection are reset even though the start is then refused.
    EXPECT_EQ(m_vm->library().activeDetailTab(), DetailViewTab::waveform);
    EXPECT_FALSE(m_vm->library().selectedRecording());
    EXPECT_GT(m_player->stops, playerStops);
    EXPECT_EQ(m_recorder->starts.count(), 0);
    EXPECT_EQ(m_meetings->started, 0);
}

TEST_F(RecordingLifecycle, StartPreparesTheRecordingAndTellsTheMeetingDetector)
{
    seedLibrary({makeRecording(QStringLiteral("Earlier"), 5)});
    makeViewModel();
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    // A live sample from before the start, so the empty point list below shows that the start
    // cleared it.
    m_recorder->emitWaveformSample(0.5f);

    m_vm->recorder().startNewRecording();
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    EXPECT_EQ(m_vm->library().activeDetailTab(), DetailViewTab::waveform);
    EXPECT_FALSE(m_vm->library().selectedRecording());
    // Numbering starts at 1 although the library already holds "Earlier".
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QStringLiteral("New Recording 1"));
    EXPECT_TRUE(m_vm->recorder().liveWaveformPoints().isEmpty());
    EXPECT_EQ(m_meetings->started, 1);
    EXPECT_FALSE(m_meetings->lastMeeting);
    EXPECT_FALSE(m_meetings->lastFromMeeting);
    // A hidden capture file in the library folder, not made yet.
    const QFileInfo capture(m_recorder->startedPath);
    EXPECT_EQ(capture.absolutePath(), QFileInfo(m_storage->storageDirectory()).absoluteFilePath());
    EXPECT_TRUE(capture.fileName().startsWith(QStringLiteral(".recording_")));
    EXPECT_FALSE(capture.exists());
    ASSERT_TRUE(m_recorder->startedMic);
    EXPECT_EQ(m_recorder->startedMic->id, QStringLiteral("builtin"));

    m_recorder->starts.resolve(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
}

TEST_F(RecordingLifecycle, FailedStartIsReportedAndForgotten)
{
    makeViewModel();
    // A title given to the start; it must be gone once the start fails.
    m_vm->recorder().startNewRecording(QStringLiteral("Interview"));
    m_recorder->starts.failLast(
        Error(QStringLiteral("AudioMixerRecorder"), 1, QStringLiteral("No audio source could be started.")));
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Failed to start recording: No audio source could be started."));
    EXPECT_FALSE(m_vm->recorder().activeRecordingTitle());
    // The meeting detector told of the start is told of the end as well.
    EXPECT_EQ(m_meetings->stopped, 1);
    // Nothing to stop afterwards.
    m_vm->recorder().stopRecording();
    EXPECT_EQ(m_recorder->stops.count(), 0);
}

TEST_F(RecordingLifecycle, DurationFollowsTheRecorderAndStandsStillWhilePaused)
{
    makeViewModel();
    startRecording();
    // The view model picks up the fake recorder's duration on its own timer, so the test waits
    // rather than reading at once.
    m_recorder->duration = 2.5;
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recordingDuration() == 2.5; }));

    m_vm->recorder().pauseResumeRecording();
    EXPECT_EQ(m_recorder->pauses, 1);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::paused);
    m_vm->recorder().pauseResumeRecording();
    EXPECT_EQ(m_recorder->resumes, 1);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::recording);

    m_recorder->duration = 3.0;
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recordingDuration() == 3.0; }));
    stopRecording(3.0, 4096);
    // The duration is reset to 0 once the stop completes.
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 0);
    // The timer stopped with the recording.
    m_recorder->duration = 7;
    settle();
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 0);
}

TEST_F(RecordingLifecycle, OutOfSightLiveValuesAreCopiedOnlyWhenAskedForOrBackInSight)
{
    makeViewModel();
    startRecording();
    m_recorder->duration = 1.0;
    // deliveries counts live values the view model has taken from the recorder, so a count above 0
    // shows copying was under way.
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recordingDuration() == 1.0 && m_recorder->deliveries > 0; }));

    m_vm->recorder().setLiveValuesShown(false);
    // The count when the values were hidden; it must not grow while they are out of sight.
    const int deliveries = m_recorder->deliveries;
    m_recorder->duration = 2.0;
    // Ten ticks' time, counted by a timer of the same interval beside the
    // stopped one: however slow the machine, as many chances to copy.
    int ticks = 0;
    // Ten ticks of a timer with the stopped timer's interval give the stopped timer ten chances to
    // copy.
    QTimer beside;
    beside.setInterval(durationTick);
    QObject::connect(&beside, &QTimer::timeout, [&ticks] { ++ticks; });
    beside.start();
    ASSERT_TRUE(waitFor([&] { return ticks >= 10; }));
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 1.0);
    EXPECT_EQ(m_recorder->deliveries, deliveries);
    // The tray's status line asks once a second.
    m_vm->recorder().refreshRecordingDuration();
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 2.0);

    m_recorder->duration = 3.0;
    // Showing the values again copies at once: the view reads 3.0, and deliveries grows by one.
    m_vm->recorder().setLiveValuesShown(true);
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 3.0) << "at once, not a tick later";
    EXPECT_EQ(m_recorder->deliveries, deliveries + 1);
    m_recorder->duration = 3.5;
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recordingDuration() == 3.5; }));

    // A stop out of sight keeps the time recorded until then while it saves.
    m_vm->recorder().setLiveValuesShown(false);
    m_recorder->duration = 4.0;
    // The 4.0 was set while hidden, so the stop takes a fresh value from the recorder before
    // saving.
    m_vm->recorder().stopRecording();
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 4.0);
}

// duration is in seconds and bytes is the size of the capture file; kept says whether an item and
// a file should remain.
struct ThresholdCase {
    double duration;
    qint64 bytes;
    bool kept;
};

class KeepThresholds : public ViewModelFixture, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(KeepThresholds, ShortOrSmallRecordingsLeaveNoItemAndNoFile)
{
    makeViewModel();
    startRecording(QStringLiteral("Take"));
    stopRecording(GetParam().duration, GetParam().bytes);

    // A dropped recording adds no item to the library.
    EXPECT_EQ(m_vm->library().recordings().size(), GetParam().kept ? 1 : 0);
    const QStringList files = QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files count too, so a capture file left behind would fail the check. The listed names
    // are printed on failure.
    EXPECT_EQ(files.size(), GetParam().kept ? 1 : 0) << qPrintable(files.join(QLatin1Char(' ')));
    // Dropping a recording that is too short or too small posts no message.
    EXPECT_FALSE(m_vm->status().exportMessage());
}

// Both limits must hold. 0.39 s is dropped even at 50000 bytes. At 0.4 s, 1023 bytes is dropped
// and 1024 is kept. At 12 s, 1023 is still dropped, so a long duration does not waive the
// 1024-byte minimum.
INSTANTIATE_TEST_SUITE_P(Boundaries, KeepThresholds,
                         ::testing::Values(ThresholdCase{0.39, 50000, false}, ThresholdCase{0.4, 1023, false},
                                           ThresholdCase{0.4, 1024, true}, ThresholdCase{12.0, 1023, false},
                                           ThresholdCase{12.0, 1024, true}));

TEST_F(RecordingLifecycle, StoppedRecordingBecomesTheFirstSelectedItemAndIsTranscribed)
{
    seedLibrary({makeRecording(QStringLiteral("Earlier"), 5)});
    // The stored last type becomes the type the recorder starts with.
    m_settings->setValue(SettingsKeys::lastRecordingType, QStringLiteral("interview"));
    makeViewModel();
    const Date before = Date::now();
    startRecording();
    // before and after bracket the start, so a createdAt between them is the start time, not the
    // stop time.
    const Date after = Date::now();
    EXPECT_EQ(m_vm->recorder().activeRecordingType(), RecordingType::interview);
    // A type chosen while recording is the one the item gets.
    m_vm->recorder().setActiveRecordingType(RecordingType::lecture);

    QList<float> amplitudes;
    // 240 amplitudes rising in steps of 1/30 from 0 and repeating every 30 values.
    for (int i = 0; i < 240; ++i)
        amplitudes.append(static_cast<float>(i % 30) / 30.0f);
    stopRecording(5.25, 8000, amplitudes);

    ASSERT_EQ(m_vm->library().recordings().size(), 2);
    const RecordingItem item = m_vm->library().recordings().first();
    EXPECT_EQ(item.title, QStringLiteral("New Recording 1"));
    EXPECT_TRUE(item.fileName.startsWith(QStringLiteral("New Recording 1_")));
    // The capture file was moved to the final name: that file exists and the capture path no
    // longer does.
    EXPECT_TRUE(QFileInfo::exists(audioPath(item)));
    EXPECT_FALSE(QFileInfo::exists(m_recorder->startedPath));
    EXPECT_EQ(item.duration, 5.25);
    EXPECT_EQ(item.fileSizeBytes, 8000);
    // 240 amplitudes in, 120 stored samples out.
    EXPECT_EQ(item.waveformSamples.size(), 120);
    EXPECT_GE(item.createdAt, before);
    EXPECT_LE(item.createdAt, after);
    EXPECT_EQ(item.recordingType, RecordingType::lecture);
    EXPECT_FALSE(item.transcript);
    EXPECT_FALSE(item.summary);

    EXPECT_EQ(m_vm->library().selectedRecording(), item);
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(item));
    EXPECT_FALSE(m_vm->recorder().activeRecordingTitle());
    EXPECT_EQ(m_meetings->stopped, 1);

    const QList<RecordingItem> saved = savedLibrary();
    ASSERT_EQ(saved.size(), 2);
    // The new item is first in the saved list as well as in the view model's list.
    EXPECT_EQ(saved.first(), item);

    ASSERT_EQ(m_transcriber->paths.size(), 1);
    // Filing the recording started its transcription, on the final file's path.
    EXPECT_EQ(m_transcriber->paths.first(), audioPath(item));
    EXPECT_TRUE(m_vm->processing().transcribingRecordingIDs().contains(item.id));
}

TEST_F(RecordingLifecycle, NoAmplitudesGiveRandomLowBars)
{
    makeViewModel();
    startRecording();
    stopRecording(2.0, 4096, {});
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    const QList<float> bars = m_vm->library().recordings().first().waveformSamples;
    EXPECT_EQ(bars.size(), 120);
    // With no amplitudes the bar values are random, so only the count and the 0.1 to 0.6 range are
    // checked.
    EXPECT_THAT(bars, Each(Ge(0.1f)));
    EXPECT_THAT(bars, Each(Le(0.6f)));
}

TEST_F(RecordingLifecycle, AutomaticTranscriptionCanBeSwitchedOff)
{
    // With automatic transcription off, the recording is still filed but not sent to the
    // transcriber.
    m_settings->setValue(SettingsKeys::autoTranscribe, false);
    makeViewModel();
    startRecording();
    stopRecording(2.0, 4096);
    EXPECT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_TRUE(m_transcriber->paths.isEmpty());
}

TEST_F(RecordingLifecycle, DefaultTitlesCountOnFromTheLibrary)
{
    makeViewModel();
    startRecording();
    stopRecording(2.0, 4096);
    startRecording();
    // The second default title is numbered 2 once the library holds "New Recording 1".
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QStringLiteral("New Recording 2"));
    // A custom title is taken as given, also when empty.
    stopRecording(2.0, 4096);
    // An empty custom title is kept as it is, not replaced by a default.
    startRecording(QString());
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QString());
}

TEST_F(RecordingLifecycle, RenamingTheRunningRecordingNamesItsFile)
{
    makeViewModel();
    startRecording();
    // Whitespace around the new name is trimmed.
    m_vm->recorder().renameActiveRecording(QStringLiteral("  Budget review \n"));
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QStringLiteral("Budget review"));
    // A name that is only whitespace is ignored and the previous name stays.
    m_vm->recorder().renameActiveRecording(QStringLiteral("   "));
    EXPECT_EQ(m_vm->recorder().activeRecordingTitle(), QStringLiteral("Budget review"));

    stopRecording(3.0, 4096);
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Budget review"));
    // The file name begins with the new title followed by "_".
    EXPECT_TRUE(m_vm->library().recordings().first().fileName.startsWith(QStringLiteral("Budget review_")));
}

TEST_F(RecordingLifecycle, RenameCommittedWhileStoppingKeepsTheTypedName)
{
    makeViewModel();
    startRecording(QStringLiteral("Draft"));
    // 4096 bytes are above the 1024-byte minimum, so the stop files an item.
    m_recorder->writeCaptureFile(4096);
    m_vm->recorder().stopRecording();
    // The running title is cleared as soon as stopping begins, yet the rename below still takes
    // effect.
    EXPECT_FALSE(m_vm->recorder().activeRecordingTitle());
    m_vm->recorder().renameActiveRecording(QStringLiteral("Final name"));
    // Completes the stop with 3.0 s and no amplitudes.
    m_recorder->stops.resolveLast(RecorderService::StopResult{3.0, {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));

    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Final name"));
    EXPECT_TRUE(m_vm->library().recordings().first().fileName.startsWith(QStringLiteral("Final name_")));
    // Once idle there is nothing running to rename.
    m_vm->recorder().renameActiveRecording(QStringLiteral("Too late"));
    EXPECT_FALSE(m_vm->recorder().activeRecordingTitle());
}

TEST_F(RecordingLifecycle, RecordingsNamedAlikeNeverReplaceEachOther)
{
    makeViewModel();
    // Same title twice within a second, then titles that sanitize alike.
    const QStringList titles{QStringLiteral("Standup"), QStringLiteral("Standup"), QStringLiteral("a/b"),
                             QStringLiteral("a_b"), QStringLiteral("a:b")};
    for (int i = 0; i < titles.size(); ++i) {
        startRecording(titles.at(i));
        // Each recording gets a different size (2000 + i bytes). If one file overwrote another,
        // its size would not match its item.
        stopRecording(2.0, 2000 + i);
    }
    ASSERT_EQ(m_vm->library().recordings().size(), titles.size());
    QSet<QString> names;
    for (const RecordingItem& item : m_vm->library().recordings()) {
        names.insert(item.fileName);
        EXPECT_EQ(QFileInfo(audioPath(item)).size(), item.fileSizeBytes) << qPrintable(item.fileName);
    }
    // All five file names are distinct, including the two "Standup" takes within one second and
    // the three titles that sanitize alike.
    EXPECT_EQ(names.size(), titles.size());
}

TEST_F(RecordingLifecycle, NameTakenWhileTheRecorderFinishesIsNotReplaced)
{
    makeViewModel();
    startRecording(QStringLiteral("Sync"));
    m_recorder->writeCaptureFile(6000);
    m_vm->recorder().stopRecording();

    // Someone else takes every name the stop could have picked.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList taken;
    for (qint64 second = now - 2; second <= now + 2; ++second) {
        const QString path = QDir(m_storage->storageDirectory()).filePath(QStringLiteral("Sync_%1.mp3").arg(second));
        writeFile(path, 100);
        taken.append(path);
    }
    m_recorder->stops.resolveLast(RecorderService::StopResult{2.0, {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));

    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    const RecordingItem item = m_vm->library().recordings().first();
    EXPECT_FALSE(taken.contains(audioPath(item)));
    // The recording's own 6000-byte capture ended up under an untaken name.
    EXPECT_EQ(QFileInfo(audioPath(item)).size(), 6000);
    for (const QString& path : taken)
        EXPECT_EQ(QFileInfo(path).size(), 100) << qPrintable(path);
}

TEST_F(RecordingLifecycle, LongNonLatinTitleGetsAShortenedFileName)
{
    makeViewModel();
    QString title;
    // 150 repetitions make 300 characters, which is 900 bytes in UTF-8: far over the 255-byte
    // limit on file names.
    for (int i = 0; i < 150; ++i)
        title += QStringLiteral("会議");
    startRecording(title);
    stopRecording(2.0, 4096);

    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    const RecordingItem item = m_vm->library().recordings().first();
    EXPECT_EQ(item.title, title);
    EXPECT_LE(item.fileName.toUtf8().size(), 255);
    // The part before the first '_' is the start of the title, so the name was cut short, not
    // changed.
    EXPECT_TRUE(title.startsWith(item.fileName.section(QLatin1Char('_'), 0, 0)));
    EXPECT_TRUE(QFileInfo::exists(audioPath(item)));
    // The shortened name is not reported as a problem.
    EXPECT_FALSE(m_vm->status().exportMessage());
}

TEST_F(RecordingLifecycle, FailedMoveIsReportedAndSavesNothing)
{
    makeViewModel();
    startRecording(QStringLiteral("Lost"));
    // The recorder left no capture file behind.
    m_vm->recorder().stopRecording();
    m_recorder->stops.resolveLast(RecorderService::StopResult{2.0, {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));

    EXPECT_TRUE(m_vm->library().recordings().isEmpty());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Failed to save recording: No such file or directory"));
}

TEST_F(RecordingLifecycle, FailedStopIsReportedAndTheCaptureStaysForRecovery)
{
    makeViewModel();
    startRecording(QStringLiteral("Full disk"));
    m_recorder->writeCaptureFile(50000);
    m_vm->recorder().stopRecording();
    // Fails the stop with a recorder error.
    m_recorder->stops.failLast(Error(QStringLiteral("MP3Encoder"), 28, QStringLiteral("No space left on device")));
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));

    EXPECT_TRUE(m_vm->library().recordings().isEmpty());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Failed to save recording: No space left on device"));
    // The capture file is left where it was, so the audio can still be recovered.
    EXPECT_TRUE(QFileInfo::exists(m_recorder->startedPath));
    // The duration is reset even though the stop failed.
    EXPECT_EQ(m_vm->recorder().recordingDuration(), 0);
}

TEST_F(RecordingLifecycle, AWriteErrorStopsTheRecordingAndKeepsWhatWasWritten)
{
    const QString reason = QStringLiteral("Could not write the MP3 file: No space left on device");
    makeViewModel();
    startRecording(QStringLiteral("Full disk"));
    m_recorder->writeCaptureFile(50000);
    // A write failure during recording stops it at once: the state goes to stopping and one stop
    // call is made.
    m_recorder->emitWriteFailed(reason);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    ASSERT_EQ(m_recorder->stops.count(), 1);
    // The third field carries the reason the recording ended into the status message.
    m_recorder->stops.resolveLast(RecorderService::StopResult{3.5, {0.5f, 0.25f}, reason});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));

    // What was written is a recording of its own, and the status line says
    // why it ended.
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    const RecordingItem item = m_vm->library().recordings().first();
    EXPECT_EQ(item.title, QStringLiteral("Full disk"));
    EXPECT_EQ(item.duration, 3.5);
    EXPECT_TRUE(QFileInfo::exists(audioPath(item)));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recording stopped: ") + reason);

    // A report that comes late changes nothing.
    m_recorder->emitWriteFailed(reason);
    EXPECT_EQ(m_recorder->stops.count(), 1);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::idle);
}

TEST_F(RecordingLifecycle, RecordingTypeOfAnItemCanBeChanged)
{
    RecordingItem item = makeRecording(QStringLiteral("Typed"), 5);
    seedLibrary({item});
    makeViewModel();
    m_vm->library().updateRecordingType(item, RecordingType::brainstorming);
    EXPECT_EQ(m_vm->library().recordings().first().recordingType, RecordingType::brainstorming);
    EXPECT_EQ(m_vm->library().selectedRecording()->recordingType, RecordingType::brainstorming);
    EXPECT_EQ(savedLibrary().first().recordingType, RecordingType::brainstorming);
    // Changing a library item's type leaves the recorder's active type at meeting.
    EXPECT_EQ(m_vm->recorder().activeRecordingType(), RecordingType::meeting);

    // One that has left the library: nothing is written.
    QFile::remove(m_storage->metadataFile());
    RecordingItem gone = item;
    // A fresh id matches no item in the library.
    gone.id = QUuid::createUuid();
    m_vm->library().updateRecordingType(gone, RecordingType::lecture);
    // Waits for pending saves, so an unwanted save would already have made the file.
    ASSERT_TRUE(m_storage->waitForSaves());
    EXPECT_FALSE(QFileInfo::exists(m_storage->metadataFile()));
}

class StatusMessage : public ViewModelFixture {
protected:
    void SetUp() override
    {
        // A 300 ms clear delay, set before the base SetUp so the view model is built with it.
        m_statusClearDelay = std::chrono::milliseconds(300);
        ViewModelFixture::SetUp();
    }
};

// Why a recording stopped, or lost a source, is read before the messages of
// the work that follows (the transcription filing starts) replace it.
TEST_F(StatusMessage, WhyARecordingStoppedKeepsItsTimeAndTheNextMessageFollows)
{
    makeViewModel();
    startRecording(QStringLiteral("Cut short"));
    // The message about a lost source is shown at once.
    m_recorder->emitSourceEnded(QStringLiteral("Microphone disconnected — recording system audio only"));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Microphone disconnected — recording system audio only"));
    m_vm->processing().copyRecap(QStringLiteral("meanwhile"));
    // A later message does not replace the source message while it still has time left.
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Microphone disconnected — recording system audio only"));

    m_recorder->writeCaptureFile(50000);
    // An interruption stops the recording: the state goes to stopping and one stop call is made.
    m_recorder->emitInterrupted(QStringLiteral("The sound server went away."));
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    ASSERT_EQ(m_recorder->stops.count(), 1);
    // The stop result carries no reason, so the message comes from the interruption.
    m_recorder->stops.resolveLast(RecorderService::StopResult{3.5, {0.5f}, std::nullopt});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Cut short"));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recording stopped: The sound server went away."));

    // The transcription fails at once: its message waits for the stop's.
    ASSERT_EQ(m_transcriber->calls.count(), 1);
    // The transcription fails right away, while the stop message still has time left.
    m_transcriber->calls.failLast(Error(QStringLiteral("Whisper"), 1, QStringLiteral("model not found")));
    settle();
    // The failure message waits; the stop message is still on the line.
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recording stopped: The sound server went away."));
    ASSERT_TRUE(waitFor(
        [&] {
            return m_vm->status().exportMessage() != QStringLiteral("Recording stopped: The sound server went away.");
        },
        2000));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcription failed: model not found"));
    // The failure message then gets its own time and clears as well.
    ASSERT_TRUE(waitFor([&] { return !m_vm->status().exportMessage(); }, 2000));

    // Reports for a recording that is not running change nothing.
    m_recorder->emitInterrupted(QStringLiteral("The sound server went away."));
    m_recorder->emitSourceEnded(QStringLiteral("Microphone disconnected — recording system audio only"));
    // Reports after the recording has ended start no stop and post no message.
    EXPECT_EQ(m_recorder->stops.count(), 1);
    EXPECT_FALSE(m_vm->status().exportMessage());
}

TEST_F(StatusMessage, ClearsAfterItsDelayAndALaterMessageGetsItsFullTime)
{
    makeViewModel();
    m_vm->processing().copyTranscript(QStringLiteral("one"));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcript copied to clipboard!"));
    // The first message clears by itself within the 300 ms delay.
    ASSERT_TRUE(waitFor([&] { return !m_vm->status().exportMessage(); }, 2000));

    m_vm->processing().copyTranscript(QStringLiteral("two"));
    QThread::msleep(200);
    // Second message 200 ms after the first. If the clear timer were not restarted, the line would
    // be empty at 300 ms, before the check at 350 ms.
    m_vm->processing().copyRecap(QStringLiteral("three"));
    QThread::msleep(150);
    settle();
    // 350 ms after the first message, 150 ms after the second.
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recap copied to clipboard!"));
    // The second message still clears after its own full delay.
    ASSERT_TRUE(waitFor([&] { return !m_vm->status().exportMessage(); }, 2000));
}

} // namespace
