// Trim mode: the range, its preview, and cutting a recording in place or as a
// new recording.

#include "ViewModelFixture.h"

#include "audio/ToneFiles.h"
#include "common/SettingsKeys.h"
#include "support/StdoutCapture.h"
#include "support/TestFiles.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/StatusLine.h"
#include "viewmodels/TrimSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Tests the trim mode of the recording view model: starting and leaving it, previewing the range,
// and cutting a recording in place or into a new recording. Most tests use a fake trimmer whose
// calls the test drives by hand: it reports progress, writes the output and finishes, fails, or
// resolves after a cancel. The tests then check the library, the saved library, the files in
// storage, the status line and the trim state. setUpTrimming seeds one recording, builds the view
// model and enters trim mode, with the range starting a second in unless the whole range is asked
// for. A few tests swap in the real trimmer and decode real tone files, with longer waits.
TranscriptSegment segment(double start, double end, const QString& text)
{
    // Each call gets a fresh id, so two segments with equal times and text still differ.
    return {QUuid::createUuid(), start, end, text};
}

// The message is only text handed through: the failure test expects it after "Cropping failed: "
// in both the status line and stdout, whatever range it names.
const Error trimError(QStringLiteral("Trim"), 4, QStringLiteral("Invalid trim range (9.0s to 12.0s for total 8.0s)."));

class TrimMode : public ViewModelFixture {
protected:
    // One recording in the library, trim mode on for it. Unless `wholeRange`,
    // the range starts a second in, so that a confirmation cuts something.
    RecordingItem setUpTrimming(const std::function<void(RecordingItem&)>& adjust = {}, bool wholeRange = false)
    {
        RecordingItem item = makeRecording(QStringLiteral("Standup"), 10);
        // Bars with some life in them, which the start-up repair leaves alone.
        for (int i = 0; i < item.waveformSamples.size(); ++i)
            item.waveformSamples[i] = 0.15f + 0.08f * float(i % 10);
        // The adjustment runs before seeding, so a changed duration, transcript or file is what
        // the view model loads.
        if (adjust)
            adjust(item);
        seedLibrary({item});
        makeViewModel();
        // The copy the library loaded is returned, not `item`, so later equality checks compare
        // against the recording as the view model holds it.
        const RecordingItem loaded = m_vm->library().recordings().first();
        m_vm->trim().startTrimming(loaded);
        if (!wholeRange)
            m_vm->trim().setTrimStartTime(1);
        return loaded;
    }

    // In-place cuts write into a hidden ".trim_temp_" file. An empty list after a cut, a failure
    // or a deletion shows that the temporary file was removed.
    QStringList hiddenFiles() const
    {
        return QDir(m_storage->storageDirectory()).entryList({QStringLiteral(".trim_temp_*")}, QDir::Files | QDir::Hidden);
    }

    // On a missing id this records a non-fatal failure and returns a default item, so the test
    // keeps running and the comparisons that follow fail visibly.
    RecordingItem stored(const QUuid& id) const
    {
        for (const RecordingItem& item : m_vm->library().recordings())
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no recording " << id.toString().toStdString();
        return {};
    }
};

// Both ways of saving a cut: as a new recording (true) or in place (false).
class TrimEitherWay : public TrimMode, public ::testing::WithParamInterface<bool> {
protected:
    bool saveAsNew() const { return GetParam(); }
};

// Suffix for each parameterised test name, so the two ways show up as separate tests.
std::string saveWayName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "AsNew" : "InPlace";
}

// duration is the recording's length; rangeEnd is the end the range must take on entering trim
// mode.
struct StartCase {
    const char* name;
    double duration;
    double rangeEnd;
};

class TrimStart : public TrimMode, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TrimStart, TakesTheWholeRecordingAtLeastOneSecond)
{
    const StartCase& c = GetParam();
    // The whole range is asked for, so the start stays at 0 and the end is exactly what
    // startTrimming chose.
    const RecordingItem item = setUpTrimming([&c](RecordingItem& r) { r.duration = c.duration; }, true);
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(m_vm->trim().trimmingTargetItem()->id, item.id);
    EXPECT_EQ(m_vm->trim().trimStartTime(), 0);
    EXPECT_EQ(m_vm->trim().trimEndTime(), c.rangeEnd);
    EXPECT_EQ(m_vm->library().selectedRecording()->id, item.id);
    // Entering trim mode selects the recording but does not start playback.
    EXPECT_FALSE(m_player->isPlaying());
}

// 0.6 s becomes an end of 1.0 because the range lasts at least a second; 42 s keeps its own
// length.
INSTANTIATE_TEST_SUITE_P(Cases, TrimStart,
                         ::testing::Values(StartCase{"ShorterThanASecond", 0.6, 1.0}, StartCase{"Longer", 42.0, 42.0}),
                         [](const auto& row) { return row.param.name; });

// A recording that starts leaves trim mode, and starting trim mode while it runs is refused.
TEST_F(TrimMode, StartIsRefusedWhileRecordingAndARecordingLeavesTheMode)
{
    const RecordingItem item = setUpTrimming();
    startRecording();
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
    m_vm->trim().startTrimming(item);
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
}

// Cancelling clears the target, but the values 3 and 8 remain readable afterwards.
TEST_F(TrimMode, CancelKeepsTheRange)
{
    setUpTrimming();
    m_vm->trim().setTrimStartTime(3);
    m_vm->trim().setTrimEndTime(8);
    m_vm->trim().cancelTrimming();
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
    EXPECT_FALSE(m_vm->trim().trimmingTargetItem());
    EXPECT_EQ(m_vm->trim().trimStartTime(), 3);
    EXPECT_EQ(m_vm->trim().trimEndTime(), 8);
}

// With the range at 10 to 20, the preview seeks to 10 and plays.
TEST_F(TrimMode, PreviewPlaysTheRangeThenStopsAndRewindsAtItsEnd)
{
    setUpTrimming();
    m_vm->trim().setTrimStartTime(10);
    m_vm->trim().setTrimEndTime(20);
    m_vm->trim().toggleTrimPreview();
    EXPECT_TRUE(m_vm->trim().isTrimPreviewing());
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 10);

    // At 19.9, just short of the end, the preview keeps running.
    m_player->advanceTo(19.9);
    settle();
    EXPECT_TRUE(m_vm->trim().isTrimPreviewing());
    EXPECT_TRUE(m_player->isPlaying());

    // 20.05 is past the end, so playback stops and seeks back to 10. The stop is not synchronous,
    // hence waitFor.
    m_player->advanceTo(20.05);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimPreviewing(); }));
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 10);
}

// The range starts at 1; after advancing to 4, a second toggle pauses there and does not rewind to
// the start.
TEST_F(TrimMode, PreviewToggledAgainPausesWhereItIs)
{
    setUpTrimming();
    m_vm->trim().toggleTrimPreview();
    m_player->advanceTo(4);
    m_vm->trim().toggleTrimPreview();
    EXPECT_FALSE(m_vm->trim().isTrimPreviewing());
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(m_player->currentTime(), 4);
}

// 2 to 2.49 lasts 0.49 s: the trimmer is not called, the reason goes to the status line, and trim
// mode stays on. At 2.5 the length is exactly 0.5, which passes, so the minimum is inclusive.
TEST_F(TrimMode, RangeBelowHalfASecondIsRefusedAndHalfASecondIsCut)
{
    setUpTrimming();
    m_vm->trim().setTrimStartTime(2);
    m_vm->trim().setTrimEndTime(2.49);
    m_vm->trim().executeTrim(true);
    EXPECT_EQ(m_trimmer->calls.count(), 0);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Trim range is too short (minimum 0.5s required)."));
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());

    m_vm->trim().setTrimEndTime(2.5);
    m_vm->trim().executeTrim(true);
    ASSERT_EQ(m_trimmer->calls.count(), 1);
    EXPECT_EQ(m_trimmer->requests.first().start, 2);
    EXPECT_EQ(m_trimmer->requests.first().end, 2.5);
}

// The first confirmation starts a cut; the next two are ignored whichever way they save. Before
// any progress arrives, the text has no percentage.
TEST_F(TrimMode, SecondConfirmationWhileACutRunsDoesNothing)
{
    setUpTrimming();
    m_vm->trim().executeTrim(false);
    m_vm->trim().executeTrim(true);
    m_vm->trim().executeTrim(false);
    EXPECT_EQ(m_trimmer->calls.count(), 1);
    EXPECT_TRUE(m_vm->trim().isTrimmingProcessing());
    EXPECT_EQ(m_vm->trim().trimmingProgressText(), QStringLiteral("Cropping audio..."));
}

// start and end are range values that must both count as the whole 30 s recording.
struct WholeRangeCase {
    const char* name;
    double start;
    double end;
};

class TrimWholeRange : public TrimMode, public ::testing::WithParamInterface<WholeRangeCase> {};

// Both cases leave the trimmer uncalled, keep trim mode on, and leave the stored recording equal
// to the loaded one.
TEST_P(TrimWholeRange, CutsNothingAndSaysSo)
{
    const WholeRangeCase& c = GetParam();
    const RecordingItem item = setUpTrimming({}, true);
    m_vm->trim().setTrimStartTime(c.start);
    m_vm->trim().setTrimEndTime(c.end);
    m_vm->trim().executeTrim(false);
    EXPECT_EQ(m_trimmer->calls.count(), 0);
    EXPECT_FALSE(m_vm->trim().isTrimmingProcessing());
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Nothing to trim: the selection is the whole recording."));
    EXPECT_EQ(stored(item.id), item);
}

// The recordings are 30 s long.
INSTANTIATE_TEST_SUITE_P(Cases, TrimWholeRange,
                         ::testing::Values(WholeRangeCase{"UntouchedHandles", 0.0, 30.0},
                                           WholeRangeCase{"HandlesDraggedToTheVeryEnds", 0.004, 29.996}),
                         [](const auto& row) { return row.param.name; });

// Progress 0.3 shows as "30%". cancelTrimming hides the processing state, but the cut itself keeps
// running.
TEST_F(TrimMode, LeavingTheModeKeepsTheCutAndItsStateUntilItEnds)
{
    const RecordingItem item = setUpTrimming();
    m_vm->trim().executeTrim(true);
    m_trimmer->requests.first().onProgress(0.3);
    ASSERT_TRUE(
        waitFor([&] { return m_vm->trim().trimmingProgressText() == QStringLiteral("Cropping audio... 30%"); }));

    // Back into trim mode for the same recording: the cut still shows and a
    // second confirmation is still refused.
    m_vm->trim().cancelTrimming();
    EXPECT_FALSE(m_vm->trim().isTrimmingProcessing());
    // Entering trim mode for the same recording shows the running cut again with its last
    // progress, and a new confirmation, even with a changed start, adds no second call.
    m_vm->trim().startTrimming(item);
    EXPECT_TRUE(m_vm->trim().isTrimmingProcessing());
    EXPECT_EQ(m_vm->trim().trimmingProgressText(), QStringLiteral("Cropping audio... 30%"));
    m_vm->trim().setTrimStartTime(2);
    m_vm->trim().executeTrim(true);
    EXPECT_EQ(m_trimmer->calls.count(), 1);

    // It ends as it would have, and is filed once.
    m_trimmer->writeAndFinish(0, 20);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingProcessing(); }));
    settle();
    EXPECT_EQ(m_vm->library().recordings().size(), 2);
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Standup (Trimmed)"));
}

// Two recordings: the first is cut as new while trim mode moves on to the second.
TEST_F(TrimMode, ACutOfOneRecordingLeavesAnothersTrimAlone)
{
    const RecordingItem first = setUpTrimming();
    RecordingItem second = makeRecording(QStringLiteral("Retro"), 20);
    // The view model is dropped before reseeding, so the new one loads both recordings.
    m_vm.reset();
    seedLibrary({first, second});
    makeViewModel();
    m_vm->trim().startTrimming(first);
    m_vm->trim().setTrimStartTime(1);
    m_vm->trim().executeTrim(true);

    // The second recording's trim shows none of the first cut's processing state or progress.
    m_vm->trim().startTrimming(second);
    EXPECT_FALSE(m_vm->trim().isTrimmingProcessing());
    EXPECT_FALSE(m_vm->trim().trimmingProgressText());
    m_vm->trim().setTrimStartTime(1);
    m_vm->trim().executeTrim(false);
    ASSERT_EQ(m_trimmer->calls.count(), 2);

    // The first cut's end neither leaves nor ends the second one's trim.
    m_trimmer->writeAndFinish(0, 20);
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 3; }));
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(m_vm->trim().trimmingTargetItem()->id, second.id);
    EXPECT_TRUE(m_vm->trim().isTrimmingProcessing());
}

// A partial file is written at the cut's destination before cancelling, to show that the cancel
// removes it.
TEST_P(TrimEitherWay, CancelStopsTheCutWhichThenFilesNothing)
{
    const RecordingItem item = setUpTrimming();
    m_vm->trim().executeTrim(saveAsNew());
    const QString destination = m_trimmer->requests.first().destination;
    TestFiles::writeFile(destination, "partial");
    // cancelCut cancels the trimmer call at once and leaves trim mode. The "Trim cancelled"
    // message comes only once the call resolves.
    m_vm->trim().cancelCut();
    EXPECT_TRUE(m_trimmer->calls.isCancelled(0));
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
    // The trimmer ends its work, cancelled, a moment later.
    m_trimmer->calls.resolve(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage() == QStringLiteral("Trim cancelled"); }));
    // After the cancel, nothing is filed and the source audio keeps its 4096 bytes.
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_EQ(m_vm->library().recordings(), QList<RecordingItem>{item});
    EXPECT_EQ(TestFiles::readFile(audioPath(item)).size(), 4096);
}

// 0.426 shows as 42%, so the fraction is cut down to a whole percent, not rounded to 43.
TEST_F(TrimMode, ProgressIsShownInWholePercent)
{
    setUpTrimming();
    m_vm->trim().executeTrim(true);
    m_trimmer->requests.first().onProgress(0.426);
    ASSERT_TRUE(
        waitFor([&] { return m_vm->trim().trimmingProgressText() == QStringLiteral("Cropping audio... 42%"); }));
    m_trimmer->writeAndFinish(0, 5);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }));
    // Progress arriving after the cut ended changes nothing: the text stays cleared.
    m_trimmer->requests.first().onProgress(1.0); // late: applies nothing
    settle();
    EXPECT_FALSE(m_vm->trim().trimmingProgressText());
}

// Segments 0–4, 4–9 and 9–12 against the range 5–9. Only "two" overlaps the range: "one" ends
// before it, and "three" starts at its end.
TEST_F(TrimMode, InPlaceCutReplacesTheAudioAndDropsWhatNoLongerFitsButTheRecapUntilItsSuccessor)
{
    const RecordingItem item = setUpTrimming([this](RecordingItem& r) {
        r.enhancedFileName = QStringLiteral("Standup_enhanced.mp3");
        writeFile(QDir(m_storage->storageDirectory()).filePath(*r.enhancedFileName), 2048);
        r.summary = QStringLiteral("# Recap");
        r.summaryCreatedAt = Date::now();
        r.recordingType = RecordingType::lecture;
        r.transcriptSegments = QList<TranscriptSegment>{segment(0, 4, QStringLiteral("one")),
                                                        segment(4, 9, QStringLiteral("two")),
                                                        segment(9, 12, QStringLiteral("three"))};
        r.transcript = QStringLiteral("one two three");
    });
    // With a recap model available, the cut can start a new recap from the shortened transcript.
    setRecapModelPresent(true);
    m_vm->trim().setTrimStartTime(5);
    m_vm->trim().setTrimEndTime(9);
    m_vm->trim().executeTrim(false);
    ASSERT_EQ(m_trimmer->calls.count(), 1);
    EXPECT_EQ(m_trimmer->requests.first().source, audioPath(item));
    // An in-place cut writes into a hidden temporary file first, which then takes the source
    // file's name.
    EXPECT_TRUE(QFileInfo(m_trimmer->requests.first().destination).fileName().startsWith(QStringLiteral(".trim_temp_")));
    // Call 0 finishes with a duration of 4 and 3000 bytes, which the stored recording then
    // reports; the file holds 3000 'c' bytes.
    m_trimmer->writeAndFinish(0, 4, 3000);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }));

    const RecordingItem cut = stored(item.id);
    EXPECT_EQ(m_vm->library().recordings().size(), 1);
    EXPECT_EQ(cut.title, item.title);
    EXPECT_EQ(cut.fileName, item.fileName);
    EXPECT_EQ(cut.createdAt, item.createdAt);
    EXPECT_EQ(cut.recordingType, RecordingType::lecture);
    EXPECT_EQ(cut.duration, 4);
    EXPECT_EQ(cut.fileSizeBytes, 3000);
    // The waveform is rebuilt at 120 bars for the new audio.
    EXPECT_EQ(cut.waveformSamples.size(), 120);
    // The enhanced file no longer matches the cut audio, so both the field and the file are gone.
    EXPECT_FALSE(cut.enhancedFileName);
    // A recap takes a model and minutes to write: the old one stays until the
    // new one is there.
    EXPECT_EQ(cut.summary, item.summary);
    EXPECT_EQ(cut.summaryCreatedAt, item.summaryCreatedAt);
    EXPECT_EQ(cut.transcript, QStringLiteral("two"));
    ASSERT_TRUE(cut.transcriptSegments);
    EXPECT_EQ(cut.transcriptSegments->size(), 1);
    EXPECT_EQ(TestFiles::readFile(audioPath(item)), QByteArray(3000, 'c'));
    EXPECT_FALSE(QFile::exists(QDir(m_storage->storageDirectory()).filePath(QStringLiteral("Standup_enhanced.mp3"))));
    EXPECT_TRUE(hiddenFiles().isEmpty());
    // What was written to disk matches the live library.
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());

    EXPECT_EQ(m_vm->library().selectedRecording(), cut);
    // The player reloads the replaced file, so it plays the cut audio.
    EXPECT_EQ(m_player->loads.last(), audioPath(item));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recording cropped successfully!"));
    // The recap is written again from what remains, in the recording's format.
    settleModelChecks();
    ASSERT_EQ(m_recap->calls.count(), 1);
    EXPECT_EQ(m_recap->transcripts.first(), QStringLiteral("two"));
    EXPECT_EQ(m_recap->types.first(), RecordingType::lecture);
    m_recap->calls.resolveLast(QStringLiteral("# Recap of two"));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(stored(item.id).summary, QStringLiteral("# Recap of two"));
}

// Transcription and enhancement queued for the recording are cancelled and dropped from their ID
// sets as soon as an in-place cut starts.
TEST_F(TrimMode, InPlaceCutFirstCancelsTheRecordingsPendingWork)
{
    const RecordingItem item = setUpTrimming([](RecordingItem& r) { r.transcript = QStringLiteral("words"); });
    m_vm->processing().transcribeRecording(item);
    m_vm->processing().enhanceRecording(item);
    m_vm->trim().executeTrim(false);
    EXPECT_TRUE(m_transcriber->calls.isCancelled(0));
    EXPECT_TRUE(m_enhancer->calls.isCancelled(0));
    EXPECT_FALSE(m_vm->processing().transcribingRecordingIDs().contains(item.id));
    EXPECT_FALSE(m_vm->processing().enhancingRecordingIDs().contains(item.id));
}

TEST_P(TrimEitherWay, ATranscriptAndTitleThatCameDuringTrimModeAreCutWithTheRecording)
{
    // Trim mode began before the recording had a transcript or its name.
    const RecordingItem item = setUpTrimming();
    setRecapModelPresent(true);
    m_vm->library().renameRecording(item, QStringLiteral("Planning"));
    m_vm->processing().transcribeRecording(item);
    // Segments "early" at 0–0.8 and "late" at 2–5. With the range starting at 1, "early" ends
    // before it and is dropped; "late" shifts back by 1, to 1–4.
    m_transcriber->calls.resolve(0, {QStringLiteral("early late"),
                                     {segment(0, 0.8, QStringLiteral("early")), segment(2, 5, QStringLiteral("late"))}});
    ASSERT_TRUE(waitFor([&] { return stored(item.id).transcript.has_value(); }));
    settleModelChecks();
    ASSERT_EQ(m_recap->calls.count(), 1);
    m_recap->calls.resolve(0, QStringLiteral("# Recap"));
    ASSERT_TRUE(waitFor([&] { return stored(item.id).summary.has_value(); }));

    m_vm->trim().executeTrim(saveAsNew());
    m_trimmer->writeAndFinish(0, 29);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }));
    settle();
    // A recording saved as new is first in the list; a cut in place keeps the source's id.
    const RecordingItem cut = saveAsNew() ? m_vm->library().recordings().first() : stored(item.id);
    EXPECT_EQ(cut.title, saveAsNew() ? QStringLiteral("Planning (Trimmed)") : QStringLiteral("Planning"));
    // Retimed to the range that starts a second in: the segment before it is gone.
    EXPECT_EQ(cut.transcript, QStringLiteral("late"));
    ASSERT_TRUE(cut.transcriptSegments);
    ASSERT_EQ(cut.transcriptSegments->size(), 1);
    EXPECT_EQ(cut.transcriptSegments->first().start, 1);
    EXPECT_EQ(cut.transcriptSegments->first().end, 4);
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
    // The old recap stays on the recording cut in place until the new one
    // from the retimed transcript replaces it; the new recording gets its own.
    EXPECT_EQ(stored(item.id).summary, QStringLiteral("# Recap"));
    settleModelChecks();
    // One recap came from the transcription, the second from the retimed transcript "late".
    ASSERT_EQ(m_recap->calls.count(), 2);
    EXPECT_EQ(m_recap->transcripts.last(), QStringLiteral("late"));
    m_recap->calls.resolveLast(QStringLiteral("# Recap of late"));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    // cut.id is the new recording when saving as new and the source when cutting in place, so the
    // new recap lands on the cut either way.
    EXPECT_EQ(stored(cut.id).summary, QStringLiteral("# Recap of late"));
    if (saveAsNew()) {
        // The source recording is as it was.
        EXPECT_EQ(stored(item.id).transcript, QStringLiteral("early late"));
        EXPECT_EQ(stored(item.id).summary, QStringLiteral("# Recap"));
    }
}

// With no segments to retime, the transcript stays whole, the recap stays as it was, and no new
// recap is asked for; only the duration changes, to 29.
TEST_F(TrimMode, InPlaceCutKeepsATranscriptWithoutTimesWholeWithItsRecap)
{
    const RecordingItem item = setUpTrimming([](RecordingItem& r) {
        r.transcript = QStringLiteral("typed before times were kept");
        r.summary = QStringLiteral("# Recap");
    });
    setRecapModelPresent(true);
    m_vm->trim().executeTrim(false);
    m_trimmer->writeAndFinish(0, 29);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }));
    settleModelChecks();
    EXPECT_EQ(stored(item.id).transcript, item.transcript);
    EXPECT_EQ(stored(item.id).summary, item.summary);
    EXPECT_EQ(stored(item.id).duration, 29);
    EXPECT_EQ(m_recap->calls.count(), 0);
}

TEST_F(TrimMode, FailedCutLeavesTheRecordingAndTheModeAsTheyWere)
{
    const RecordingItem item = setUpTrimming();
    m_vm->trim().setTrimStartTime(9);
    m_vm->trim().setTrimEndTime(12);
    // Capturing starts before the cut, so the failure line printed to stdout can be checked.
    StdoutCapture out;
    m_vm->trim().executeTrim(false);
    const QString destination = m_trimmer->requests.first().destination;
    TestFiles::writeFile(destination, "partial");
    // The fake call fails after a partial file was written to the destination.
    m_trimmer->calls.fail(0, trimError);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingProcessing(); }));

    const QString message = QStringLiteral("Cropping failed: Invalid trim range (9.0s to 12.0s for total 8.0s).");
    EXPECT_EQ(m_vm->status().exportMessage(), message);
    EXPECT_TRUE(out.text().contains(message));
    // A failure keeps trim mode, its target and the 9–12 range, so the user can try again; only
    // the progress text is cleared.
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(m_vm->trim().trimmingTargetItem()->id, item.id);
    EXPECT_EQ(m_vm->trim().trimStartTime(), 9);
    EXPECT_EQ(m_vm->trim().trimEndTime(), 12);
    EXPECT_FALSE(m_vm->trim().trimmingProgressText());
    EXPECT_EQ(stored(item.id), item);
    EXPECT_EQ(TestFiles::readFile(audioPath(item)).size(), 4096);
    // The partial output is removed and the source audio is untouched.
    EXPECT_FALSE(QFile::exists(destination));

    // It can be chosen again.
    m_vm->trim().executeTrim(false);
    EXPECT_EQ(m_trimmer->calls.count(), 2);
}

TEST_F(TrimMode, CutThatCannotTakeTheRecordingsPlaceChangesNothing)
{
    const RecordingItem item = setUpTrimming();
    m_vm->trim().executeTrim(false);
    // Something that a rename cannot replace now stands at the recording's name.
    QFile::remove(audioPath(item));
    QDir().mkpath(audioPath(item) + QStringLiteral("/inside"));
    m_trimmer->writeAndFinish(0, 10);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingProcessing(); }));

    // That late failure is reported like a trimmer failure, leaves the recording as loaded, and
    // removes the temporary file.
    EXPECT_TRUE(m_vm->status().exportMessage()->startsWith(QStringLiteral("Cropping failed: ")));
    EXPECT_TRUE(m_vm->trim().isTrimmingActive());
    EXPECT_EQ(stored(item.id), item);
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

// The recording is deleted while the cut runs. When the cut finishes, nothing is filed, no file is
// left in storage (hidden ones included), and trim mode is off.
TEST_P(TrimEitherWay, CutOfARecordingDeletedMeanwhileLeavesNothing)
{
    const RecordingItem item = setUpTrimming();
    m_vm->trim().executeTrim(saveAsNew());
    m_vm->library().deleteRecording(item);
    m_trimmer->writeAndFinish(0, 10);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingProcessing(); }));
    settle();
    EXPECT_TRUE(m_vm->library().recordings().isEmpty());
    EXPECT_TRUE(savedLibrary().isEmpty());
    EXPECT_TRUE(QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(m_vm->trim().isTrimmingActive());
}

// ::testing::Bool gives false (in place) then true (as new).
INSTANTIATE_TEST_SUITE_P(Ways, TrimEitherWay, ::testing::Bool(), saveWayName);

class TrimWithRealTrimmer : public TrimMode {
protected:
    void SetUp() override
    {
        TrimMode::SetUp();
        // The flag is set after the base setup and before the test body calls makeViewModel
        // through setUpTrimming.
        m_useRealTrimmer = true;
    }
};

class TrimEitherWayWithRealTrimmer : public TrimWithRealTrimmer, public ::testing::WithParamInterface<bool> {
protected:
    bool saveAsNew() const { return GetParam(); }
};

TEST_F(TrimWithRealTrimmer, SavingAsNewTwiceGivesTwoRecordingsAndTwoFiles)
{
    const RecordingItem item = setUpTrimming([this](RecordingItem& r) {
        // A real 4-second 440 Hz tone, so the real trimmer has audio to decode and cut.
        ToneFiles::write(audioPath(r), {{4.0, 440}});
        r.duration = 4;
        // A segment at 0.5–1.5 against a range starting at 1: shifted back it would start at -0.5,
        // so it is held at 0 and ends at 0.5.
        r.transcriptSegments = QList<TranscriptSegment>{segment(0.5, 1.5, QStringLiteral("hi"))};
        r.transcript = QStringLiteral("hi");
    });
    QStringList files;
    for (int round = 0; round < 2; ++round) {
        // Saving as new leaves trim mode, so each round enters it again on the unchanged source.
        m_vm->trim().startTrimming(item);
        m_vm->trim().setTrimStartTime(1);
        m_vm->trim().setTrimEndTime(3);
        m_vm->trim().executeTrim(true);
        // A 15-second wait, since a real cut takes time.
        ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }, 15000));
        const RecordingItem cut = m_vm->library().recordings().first();
        EXPECT_EQ(cut.title, QStringLiteral("Standup (Trimmed)"));
        EXPECT_NEAR(cut.duration, 2, 0.05);
        EXPECT_EQ(cut.fileSizeBytes, QFileInfo(audioPath(cut)).size());
        EXPECT_EQ(cut.waveformSamples.size(), 120);
        // The new recording does not take the source's recording type.
        EXPECT_FALSE(cut.recordingType);
        EXPECT_EQ(cut.transcript, QStringLiteral("hi"));
        EXPECT_EQ(cut.transcriptSegments->first().start, 0);
        EXPECT_EQ(cut.transcriptSegments->first().end, 0.5);
        EXPECT_EQ(m_vm->library().selectedRecording()->id, cut.id);
        EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Cropped recording saved as \"Standup (Trimmed)\"!"));
        EXPECT_NEAR(ToneFiles::decode(audioPath(cut)).seconds(), 2, 0.1);
        files.append(cut.fileName);
    }
    ASSERT_EQ(m_vm->library().recordings().size(), 3);
    // Two cuts as new get different file names, and the source stays as it was.
    EXPECT_NE(files.at(0), files.at(1));
    EXPECT_EQ(stored(item.id), item);
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_P(TrimEitherWayWithRealTrimmer, CancelledCutLeavesNoFileAndNoRecord)
{
    const RecordingItem item = setUpTrimming([this](RecordingItem& r) {
        // 40 seconds of audio, so the cut is still running when it is cancelled.
        ToneFiles::write(audioPath(r), {{40.0, 440}});
        r.duration = 40;
    });
    const auto audioFiles = [this] {
        return QDir(m_storage->storageDirectory()).entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Hidden);
    };
    const QStringList before = audioFiles();
    const QByteArray audio = TestFiles::readFile(audioPath(item));
    m_vm->trim().executeTrim(saveAsNew());
    // Cancelled once the trimmer has shown it is under way.
    ASSERT_TRUE(waitFor(
        [&] { return m_vm->trim().trimmingProgressText().value_or(QString()).endsWith(QLatin1Char('%')); }, 15000));
    m_vm->trim().cancelCut();
    ASSERT_TRUE(waitFor([&] { return m_vm->status().exportMessage() == QStringLiteral("Trim cancelled"); }, 15000));
    settle();
    // No audio file was added, hidden ones included, and the source bytes are unchanged.
    EXPECT_EQ(audioFiles(), before);
    EXPECT_EQ(m_vm->library().recordings(), QList<RecordingItem>{item});
    EXPECT_EQ(savedLibrary().size(), 1);
    EXPECT_EQ(TestFiles::readFile(audioPath(item)), audio);
}

INSTANTIATE_TEST_SUITE_P(Ways, TrimEitherWayWithRealTrimmer, ::testing::Bool(), saveWayName);

// A 0.8 s file gets a range end of 1.0, the one-second minimum.
TEST_F(TrimWithRealTrimmer, CutOfARecordingShorterThanItsRangeTakesTheFilesLength)
{
    const RecordingItem item = setUpTrimming(
        [this](RecordingItem& r) {
            ToneFiles::write(audioPath(r), {{0.8, 440}});
            r.duration = 0.8;
        },
        true);
    EXPECT_EQ(m_vm->trim().trimEndTime(), 1.0);
    m_vm->trim().setTrimStartTime(0.2);
    m_vm->trim().executeTrim(false);
    ASSERT_TRUE(waitFor([&] { return !m_vm->trim().isTrimmingActive(); }, 15000));
    // Cutting from 0.2 keeps about 0.6 s, the length left in the file, not the 0.8 s the 0.2–1.0
    // range would suggest.
    EXPECT_NEAR(stored(item.id).duration, 0.6, 0.03);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recording cropped successfully!"));
}

} // namespace
