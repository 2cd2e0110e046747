/*
 * Tests the start-up repair pass, first through the pure RepairRules checks on waveforms,
 * placeholder transcripts and older recaps, then through the pass the view model runs over a
 * seeded library. Each fixture test seeds recordings, builds the view model, waits for the pass's
 * finished signal, then checks the in-memory library, the saved index and the messages captured
 * from stdout. Tests that expect no save compare the index file's inode before and after the pass,
 * since each save replaces that file. The last tests hold the pass in the middle of a read,
 * through a pipe or a long file, to show that deleting a recording or destroying the view model
 * cuts it short.
 */
#include "engines/recap/RecapCleaner.h"
#include "support/StdoutCapture.h"
#include "support/TestFiles.h"
#include "ToneMp3.h"
#include "ViewModelFixture.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RepairRules.h"
#include "viewmodels/StartupRepair.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <cmath>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::Each;
using ::testing::Ge;
using ::testing::Le;

namespace {

// Values rise evenly from 0.1 to 1.0; with a count of 120 each step is 0.9 / 119, about 0.0076.
QList<float> spreadWaveform(int count)
{
    // 0.1 ... 1.0 in even steps: range 0.9, variance about 0.07.
    QList<float> values;
    for (int i = 0; i < count; ++i)
        values.append(0.1f + 0.9f * static_cast<float>(i) / static_cast<float>(count - 1));
    return values;
}

TEST(RepairRules, WaveformsRebuiltWhenShortOrFlat)
{
    // All 120 values sit at 0.5 except two, so the range reaches 0.3 while the values barely vary;
    // the case shows that a wide range alone does not keep a waveform.
    QList<float> lowSpread(120, 0.5f);
    lowSpread[0] = 0.3f;
    lowSpread[1] = 0.6f; // range 0.3, variance far below 0.02
    // The cases pin the boundaries: 119 spread values are rebuilt while 120 are kept, and a full
    // 120 values are still rebuilt when they are equal or nearly so.
    const struct {
        const char* name;
        QList<float> samples;
        bool rebuilt;
    } cases[] = {
        {"none", {}, true},
        {"119 spread values", spreadWaveform(119), true},
        {"120 spread values", spreadWaveform(120), false},
        {"120 equal values", QList<float>(120, 0.7f), true},
        {"range 0.3, low variance", lowSpread, true},
        {"more than 120 spread values", spreadWaveform(600), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairRules::waveformNeedsRepair(c.samples), c.rebuilt) << c.name;
}

TEST(RepairRules, PlaceholderTranscriptsStartAtZeroTwoAndFour)
{
    // Builds one-second segments with fresh ids at the given start times, wrapped in the optional
    // the rule takes.
    const auto segments = [](std::initializer_list<double> starts) {
        QList<TranscriptSegment> list;
        for (const double start : starts)
            list.append({QUuid::createUuid(), start, start + 1, QStringLiteral("words")});
        return std::optional<QList<TranscriptSegment>>(list);
    };
    // Only the first three starts decide it, and they must be exactly 0, 2 and 4: a fourth segment
    // is ignored, while 4.01, two segments or no list at all are not a placeholder.
    const struct {
        const char* name;
        std::optional<QList<TranscriptSegment>> segments;
        bool placeholder;
    } cases[] = {
        {"0/2/4", segments({0, 2, 4}), true},
        {"0/2/4 and more", segments({0, 2, 4, 9.5}), true},
        {"0/2/5", segments({0, 2, 5}), false},
        {"two segments", segments({0, 2}), false},
        {"0/2/4.01", segments({0, 2, 4.01}), false},
        {"no segments", std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairRules::isPlaceholderTranscript(c.segments), c.placeholder) << c.name;
}

// A recap that carries a marker and that cleaning changes, so the rules must return the cleaned
// text for it.
const QString olderRecap = QString::fromUtf8("# \xF0\x9F\x93\x8C Sintesi Esecutiva\n(2-3 frasi sintetiche)\n"
                                             "Il team ha approvato il budget.");
// Holds a marker, but is already what cleaning gives.
const QString cleanOlderRecap = QStringLiteral("## Elenco sintetico\n- Budget approvato.");

TEST(RepairRules, OlderRecapsAreCleanedOnlyWhenCleaningChangesThem)
{
    // These asserts fix the premises, one text changed by cleaning and one not, so the
    // expectations below test RepairRules rather than the cleaner.
    ASSERT_NE(RecapCleaner::clean(olderRecap), olderRecap);
    ASSERT_EQ(RecapCleaner::clean(cleanOlderRecap), cleanOlderRecap);
    EXPECT_EQ(RepairRules::cleanedOlderRecap(olderRecap), RecapCleaner::clean(olderRecap));
    EXPECT_EQ(RepairRules::cleanedOlderRecap(cleanOlderRecap), std::nullopt);
    // Cleaning would change it, but nothing marks it as the older format.
    const QString unmarked = QStringLiteral("Sure! Here it is:\n# Executive Summary\nDone.");
    ASSERT_NE(RecapCleaner::clean(unmarked), unmarked);
    EXPECT_EQ(RepairRules::cleanedOlderRecap(unmarked), std::nullopt);
    EXPECT_EQ(RepairRules::cleanedOlderRecap(std::nullopt), std::nullopt);
}

// Adds to ViewModelFixture a stdout capture and helpers to seed real audio, look up stored items,
// see which files this process has open and read the index file's inode.
class StartupRepair : public ViewModelFixture {
protected:
    // Builds the view model and waits for its start-up pass to end.
    void runPass()
    {
        makeViewModel();
        // The spy is made before any waiting, so a finished signal sent while the wait runs the
        // event loop is caught.
        QSignalSpy finished(&m_vm->startupRepair(), &::StartupRepair::finished);
        ASSERT_TRUE(finished.wait(10000));
        settle();
    }

    RecordingItem withTone(RecordingItem item, double seconds = 3)
    {
        // The level ramps from 0.2 up towards 1.0 once per second, e.g. 0.6 at t = 0.5, so the
        // bars read back from the audio are spread rather than flat.
        writeToneMp3(audioPath(item), seconds, [](double t) { return 0.2 + 0.8 * std::fmod(t, 1.0); });
        return item;
    }

    // Looks the id up in the view model's current list; nullopt tells a test the recording is
    // gone.
    std::optional<RecordingItem> stored(const QUuid& id) const
    {
        for (const RecordingItem& item : m_vm->library().recordings())
            if (item.id == id)
                return item;
        return std::nullopt;
    }

    // True when some descriptor of this process links to the file's canonical path.
    static bool isOpenHere(const QString& path)
    {
        const QString target = QFileInfo(path).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
                return true;
        return false;
    }

    // The index is replaced by a rename at every save: a new inode.
    ino_t indexInode() const
    {
        struct stat status {};
        ::stat(QFile::encodeName(m_storage->metadataFile()).constData(), &status);
        return status.st_ino;
    }

    void TearDown() override
    {
        ViewModelFixture::TearDown();
        // What the test printed, failures included, went to the capture.
        if (HasFailure())
            std::fprintf(stderr, "%s\n", qPrintable(m_stdout.text()));
    }

    // Every check on printed messages reads this capture's text.
    StdoutCapture m_stdout;
};

TEST_F(StartupRepair, ShortOrFlatWaveformsAreReadBackFromTheAudioAndSaved)
{
    RecordingItem flat = withTone(makeRecording("Flat", 1)); // 120 equal bars
    // Sixty spread values are fewer than the 120 the rule wants, so this one is rebuilt too.
    RecordingItem shortOne = withTone(makeRecording("Short", 2));
    shortOne.waveformSamples = spreadWaveform(60);
    RecordingItem good = withTone(makeRecording("Good", 3));
    good.waveformSamples = spreadWaveform(120);
    seedLibrary({flat, shortOne, good});

    runPass();

    for (const RecordingItem& item : {flat, shortOne}) {
        const auto repaired = stored(item.id);
        ASSERT_TRUE(repaired);
        ASSERT_EQ(repaired->waveformSamples.size(), 120) << item.title.toStdString();
        // Every bar must lie between 0.12 and 1.0, so none of them are zeros.
        EXPECT_THAT(repaired->waveformSamples, Each(Ge(0.12f)));
        EXPECT_THAT(repaired->waveformSamples, Each(Le(1.0f)));
        EXPECT_FALSE(RepairRules::waveformNeedsRepair(repaired->waveformSamples));
        EXPECT_TRUE(m_stdout.text().contains(QStringLiteral("Repaired and enhanced waveform for ") + item.title
                                             + QStringLiteral(" with 120 dynamic bars.")));
    }
    // A waveform that already passes the rule comes back exactly as seeded.
    EXPECT_EQ(stored(good.id)->waveformSamples, good.waveformSamples);
    // The selection (the first recording) shows the new bars too, and they are on disk.
    ASSERT_TRUE(m_vm->library().selectedRecording());
    EXPECT_EQ(m_vm->library().selectedRecording()->waveformSamples, stored(flat.id)->waveformSamples);
    // The saved index equals the in-memory list, so the repairs were written to disk.
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
}

TEST_F(StartupRepair, AMissingOrNonAudioFileKeepsTheStoredWaveform)
{
    const RecordingItem missing = makeRecording("Missing", 1);
    const RecordingItem text = makeRecording("Text", 2);
    // About 8500 bytes of text under the audio name: the file exists but cannot be decoded.
    TestFiles::writeFile(audioPath(text), QByteArray("not audio at all\n").repeated(500));
    seedLibrary({missing, text});
    // Gone after the library was loaded (a load drops an entry whose file is gone).
    makeViewModel();
    m_storage->waitForSaves(); // what the load itself wrote
    // Taken after the load's own saves, so any later change of inode means the pass saved.
    const ino_t index = indexInode();
    QSignalSpy finished(&m_vm->startupRepair(), &::StartupRepair::finished);
    // Removed after the load has kept the entry but before the pass runs, because the event loop
    // has not turned yet.
    ASSERT_TRUE(QFile::remove(audioPath(missing)));
    ASSERT_TRUE(finished.wait(10000));
    settle();

    ASSERT_EQ(m_vm->library().recordings().size(), 2);
    EXPECT_EQ(stored(missing.id)->waveformSamples, missing.waveformSamples);
    EXPECT_EQ(stored(text.id)->waveformSamples, text.waveformSamples);
    m_storage->waitForSaves();
    // The same inode shows that the pass saved nothing.
    EXPECT_EQ(indexInode(), index);
    EXPECT_FALSE(m_stdout.text().contains(QStringLiteral("Repaired")));
}

TEST_F(StartupRepair, ALengthTheAudioDisagreesWithByMoreThanASecondIsReadAgainAndSaved)
{
    // An in-place cut killed between replacing the audio and saving the index
    // leaves the old length behind.
    const struct {
        const char* title;
        double indexed;
        // Against a 3-second tone, 1.5 is off by 1.5 and is mended, while 3.8 and 2.2 are off by
        // 0.8 and kept; an indexed length of 0 is mended as well.
        double tone; // seconds of audio; 0 for a file that is no audio
        bool mended;
    } cases[] = {
        {"Cut", 30, 3, true},
        {"Unknown", 0, 3, true},
        {"Grown", 1.5, 3, true},
        {"Close", 3.8, 3, false},
        {"Close below", 2.2, 3, false},
        {"Not audio", 30, 0, false},
    };
    QList<RecordingItem> seeded;
    for (const auto& c : cases) {
        // Each item gets its own second argument, 1 to 6, from the count seeded so far.
        RecordingItem item = makeRecording(QString::fromUtf8(c.title), int(seeded.size()) + 1);
        // A waveform that passes the rule, so only the length is under test.
        item.waveformSamples = spreadWaveform(120);
        item.duration = c.indexed;
        seeded.append(c.tone > 0 ? withTone(item, c.tone) : item);
    }
    seedLibrary(seeded);

    runPass();

    for (qsizetype i = 0; i < seeded.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.title);
        const auto repaired = stored(seeded[i].id);
        ASSERT_TRUE(repaired);
        if (c.mended) {
            // A tenth of a second leaves room for the length decoded from the MP3.
            EXPECT_NEAR(repaired->duration, c.tone, 0.1);
            EXPECT_TRUE(m_stdout.text().contains(QStringLiteral("Corrected the length of %1").arg(seeded[i].title)));
        } else {
            EXPECT_EQ(repaired->duration, c.indexed);
        }
    }
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
}

TEST_F(StartupRepair, OlderRecapIsCleanedAndSavedKeepingItsDate)
{
    RecordingItem older = makeRecording("Older", 1);
    older.waveformSamples = spreadWaveform(120);
    older.summary = olderRecap;
    // Dated an hour back, so a save that stamped the current time would show up as a different
    // date.
    older.summaryCreatedAt = Date::now().addingSeconds(-3600);
    seedLibrary({older});

    runPass();

    EXPECT_EQ(stored(older.id)->summary, RecapCleaner::clean(olderRecap));
    EXPECT_EQ(stored(older.id)->summaryCreatedAt, older.summaryCreatedAt);
    EXPECT_TRUE(m_stdout.text().contains(QStringLiteral("Repaired and cleaned executive recap for Older.")));
    EXPECT_EQ(savedLibrary(), m_vm->library().recordings());
}

TEST_F(StartupRepair, ARecapThatCleaningKeepsSavesNothing)
{
    RecordingItem unchanged = makeRecording("Unchanged", 1);
    unchanged.waveformSamples = spreadWaveform(120);
    unchanged.summary = cleanOlderRecap;
    seedLibrary({unchanged});
    makeViewModel();
    m_storage->waitForSaves(); // what the load itself wrote
    const ino_t index = indexInode();
    QSignalSpy finished(&m_vm->startupRepair(), &::StartupRepair::finished);
    ASSERT_TRUE(finished.wait(10000));
    settle();

    EXPECT_EQ(stored(unchanged.id)->summary, cleanOlderRecap);
    m_storage->waitForSaves();
    // As with the missing file, an unchanged inode proves the index was not written again.
    EXPECT_EQ(indexInode(), index);
    EXPECT_FALSE(m_stdout.text().contains(QStringLiteral("Repaired")));
}

TEST_F(StartupRepair, PlaceholderTranscriptIsTranscribedAgainASecondLater)
{
    // Each segment lasts two seconds; only the start times tell a placeholder from a real
    // transcript.
    const auto withStarts = [this](const QString& title, int minutesAgo, std::initializer_list<double> starts) {
        RecordingItem item = makeRecording(title, minutesAgo);
        item.waveformSamples = spreadWaveform(120);
        QList<TranscriptSegment> segments;
        for (const double start : starts)
            segments.append({QUuid::createUuid(), start, start + 2, QStringLiteral("Lorem ipsum")});
        item.transcriptSegments = segments;
        item.transcript = QStringLiteral("Lorem ipsum");
        return item;
    };
    const RecordingItem placeholder = withStarts("Placeholder", 1, {0, 2, 4});
    const RecordingItem real = withStarts("Real", 2, {0, 2, 5});
    const RecordingItem twoSegments = withStarts("Two", 3, {0, 2});
    seedLibrary({placeholder, real, twoSegments});

    // Started before the pass, so the elapsed time shows the new transcription waits about a
    // second.
    QElapsedTimer clock;
    clock.start();
    runPass();
    EXPECT_TRUE(m_stdout.text().contains(
        QStringLiteral("Found legacy mock transcript for Placeholder. Re-transcribing with Whisper Turbo for real "
                       "timestamps...")));
    ASSERT_TRUE(waitFor([&] { return m_transcriber->calls.count() == 1; }, 5000));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(m_transcriber->paths, QStringList{audioPath(placeholder)});
    // The recording is marked as transcribing while its run is pending.
    EXPECT_TRUE(m_vm->processing().transcribingRecordingIDs().contains(placeholder.id));
    // Nothing else follows.
    EXPECT_FALSE(waitFor([&] { return m_transcriber->calls.count() > 1; }, 1500));
}

TEST_F(StartupRepair, APlaceholderAndItsRecapOutliveStartsWithoutASpeechModelAndAFailedRun)
{
    RecordingItem placeholder = makeRecording("Placeholder", 1);
    placeholder.waveformSamples = spreadWaveform(120);
    placeholder.transcriptSegments = QList<TranscriptSegment>{
        {QUuid::createUuid(), 0, 2, "a"}, {QUuid::createUuid(), 2, 4, "b"}, {QUuid::createUuid(), 4, 6, "c"}};
    placeholder.transcript = QStringLiteral("a b c");
    placeholder.summary = QStringLiteral("# What was said");
    placeholder.summaryCreatedAt = Date::now().addingSeconds(-3600);
    seedLibrary({placeholder});

    // A start whose run could only fail leaves both alone, every time.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        makeViewModel();
        // Set before the event loop turns, so the pass sees no model from its very start.
        m_transcriber->modelInstalled = false;
        QSignalSpy finished(&m_vm->startupRepair(), &::StartupRepair::finished);
        ASSERT_TRUE(finished.wait(10000));
        // A wait of 1.5 seconds outlasts the one-second delay, so no run was merely late.
        EXPECT_FALSE(waitFor([&] { return m_transcriber->calls.count() > 0; }, 1500));
        ASSERT_EQ(savedLibrary(), QList<RecordingItem>{placeholder});
        // Destroying the view model lets the next turn start from the saved index, as a new start
        // of the app would.
        m_vm.reset();
        settle();
    }

    // With a model the run starts; when it fails, nothing is lost either.
    makeViewModel();
    ASSERT_TRUE(waitFor([&] { return m_transcriber->calls.count() == 1; }, 5000));
    EXPECT_EQ(stored(placeholder.id)->summary, placeholder.summary);
    // Failing the run must leave the transcript, the recap and its date as seeded.
    m_transcriber->calls.failLast(Error(QStringLiteral("Engine"), 1, QStringLiteral("No model.")));
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    EXPECT_EQ(stored(placeholder.id), placeholder);
    EXPECT_EQ(savedLibrary(), QList<RecordingItem>{placeholder});
}

TEST_F(StartupRepair, APlaceholderDeletedBeforeItsTurnIsNotTranscribed)
{
    RecordingItem placeholder = makeRecording("Placeholder", 1);
    placeholder.waveformSamples = spreadWaveform(120);
    placeholder.transcriptSegments = QList<TranscriptSegment>{
        {QUuid::createUuid(), 0, 2, "a"}, {QUuid::createUuid(), 2, 4, "b"}, {QUuid::createUuid(), 4, 6, "c"}};
    seedLibrary({placeholder});
    runPass();
    // Deleted after the pass ends but before the one-second delay runs out; the two-second wait
    // covers that delay.
    m_vm->library().deleteRecording(placeholder);
    EXPECT_FALSE(waitFor([&] { return m_transcriber->calls.count() > 0; }, 2000));
}

TEST_F(StartupRepair, ARecordingDeletedWhileItsWaveformIsReadIsSkipped)
{
    const RecordingItem deleted = withTone(makeRecording("Deleted", 1));
    const RecordingItem kept = withTone(makeRecording("Kept", 2));
    seedLibrary({deleted, kept});
    makeViewModel();
    QSignalSpy finished(&m_vm->startupRepair(), &::StartupRepair::finished);

    // From now on its audio comes through a pipe, so the test holds the read
    // open while it deletes the recording.
    const QByteArray audio = TestFiles::readFile(audioPath(deleted));
    const QByteArray pipePath = QFile::encodeName(audioPath(deleted));
    ASSERT_TRUE(QFile::remove(audioPath(deleted)));
    // A FIFO at the same path: the pass's read blocks until the test writes.
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);

    // The pass starts on the next event-loop turn. Its findings are applied
    // on later turns, and the loop does not run until the deletion is done.
    QCoreApplication::sendPostedEvents(m_vm.get(), QEvent::MetaCall);
    // The writing end opens once the pass has opened the reading end.
    int pipe = -1;
    QElapsedTimer clock;
    clock.start();
    // A non-blocking open for writing fails until a reader has the FIFO open, so this polls every
    // 200 microseconds for up to ten seconds.
    while ((pipe = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK)) < 0 && clock.elapsed() < 10000)
        QThread::usleep(200);
    ASSERT_GE(pipe, 0);
    // The recording is deleted while the pass is held in its read.
    m_vm->library().deleteRecording(deleted);
    ::fcntl(pipe, F_SETFL, 0);
    // The pass may close its end early; with SIGPIPE ignored the write then fails and the loop
    // stops instead of the process dying.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    for (qsizetype written = 0; written < audio.size();) {
        const ssize_t count = ::write(pipe, audio.constData() + written, size_t(audio.size() - written));
        if (count <= 0)
            break;
        written += count;
    }
    std::signal(SIGPIPE, previous);
    ::close(pipe);

    ASSERT_TRUE(finished.wait(10000));
    settle();
    // The deleted recording stays gone and gets no waveform message, while the other one is still
    // repaired and is the only one saved.
    EXPECT_FALSE(stored(deleted.id));
    EXPECT_FALSE(m_stdout.text().contains(QStringLiteral("waveform for Deleted")));
    EXPECT_TRUE(m_stdout.text().contains(QStringLiteral("waveform for Kept")));
    const QList<RecordingItem> saved = savedLibrary();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().id, kept.id);
}

TEST_F(StartupRepair, DestroyingTheViewModelStopsThePass)
{
    // A 60-second tone keeps the read going long enough to catch it while the file is open.
    const RecordingItem item = withTone(makeRecording("Long", 1), 60);
    seedLibrary({item});
    makeViewModel();
    QCoreApplication::sendPostedEvents(m_vm.get(), QEvent::MetaCall);
    QElapsedTimer clock;
    clock.start();
    // Polls until the pass has the audio open, so the reset below lands mid-read.
    while (!isOpenHere(audioPath(item)) && clock.elapsed() < 10000)
        QThread::usleep(200);
    m_vm.reset();
    settle();
    // The file is closed once the view model is gone, so its read ended with it and nothing was
    // repaired.
    EXPECT_FALSE(isOpenHere(audioPath(item)));
    EXPECT_FALSE(m_stdout.text().contains(QStringLiteral("Repaired")));
}

} // namespace
