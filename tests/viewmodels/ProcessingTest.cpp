// Transcription, recap and enhancement runs of library recordings.

#include "ViewModelFixture.h"

#include "audio/MP3Encoder.h"
#include "common/SettingsKeys.h"
#include "engines/enhancer/VoiceEnhancerEngine.h"
#include "platform/media/Mp3Decoder.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/StatusLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Builds a transcription result whose full text and single segment carry the same text. The
// segment spans 0 to 2.5 s and gets a fresh id, so two results built from one text still differ.
TranscriptionService::Transcription transcription(const QString& text)
{
    TranscriptSegment segment;
    segment.id = QUuid::createUuid();
    segment.start = 0;
    segment.end = 2.5;
    segment.text = text;
    return {text, {segment}};
}

// One engine error shared by the failure tests. Each run prefixes its message, so the status line
// reads for example "Transcription failed: Model file is damaged."
const Error engineError(QStringLiteral("Engine"), 7, QStringLiteral("Model file is damaged."));

// Fixture for runs on a library that holds one selected recording. Tests drive the fake engines by
// resolving or failing their recorded calls, then read the view model.
class Processing : public ViewModelFixture {
protected:
    // One recording in the library, selected.
    RecordingItem setUpLibrary(const std::function<void(RecordingItem&)>& adjust = {})
    {
        // The adjust hook runs before seeding, so any field it sets is already in the library that
        // the view model loads.
        RecordingItem item = makeRecording(QStringLiteral("Weekly"), 10);
        if (adjust)
            adjust(item);
        seedLibrary({item});
        makeViewModel();
        // Returns the view model's own copy rather than the local item, so later calls pass the
        // recording as the library holds it.
        return m_vm->library().recordings().first();
    }

    // Re-reads the first recording on each call. A copy kept from earlier would not show what a
    // finished run stored.
    RecordingItem current() const { return m_vm->library().recordings().first(); }

    // After a deletion: the status line says at most what the deletion said;
    // the work it cancelled adds nothing.
    void expectOnlyTheDeletionToShow() const
    {
        const QString trashed = QStringLiteral("Moved to Trash");
        // value_or turns "no message" into the deletion's own text. The check therefore passes
        // when the line is empty or reads "Moved to Trash", and fails on any message from a
        // cancelled run.
        EXPECT_EQ(m_vm->status().exportMessage().value_or(trashed), trashed);
    }
};

TEST_F(Processing, SecondTranscriptionOfTheSameRecordingIsIgnored)
{
    const RecordingItem item = setUpLibrary();
    m_vm->processing().transcribeRecording(item);
    // Repeated while the first run is still pending. The id is already in the transcribing set, so
    // the call neither reaches the engine nor posts a message.
    m_vm->processing().transcribeRecording(item);
    EXPECT_EQ(m_transcriber->calls.count(), 1);
    EXPECT_TRUE(m_vm->processing().transcribingRecordingIDs().contains(item.id));
    EXPECT_FALSE(m_vm->status().exportMessage());
}

TEST_F(Processing, TheOldTranscriptAndRecapStayUntilNewOnesReplaceThem)
{
    // One hour in the past, so a recap stored later is bound to carry a different date, which the
    // EXPECT_NE at the end relies on.
    const Date recapDate = Date::now().addingSeconds(-3600);
    const auto withTexts = [&](RecordingItem& r) {
        r.transcript = QStringLiteral("old words");
        r.summary = QStringLiteral("# Old recap");
        r.summaryCreatedAt = recapDate;
    };
    // A failed transcription changes nothing.
    RecordingItem item = setUpLibrary(withTexts);
    // With the model present, a successful transcription would start a recap. Having it present
    // during the failure shows that a failure starts none.
    setRecapModelPresent(true);
    m_vm->processing().transcribeRecording(item);
    // Starting a transcription does not clear the old recap; only its replacement does.
    EXPECT_EQ(current().summary, QStringLiteral("# Old recap"));
    m_transcriber->calls.failLast(engineError);
    // Failures arrive asynchronously, so the test waits for the id to leave the set before it
    // reads the outcome.
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcription failed: Model file is damaged."));
    EXPECT_EQ(current().transcript, QStringLiteral("old words"));
    EXPECT_EQ(current().summary, QStringLiteral("# Old recap"));
    EXPECT_EQ(current().summaryCreatedAt, recapDate);
    // savedLibrary reads what was written to storage, so this checks that the failure persisted no
    // change, not just the in-memory list.
    EXPECT_EQ(savedLibrary().first().summary, QStringLiteral("# Old recap"));

    // A new transcript whose recap fails keeps the old recap; a recap that
    // succeeds replaces it.
    m_vm->processing().transcribeRecording(item);
    m_transcriber->calls.resolveLast(transcription(QStringLiteral("new words")));
    // A successful transcription starts the automatic recap. The wait ends once the recap engine
    // has its call.
    ASSERT_TRUE(waitFor([&] { return m_recap->calls.count() == 1; }));
    EXPECT_EQ(current().transcript, QStringLiteral("new words"));
    // The new transcript is stored at once, while the old recap stays until a new recap arrives.
    EXPECT_EQ(current().summary, QStringLiteral("# Old recap"));
    m_recap->calls.failLast(engineError);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(current().summary, QStringLiteral("# Old recap"));
    EXPECT_EQ(savedLibrary().first().summary, QStringLiteral("# Old recap"));

    // A manual recap on the updated copy, with no recording type passed.
    m_vm->processing().generateRecap(current(), std::nullopt);
    m_recap->calls.resolveLast(QStringLiteral("# New recap"));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(current().summary, QStringLiteral("# New recap"));
    // The creation date is renewed along with the text, so it no longer equals the hour-old date.
    EXPECT_NE(current().summaryCreatedAt, recapDate);
}

TEST_F(Processing, TranscriptIsStoredThenAnUntypedRecordingIsRecappedAsAMeeting)
{
    const RecordingItem item = setUpLibrary();
    // Without a present model, no recap would follow the transcription and the wait on the next
    // lines would time out.
    setRecapModelPresent(true);
    m_vm->processing().transcribeRecording(item);
    m_transcriber->calls.resolveLast(transcription(QStringLiteral("We agreed on the budget.")));
    ASSERT_TRUE(waitFor([&] { return m_recap->calls.count() == 1; }));

    EXPECT_EQ(current().transcript, QStringLiteral("We agreed on the budget."));
    ASSERT_TRUE(current().transcriptSegments);
    EXPECT_EQ(current().transcriptSegments->size(), 1);
    // The selection is refreshed with the stored transcript, not left holding the pre-run copy.
    EXPECT_EQ(m_vm->library().selectedRecording(), current());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcription finished!"));
    EXPECT_FALSE(m_vm->processing().transcribingRecordingIDs().contains(item.id));
    // The transcription id is dropped before the recap starts, so the recording appears in exactly
    // one of the two sets.
    EXPECT_TRUE(m_vm->processing().recappingRecordingIDs().contains(item.id));
    // The type is stored before the recap engine answers.
    EXPECT_EQ(m_recap->types.first(), RecordingType::meeting);
    EXPECT_EQ(current().recordingType, RecordingType::meeting);
    EXPECT_EQ(savedLibrary().first().recordingType, RecordingType::meeting);

    // Taken before the recap resolves, so a stored date at or after it proves the date is set when
    // the recap arrives.
    const Date before = Date::now();
    m_recap->calls.resolveLast(QStringLiteral("## Decisions\n- Budget approved"));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(current().summary, QStringLiteral("## Decisions\n- Budget approved"));
    ASSERT_TRUE(current().summaryCreatedAt);
    EXPECT_GE(*current().summaryCreatedAt, before);
    EXPECT_EQ(savedLibrary().first().summary, current().summary);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Executive recap ready!"));
}

// The recap model file as it may lie in the models folder.
enum class ModelFile { whole, missing, halfCopied, empty };

// One row of the automatic-recap table. An empty storedSetting means the key is never written,
// which tests the default. recapStarts is the expected number of recap calls (1 or 0), and
// lastMessage is what the status line shows at the end.
struct AutoRecapCase {
    const char* name;
    std::optional<bool> storedSetting;
    ModelFile model;
    QString transcript;
    bool recapStarts;
    QString lastMessage;
};

class AutomaticRecap : public Processing, public ::testing::WithParamInterface<AutoRecapCase> {};

TEST_P(AutomaticRecap, FollowsATranscriptionOnlyWhenOnAndTheModelIsThere)
{
    const AutoRecapCase& c = GetParam();
    // Written only when the row sets a value, so OnByDefault runs with the key absent.
    if (c.storedSetting)
        m_settings->setValue(SettingsKeys::autoGenerateRecap, *c.storedSetting);
    // Lecture is stored so the test can check that the automatic recap passes on the stored type,
    // not the meeting type an untyped recording gets.
    const RecordingItem item = setUpLibrary([](RecordingItem& r) { r.recordingType = RecordingType::lecture; });
    // Only a whole model counts as present. The half-copied and empty cases then place a file at
    // the model's path, so merely having a file there must not be enough to start a recap.
    setRecapModelPresent(c.model == ModelFile::whole);
    const QString modelPath = QDir(m_recap->modelsDirectory()).filePath(m_recap->modelFileName());
    // A half-copied model is a valid test model with its last 8 bytes cut off.
    if (c.model == ModelFile::halfCopied)
        TestFiles::writeFile(modelPath, TinyGguf::bytes().chopped(8));
    else if (c.model == ModelFile::empty)
        TestFiles::writeFile(modelPath, {});

    m_vm->processing().transcribeRecording(item);
    m_transcriber->calls.resolveLast(transcription(c.transcript));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    // Lets any pending model checks finish before the recap calls are counted.
    settleModelChecks();
    ASSERT_EQ(m_recap->calls.count(), c.recapStarts ? 1 : 0);
    if (c.recapStarts) {
        EXPECT_EQ(m_recap->types.first(), RecordingType::lecture);
    }
    // In the EmptyTranscript row the transcription succeeds, but the recap refuses the empty text.
    // Its message then replaces "Transcription finished!".
    EXPECT_EQ(m_vm->status().exportMessage(), c.lastMessage);
}

// The name lambda turns each row's name into the test's suffix, so row names must stay unique and
// valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Conditions, AutomaticRecap,
    ::testing::Values(
        AutoRecapCase{"OnByDefault", std::nullopt, ModelFile::whole, QStringLiteral("words"), true,
                      QStringLiteral("Transcription finished!")},
        AutoRecapCase{"SwitchedOff", false, ModelFile::whole, QStringLiteral("words"), false,
                      QStringLiteral("Transcription finished!")},
        AutoRecapCase{"NoModel", true, ModelFile::missing, QStringLiteral("words"), false,
                      QStringLiteral("Transcription finished!")},
        AutoRecapCase{"HalfCopiedModel", true, ModelFile::halfCopied, QStringLiteral("words"), false,
                      QStringLiteral("Transcription finished!")},
        AutoRecapCase{"EmptyModelFile", true, ModelFile::empty, QStringLiteral("words"), false,
                      QStringLiteral("Transcription finished!")},
        AutoRecapCase{"EmptyTranscript", true, ModelFile::whole, QStringLiteral(""), false,
                      QStringLiteral("Please transcribe the recording first.")}),
    [](const ::testing::TestParamInfo<AutoRecapCase>& row) { return row.param.name; });

TEST_F(Processing, RecapNeedsATranscriptAndGetsItUntrimmed)
{
    // A transcript made only of spaces, a newline and a tab counts as no transcript.
    const RecordingItem blank = setUpLibrary([](RecordingItem& r) { r.transcript = QStringLiteral("  \n\t "); });
    m_vm->processing().generateRecap(blank);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Please transcribe the recording first."));
    EXPECT_EQ(m_recap->calls.count(), 0);
    EXPECT_TRUE(m_vm->processing().recappingRecordingIDs().isEmpty());

    // Copied from blank, so it keeps the same id and matches the recording in the library.
    RecordingItem spoken = blank;
    spoken.transcript = QStringLiteral("  hello there \n");
    m_vm->processing().generateRecap(spoken, RecordingType::oneOnOne);
    // A second request while the first is pending is ignored, which the single engine call shows.
    m_vm->processing().generateRecap(spoken, RecordingType::oneOnOne);
    ASSERT_EQ(m_recap->calls.count(), 1);
    // The engine gets the transcript as stored, with its leading and trailing whitespace. The trim
    // is used only to decide whether there is a transcript.
    EXPECT_EQ(m_recap->transcripts.first(), QStringLiteral("  hello there \n"));
    // The type passed in is stored when the run starts, before the engine answers.
    EXPECT_EQ(current().recordingType, RecordingType::oneOnOne);

    m_recap->calls.failLast(Error(QStringLiteral("RecapEngine"), -1, QStringLiteral("AI Summary model is not downloaded.")));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().recappingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recap failed: AI Summary model is not downloaded."));
    // The type stored before the run stays.
    EXPECT_EQ(current().recordingType, RecordingType::oneOnOne);
}

TEST_F(Processing, DeletingDuringATranscriptionCancelsItAndItShowsNothing)
{
    const RecordingItem item = setUpLibrary();
    m_vm->processing().transcribeRecording(item);
    m_vm->library().deleteRecording(item);
    // Deleting clears the run from the set at once, without waiting for the engine.
    EXPECT_TRUE(m_vm->processing().transcribingRecordingIDs().isEmpty());
    // Call 0 is the transcription started above, and the deletion marked it as cancelled.
    EXPECT_TRUE(m_transcriber->calls.isCancelled(0));

    // An engine that answers anyway changes nothing and says nothing.
    m_transcriber->calls.resolveLast(transcription(QStringLiteral("late")));
    // Lets the queued late answer be processed before the checks.
    settle();
    expectOnlyTheDeletionToShow();
    EXPECT_TRUE(m_vm->library().recordings().isEmpty());
    EXPECT_TRUE(savedLibrary().isEmpty());
    // A late transcript reaches no recording, so no automatic recap starts either.
    EXPECT_EQ(m_recap->calls.count(), 0);
}

TEST_F(Processing, FailureOfACancelledRunShowsNothing)
{
    // A transcript is set so that the recap request is accepted and reaches the engine.
    const RecordingItem item = setUpLibrary([](RecordingItem& r) { r.transcript = QStringLiteral("words"); });
    m_vm->processing().generateRecap(item);
    m_vm->processing().enhanceRecording(item);
    m_vm->library().deleteRecording(item);
    EXPECT_TRUE(m_vm->processing().recappingRecordingIDs().isEmpty());
    EXPECT_TRUE(m_vm->processing().enhancingRecordingIDs().isEmpty());
    // One run ends with a cancellation error and the other with an ordinary engine error. Neither
    // may post a message, because the deletion cancelled both.
    m_recap->calls.failLast(CancelledError());
    m_enhancer->calls.failLast(engineError);
    settle();
    expectOnlyTheDeletionToShow();
}

TEST_F(Processing, EnhancingTheSelectedRecordingSwitchesPlaybackToTheCopy)
{
    const RecordingItem item = setUpLibrary();
    m_player->play();
    // Playback is at 12 s and running, so the test can check that switching to the copy keeps the
    // position and the playing state.
    m_player->advanceTo(12);
    m_vm->processing().enhanceRecording(item);
    // The repeated request is ignored while the first is running.
    m_vm->processing().enhanceRecording(item);
    ASSERT_EQ(m_enhancer->calls.count(), 1);
    // The engine reads the recording's own file and writes where storage says the enhanced copy
    // goes.
    EXPECT_EQ(m_enhancer->sources.first(), audioPath(item));
    const QString expected = m_storage->enhancedDestinationURL(item).url;
    EXPECT_EQ(m_enhancer->destinations.first(), expected);
    // The copy's name is the recording's base name with "_enhanced" added before ".mp3".
    EXPECT_TRUE(expected.endsWith(QStringLiteral("Weekly_1699999400_enhanced.mp3")));

    // Writes a copy at the destination of call 0 and completes that call.
    m_enhancer->writeAndFinish(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(current().enhancedFileName, QStringLiteral("Weekly_1699999400_enhanced.mp3"));
    EXPECT_EQ(savedLibrary().first().enhancedFileName, current().enhancedFileName);
    EXPECT_TRUE(m_vm->library().isPlayingEnhanced());
    EXPECT_EQ(m_player->currentLoadedURL(), expected);
    // The switch to the copy keeps the position of 12 s.
    EXPECT_EQ(m_player->currentTime(), 12);
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Voice enhanced!"));
}

TEST_F(Processing, EnhancingAnotherRecordingLeavesPlaybackAlone)
{
    const RecordingItem other = makeRecording(QStringLiteral("Other"), 60);
    const RecordingItem shown = makeRecording(QStringLiteral("Shown"), 5);
    // The seeded order puts "Shown" first, and the first item is the one selected, so "Other" sits
    // at index 1.
    seedLibrary({shown, other});
    makeViewModel();
    ASSERT_EQ(m_vm->library().selectedRecording()->id, shown.id);

    m_vm->processing().enhanceRecording(other);
    m_enhancer->writeAndFinish(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }));
    // The name is stored on the item that was enhanced, even though it is not selected.
    EXPECT_TRUE(m_vm->library().recordings().at(1).enhancedFileName);
    EXPECT_FALSE(m_vm->library().isPlayingEnhanced());
    // The player stays on the selected recording's original file.
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(shown));
}

TEST_F(Processing, CopyWrittenForADeletedRecordingIsRemoved)
{
    const RecordingItem item = setUpLibrary();
    m_vm->processing().enhanceRecording(item);
    m_vm->library().deleteRecording(item);
    // An engine that does not notice the cancellation writes its copy anyway.
    m_enhancer->writeAndFinish(0);
    settle();
    // The copy the engine wrote after the deletion is deleted when its answer arrives.
    EXPECT_FALSE(QFileInfo::exists(m_enhancer->destinations.first()));
    expectOnlyTheDeletionToShow();
}

TEST_F(Processing, EnhancementFailureIsReported)
{
    const RecordingItem item = setUpLibrary();
    m_vm->processing().enhanceRecording(item);
    // Fails the enhancement with the shared engine error.
    m_enhancer->calls.failLast(engineError);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Enhancement failed: Model file is damaged."));
    // A failed run stores no name for an enhanced copy.
    EXPECT_FALSE(current().enhancedFileName);
}

// The view model over the application's own voice enhancer.
TEST_F(Processing, EnginesFiguresReachTheViewModelInWholePercent)
{
    const RecordingItem item = setUpLibrary();
    m_vm->processing().transcribeRecording(item);
    m_vm->processing().enhanceRecording(item);
    // The map has no entry for a run until its engine reports a figure.
    EXPECT_TRUE(m_vm->processing().transcriptionProgress().isEmpty()); // no figure yet

    // 42 of 100 shows as 42.
    m_transcriber->calls.progress(0, 42, 100);
    // For the enhancer the figures are blocks done and blocks in all.
    m_enhancer->calls.progress(0, 3, 8); // blocks done of all blocks
    // 3 of 8 blocks is 37.5 %, shown as 37, so the figure is cut down to a whole percent. Rounding
    // would give 38.
    ASSERT_TRUE(waitFor([&] {
        return m_vm->processing().transcriptionProgress().value(item.id) == 42
            && m_vm->processing().enhancementProgress().value(item.id) == 37;
    }));

    // A run's figure goes with the run.
    m_transcriber->calls.resolve(0, transcription(QStringLiteral("done")));
    m_enhancer->writeAndFinish(0);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }));
    // When its run ends, each run's entry leaves its progress map, and both maps end up empty.
    EXPECT_TRUE(m_vm->processing().transcriptionProgress().isEmpty());
    EXPECT_TRUE(m_vm->processing().enhancementProgress().isEmpty());
}

TEST_F(Processing, CancellingATranscriptionOrAnEnhancementLeavesTheRecordingAsItWas)
{
    const RecordingItem item = setUpLibrary([](RecordingItem& r) { r.transcript = QStringLiteral("old words"); });
    m_vm->processing().transcribeRecording(item);
    m_vm->processing().enhanceRecording(item);
    // Gives the transcription a progress figure, so the test can check that cancelling removes it.
    m_transcriber->calls.progress(0, 10, 100);
    // Snapshot of the recording; the late answers below must leave it exactly like this.
    const RecordingItem before = current();

    m_vm->processing().cancelTranscription(item);
    EXPECT_TRUE(m_transcriber->calls.isCancelled(0));
    // Cancelling the transcription leaves the enhancement of the same recording running.
    EXPECT_FALSE(m_enhancer->calls.isCancelled(0)); // the other run goes on
    EXPECT_FALSE(m_vm->processing().transcribingRecordingIDs().contains(item.id));
    EXPECT_TRUE(m_vm->processing().transcriptionProgress().isEmpty());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcription cancelled"));

    m_vm->processing().cancelEnhancement(item);
    EXPECT_TRUE(m_enhancer->calls.isCancelled(0));
    EXPECT_FALSE(m_vm->processing().enhancingRecordingIDs().contains(item.id));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Enhancement cancelled"));

    // Engines that answer anyway change nothing; a new run can start.
    m_transcriber->calls.resolve(0, transcription(QStringLiteral("late")));
    m_enhancer->writeAndFinish(0);
    settle();
    EXPECT_EQ(current(), before);
    // The copy written after the cancellation is deleted, as it is after a deletion.
    EXPECT_FALSE(QFile::exists(m_enhancer->destinations.first()));
    // The late answers post nothing, so the last message is still the cancellation's.
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Enhancement cancelled"));
    m_vm->processing().transcribeRecording(item);
    // The cancelled run no longer blocks the recording, so a new transcription reaches the engine
    // as a second call.
    EXPECT_EQ(m_transcriber->calls.count(), 2);
}

class WithRealEnhancer : public Processing {
protected:
    void SetUp() override
    {
        // The flag is set before Processing::SetUp runs, so it is in place while the fixture sets
        // up.
        m_useRealEnhancer = true;
        Processing::SetUp();
    }

    // Replaces the recording's file with `seconds` of a voice-like tone.
    void writeAudio(const RecordingItem& item, double seconds)
    {
        // Each step appends the same 16-bit value twice as a left/right pair, at 44100 pairs per
        // second. A 180 Hz sine at amplitude 8000 gives audio for the real engine to work on.
        // Three seconds make 132300 pairs, which the decoded copy should report as about 3.0 s.
        MP3Encoder encoder(audioPath(item));
        std::vector<int16_t> samples;
        for (int64_t i = 0; i < static_cast<int64_t>(seconds * 44100); ++i) {
            const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 180 * double(i) / 44100));
            samples.insert(samples.end(), {value, value});
        }
        encoder.encode(samples);
        encoder.finish();
    }

    // The engine runs one enhancement at a time: once a later one has ended,
    // every earlier one has too.
    static void waitForTheEngine()
    {
        // Queues a run on paths that do not exist and waits for it to end. Because the engine runs
        // one enhancement at a time, this returns only after any earlier run has ended. The
        // failure this run is bound to hit is ignored.
        VoiceEnhancerEngine::shared()
            .enhanceAudioFile(QStringLiteral("/nonexistent/source.mp3"), QStringLiteral("/nonexistent/copy.mp3"))
            .onFailed([](const Error&) {})
            .waitForFinished();
    }

    QStringList libraryFiles() const
    {
        // Hidden files are listed too, so a leftover temporary copy would show up in the
        // comparisons.
        return QDir(m_storage->storageDirectory()).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(WithRealEnhancer, EnhanceVoiceWritesTheCopyAndPlaysIt)
{
    const RecordingItem item = setUpLibrary();
    // Three seconds of tone, so the duration of the copy can be checked.
    writeAudio(item, 3);
    m_vm->processing().enhanceRecording(item);
    EXPECT_TRUE(m_vm->processing().enhancingRecordingIDs().contains(item.id));
    // The real engine gets up to 60 s instead of the default wait.
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }, 60000));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Voice enhanced!"));

    // The row's badge and the Original/Enhanced switch follow the stored name.
    EXPECT_EQ(current().enhancedFileName, QStringLiteral("Weekly_1699999400_enhanced.mp3"));
    EXPECT_EQ(savedLibrary().first().enhancedFileName, current().enhancedFileName);
    const QString copy = m_storage->enhancedFileURL(current()).value();
    // Decoding the copy shows the audio is whole: 3.0 s within 0.1 s.
    EXPECT_NEAR(Mp3Decoder::durationOf(copy), 3.0, 0.1);
    EXPECT_TRUE(m_vm->library().isPlayingEnhanced());
    EXPECT_EQ(m_player->currentLoadedURL(), copy);
    // Turning the switch off and on moves the player between the original file and the copy.
    m_vm->library().setPlayingEnhanced(false);
    EXPECT_EQ(m_player->currentLoadedURL(), audioPath(item));
    m_vm->library().setPlayingEnhanced(true);
    EXPECT_EQ(m_player->currentLoadedURL(), copy);
    // Exactly the original and the copy remain; no temporary file is left behind.
    EXPECT_EQ(libraryFiles(), QStringList({QStringLiteral("Weekly_1699999400.mp3"),
                                           QStringLiteral("Weekly_1699999400_enhanced.mp3")}));
}

TEST_F(WithRealEnhancer, ShowsBlocksDoneAndCancelsLeavingNoFile)
{
    const RecordingItem item = setUpLibrary();
    // Two minutes of audio, so the engine reports progress well before it finishes.
    writeAudio(item, 120);
    m_vm->processing().enhanceRecording(item);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancementProgress().value(item.id) > 0; }, 60000));
    const int shown = m_vm->processing().enhancementProgress().value(item.id);
    // A figure below 100 shows the run was still going when it was cancelled.
    EXPECT_LT(shown, 100);
    m_vm->processing().cancelEnhancement(item);
    // Waits for the engine to end the cancelled run before the folder is read; otherwise its
    // temporary file could still be there.
    waitForTheEngine();
    settle();
    EXPECT_EQ(libraryFiles(), QStringList({QStringLiteral("Weekly_1699999400.mp3")}));
    EXPECT_FALSE(current().enhancedFileName);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Enhancement cancelled"));
}

TEST_F(WithRealEnhancer, DeletingTheRecordingDuringTheEnhancementLeavesNoFile)
{
    const RecordingItem item = setUpLibrary();
    writeAudio(item, 120);
    m_vm->processing().enhanceRecording(item);
    // Under way: the copy is being written beside the recording.
    ASSERT_TRUE(waitFor([&] { return libraryFiles().filter(QStringLiteral(".enh_temp_")).size() == 1; }, 60000));
    m_vm->library().deleteRecording(item);
    waitForTheEngine();
    settle();
    // The folder is empty: the recording is gone, and so is the partly written copy.
    EXPECT_EQ(libraryFiles(), QStringList());
    expectOnlyTheDeletionToShow();
}

TEST_F(WithRealEnhancer, RecordingThatIsNoAudioReportsTheFailure)
{
    // No audio is written here. The file that makeRecording left is not MP3, as the expected
    // message shows.
    const RecordingItem item = setUpLibrary();
    m_vm->processing().enhanceRecording(item);
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().enhancingRecordingIDs().isEmpty(); }, 60000));
    EXPECT_EQ(m_vm->status().exportMessage(),
              QStringLiteral("Enhancement failed: The file \"Weekly_1699999400.mp3\" holds no MP3 audio."));
    EXPECT_FALSE(current().enhancedFileName);
    // A failed run leaves no copy and no temporary file next to the original.
    EXPECT_EQ(libraryFiles(), QStringList({QStringLiteral("Weekly_1699999400.mp3")}));
}

TEST_F(Processing, CopiesGoToTheClipboardEvenWhenEmpty)
{
    makeViewModel();
    m_vm->processing().copyRecap(QStringLiteral("# Recap"));
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Recap copied to clipboard!"));
    // An empty transcript is still copied and still confirmed.
    m_vm->processing().copyTranscript(QString());
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcript copied to clipboard!"));
    // The clipboard got both texts in order, including the empty one.
    EXPECT_EQ(m_clipboard->texts, (QStringList{QStringLiteral("# Recap"), QString()}));
}

} // namespace
