/*
 * Sets up one gallery picture's world: recordings storage and settings under its own folder, a
 * library of made-up recordings, and, once open() runs, a RecordingViewModel wired to fake
 * collaborators with a MainWindow over it. Recordings must be added before open(), which saves the
 * library and waits for the view model to load it. After open() the fakes stay reachable through
 * raw pointers kept here while the view model owns them. save() writes a set picture, a widget
 * shown instead, or the window.
 */
#include "GalleryScene.h"

#include "common/Settings.h"
#include "engines/recap/RecapEngine.h"
#include "support/TinyGguf.h"
#include "FakeClipboard.h"
#include "FakeDeviceManager.h"
#include "FakeEnhancer.h"
#include "FakeMeetingDetector.h"
#include "FakePlayer.h"
#include "FakeRecapWriter.h"
#include "FakeRecorder.h"
#include "FakeTranscriber.h"
#include "FakeTrimmer.h"
#include "models/RecordingsStorage.h"
#include "viewmodels/collaborators/FocusService.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "views/window/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>

// Samples stay between 0.08 and 0.98: the sine's absolute value times a factor in 0.2..0.9, plus
// 0.08; at i = 0 the sample is 0.08. The file name carries the id, so equal titles never share a
// file.
RecordingItem GalleryScene::speechLikeRecording(const QString& title, int minutesAgo, double seconds)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.fileName = QStringLiteral("%1_%2.mp3").arg(item.id.toString(QUuid::WithoutBraces)).arg(minutesAgo);
    item.createdAt = Date::now().addingSeconds(-60.0 * minutesAgo);
    item.duration = seconds;
    for (int i = 0; i < 120; ++i) {
        const double phrase = std::fabs(std::sin(i * 0.21)) * (0.55 + 0.35 * std::sin(i * 1.7 + 0.4));
        item.waveformSamples.append(float(std::clamp(0.08 + phrase, 0.05, 1.0)));
    }
    return item;
}

GalleryScene::GalleryScene()
{
    m_storage = std::make_unique<RecordingsStorage>(m_dir.filePath(QStringLiteral("support")),
                                                    m_dir.filePath(QStringLiteral("Downloads")));
    m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.ini")));
}

// The shown widget and the window go before the view model they were built over.
GalleryScene::~GalleryScene()
{
    m_shown.reset();
    m_window.reset();
    m_vm.reset();
}

void GalleryScene::addRecording(const QString& title, int minutesAgo, double seconds,
                                const std::optional<QString>& transcript)
{
    RecordingItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    // A fixed number less the age in seconds keeps names the same on every run: 12 minutes gives
    // 1750000000 - 720 = 1749999280.
    item.fileName = RecordingsStorage::sanitizeFilename(title) + QStringLiteral("_%1.mp3").arg(1750000000 - minutesAgo * 60);
    item.createdAt = Date::now().addingSeconds(-60.0 * minutesAgo);
    item.duration = seconds;
    item.transcript = transcript;
    addRecording(item);
}

void GalleryScene::addRecording(RecordingItem item)
{
    // Writes 4096 bytes so the file exists with the size recorded below; a failed open still
    // records 4096.
    QFile file(m_storage->fileURL(item));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(4096, 'a'));
    item.fileSizeBytes = 4096;
    m_library.append(item);
}

void GalleryScene::setRecapModelPresent(bool present)
{
    const QString path = QDir(RecapEngine::modelsDirectory()).filePath(RecapEngine::modelFileName);
    if (!present) {
        QFile::remove(path);
        return;
    }
    // A whole model file: a cut-short one does not count as the model.
    TinyGguf::write(path);
}

MainWindow& GalleryScene::open()
{
    // Saving and waiting first lets the view model load this library from disk.
    m_storage->save(m_library);
    m_storage->waitForSaves();
    RecordingViewModel::Collaborators c;
    auto recorder = std::make_unique<FakeRecorder>();
    // Each raw pointer is taken before its unique_ptr moves into the view model, which then owns
    // the object; the pointers stay valid while m_vm lives.
    m_recorder = recorder.get();
    c.deviceManager = std::make_unique<FakeDeviceManager>();
    auto player = std::make_unique<FakePlayer>();
    m_player = player.get();
    c.playerManager = std::move(player);
    c.recorder = std::move(recorder);
    auto transcriber = std::make_unique<FakeTranscriber>();
    m_transcriber = transcriber.get();
    c.whisperEngine = std::move(transcriber);
    c.recapEngine = std::make_unique<FakeRecapWriter>(m_dir.filePath(QStringLiteral("models")));
    auto enhancer = std::make_unique<FakeEnhancer>();
    m_enhancer = enhancer.get();
    c.voiceEnhancer = std::move(enhancer);
    auto trimmer = std::make_unique<FakeTrimmer>();
    m_trimmer = trimmer.get();
    c.trimmer = std::move(trimmer);
    auto meetings = std::make_unique<FakeMeetingDetector>();
    m_meetings = meetings.get();
    c.meetingDetector = std::move(meetings);
    c.clipboard = std::make_unique<FakeClipboard>();
    c.storage = m_storage.get();
    c.settings = m_settings.get();
    c.durationTickInterval = std::chrono::milliseconds(10);
    m_vm = std::make_unique<RecordingViewModel>(std::move(c));
    // Waits up to ten seconds for the library to load before the window is built over it.
    m_vm->library().awaitLibrary(std::chrono::seconds(10));
    m_window = std::make_unique<MainWindow>(*m_vm);
    m_window->show();
    m_window->activateWindow();
    settle();
    return *m_window;
}

void GalleryScene::startRecording(double elapsedSeconds, const std::optional<QString>& title)
{
    m_vm->recorder().startNewRecording(title);
    // Resolves the fake's most recent start, at index count - 1, then sets the elapsed time.
    m_recorder->starts.resolve(m_recorder->starts.count() - 1);
    m_recorder->duration = elapsedSeconds;
    settle();
}

void GalleryScene::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Pumps events in slices of up to 10 ms with 5 ms sleeps until ms has passed, so timers and
    // queued work get to run.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void GalleryScene::showInstead(std::unique_ptr<QWidget> widget)
{
    m_shown = std::move(widget);
    m_shown->show();
    settle();
}

// Prefers a set picture, then a widget shown instead, then the window; the 50 ms settle first lets
// the last changes paint.
bool GalleryScene::save(const QString& path)
{
    settle(50);
    if (!m_picture.isNull())
        return m_picture.save(path);
    return (m_shown ? m_shown->grab() : m_window->grab()).save(path);
}
