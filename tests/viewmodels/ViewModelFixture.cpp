/*
 * Builds a RecordingViewModel for tests, giving it fakes for its collaborators and putting its
 * storage, settings and models folder in a temporary directory made in SetUp. makeViewModel keeps
 * a raw pointer to each fake before moving the fake's owner into the Collaborators bundle, so
 * tests can still drive the fakes once the view model owns them. When an m_useReal flag is set,
 * that fake is not handed over and its pointer stays null. Helpers seed the index on disk, take
 * the recorder through start and stop by resolving the fake recorder's pending calls, and pump the
 * event loop until a condition holds. TearDown destroys the view model first, then runs the events
 * still queued.
 */
#include "ViewModelFixture.h"

#include "engines/recap/GgufFileCheck.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TinyGguf.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

void ViewModelFixture::SetUp()
{
    // Every path below lives in the temporary directory; if it could not be made, this fatal check
    // stops SetUp and the test body does not run.
    ASSERT_TRUE(m_dir.isValid());
    // Both storage folders sit under the temporary directory, so they are removed with it when the
    // fixture ends.
    m_storage = std::make_unique<RecordingsStorage>(m_dir.filePath(QStringLiteral("support")),
                                                    m_dir.filePath(QStringLiteral("Downloads")));
    m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.ini")));
    // FakeRecapWriter is given this folder in makeViewModel; it exists up front so
    // setRecapModelPresent can write the model file into it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("models")));
}

void ViewModelFixture::TearDown()
{
    // The view model goes before storage, settings and the directory, which are members destroyed
    // only after TearDown; settle then delivers the events it left queued.
    m_vm.reset();
    settle();
}

std::unique_ptr<FocusService> ViewModelFixture::makeFocusService()
{
    auto focus = std::make_unique<FakeFocus>();
    // Kept before ownership is returned, so m_focus stays usable after the view model takes the
    // service; an override that does not set it leaves m_focus null.
    m_focus = focus.get();
    return focus;
}

RecordingViewModel& ViewModelFixture::makeViewModel()
{
    RecordingViewModel::Collaborators c;
    auto devices = std::make_unique<FakeDeviceManager>();
    auto player = std::make_unique<FakePlayer>();
    auto recorder = std::make_unique<FakeRecorder>();
    auto transcriber = std::make_unique<FakeTranscriber>();
    auto recap = std::make_unique<FakeRecapWriter>(m_dir.filePath(QStringLiteral("models")));
    auto enhancer = std::make_unique<FakeEnhancer>();
    auto meetings = std::make_unique<FakeMeetingDetector>();
    auto clipboard = std::make_unique<FakeClipboard>();
    // Virtual, so a fixture with windows can supply the real focus service here.
    auto focus = makeFocusService();
    m_devices = devices.get();
    m_player = player.get();
    m_recorder = recorder.get();
    m_transcriber = transcriber.get();
    m_recap = recap.get();
    m_enhancer = enhancer.get();
    m_meetings = meetings.get();
    m_clipboard = clipboard.get();
    c.deviceManager = std::move(devices);
    // With the real player nothing is given for playerManager, and the fake is destroyed when this
    // function returns, so its pointer is cleared rather than left dangling.
    if (!m_useRealPlayer)
        c.playerManager = std::move(player);
    else
        m_player = nullptr;
    c.recorder = std::move(recorder);
    c.whisperEngine = std::move(transcriber);
    c.recapEngine = std::move(recap);
    if (!m_useRealEnhancer)
        c.voiceEnhancer = std::move(enhancer);
    else
        m_enhancer = nullptr;
    c.meetingDetector = std::move(meetings);
    // Trimmer and merger fakes are only made when wanted; with the real ones m_trimmer and
    // m_merger keep their prior value, null by default.
    if (!m_useRealTrimmer) {
        auto trimmer = std::make_unique<FakeTrimmer>();
        m_trimmer = trimmer.get();
        c.trimmer = std::move(trimmer);
    }
    if (!m_useRealMerger) {
        auto merger = std::make_unique<FakeMerger>();
        m_merger = merger.get();
        c.merger = std::move(merger);
    }
    // Permission, storage and settings are lent as raw pointers; the fixture owns them, and they
    // outlive m_vm because TearDown resets it first.
    c.permission = &m_permission;
    c.clipboard = std::move(clipboard);
    c.focus = std::move(focus);
    c.storage = m_storage.get();
    c.settings = m_settings.get();
    c.statusClearDelay = m_statusClearDelay;
    c.durationTickInterval = durationTick;
    c.beforeLibraryLoad = m_beforeLibraryLoad;
    m_vm = std::make_unique<RecordingViewModel>(std::move(c));
    // Taken in without turning the event loop: the start-up pass is still
    // queued, as after a load on the window's thread.
    if (m_awaitLibrary) {
        // Waits up to 10 seconds; on timeout the check only marks the test failed, and the view
        // model is still returned.
        EXPECT_TRUE(m_vm->library().awaitLibrary(std::chrono::seconds(10)));
    }
    return *m_vm;
}

RecordingItem ViewModelFixture::makeRecording(const QString& title, int minutesAgo, qint64 bytes)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    // The name takes 1700000000 less the age in seconds, e.g. minutesAgo 3 gives
    // Title_1699999820.mp3, so items of different ages get different names.
    item.fileName = title + QStringLiteral("_") + QString::number(1700000000 - minutesAgo * 60) + QStringLiteral(".mp3");
    item.createdAt = Date::now().addingSeconds(-60.0 * minutesAgo);
    item.duration = 30;
    item.fileSizeBytes = bytes;
    item.waveformSamples = QList<float>(120, 0.5f);
    // Written at the path storage gives for this item, so the view model finds an audio file of
    // exactly `bytes` bytes.
    writeFile(audioPath(item), bytes);
    return item;
}

void ViewModelFixture::seedLibrary(const QList<RecordingItem>& items)
{
    m_storage->save(items);
    // The index must be on disk before makeViewModel loads it; a failed wait stops the test.
    ASSERT_TRUE(m_storage->waitForSaves());
}

QString ViewModelFixture::audioPath(const RecordingItem& item) const
{
    return m_storage->fileURL(item);
}

void ViewModelFixture::writeFile(const QString& path, qint64 bytes) const
{
    TestFiles::writeFile(path, QByteArray(bytes, 'a'));
}

void ViewModelFixture::startRecording(const std::optional<QString>& title)
{
    m_vm->recorder().startNewRecording(title);
    // startNewRecording only asks the fake recorder to start, so the state stays starting until
    // the test resolves that request.
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::starting);
    // Resolves the newest pending start, whose index is count - 1, then waits for the view model
    // to react on the event loop.
    m_recorder->starts.resolve(m_recorder->starts.count() - 1);
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::recording; }));
}

void ViewModelFixture::stopRecording(double duration, qint64 bytes, const QList<float>& amplitudes)
{
    // The capture file gets its size before the stop is asked for, so it is already there when the
    // stop resolves.
    m_recorder->writeCaptureFile(bytes);
    m_vm->recorder().stopRecording();
    ASSERT_EQ(m_vm->recorder().recorderState(), RecorderState::stopping);
    // The stop resolves with the duration and amplitudes that the recorder reports to the view
    // model.
    m_recorder->stops.resolveLast({duration, amplitudes});
    ASSERT_TRUE(waitFor([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }));
}

bool ViewModelFixture::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    return TestEnvironment::waitUntil(done, timeoutMs);
}

void ViewModelFixture::settle()
{
    // Five passes also run events that were posted while earlier ones were handled; anything
    // queued deeper than that stays pending.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QList<RecordingItem> ViewModelFixture::savedLibrary() const
{
    // The wait's result is ignored; an index that cannot be decoded gives an empty list.
    m_storage->waitForSaves();
    return RecordingsStorage::decodeIndex(TestFiles::readFile(m_storage->metadataFile()))
        .value_or(QList<RecordingItem>());
}

void ViewModelFixture::settleModelChecks()
{
    // Checks run in the order asked: once this one answers, the earlier ones have.
    GgufFileCheck::checkLater(QDir(m_recap->modelsDirectory()).filePath(m_recap->modelFileName())).waitForFinished();
    // Runs the events queued once the checks have answered.
    settle();
}

void ViewModelFixture::setRecapModelPresent(bool present)
{
    // The same path the fake recap writer reports for its model; TinyGguf writes a file there.
    const QString path = QDir(m_recap->modelsDirectory()).filePath(m_recap->modelFileName());
    if (present)
        TinyGguf::write(path);
    else
        QFile::remove(path);
}
