// Selection benchmark: the real main window over the real view model (its
// player on the sound server) and a library of 100 recordings whose first
// ones in the list are two-hour files at 192 kbit/s, each a file of its own. The keyboard
// walks down through the long ones, one at a time, each time until the player
// has opened the file; then it runs back up as fast as keys repeat, which
// leaves opens overtaken on the way. A 1 ms heartbeat timer runs on the GUI
// thread throughout; the figure is the longest gap between two beats (target
// 20 ms). Run as root, it drops the page cache before the walk, so every
// open reads its file from disk (the window's own code is faulted back in on
// short recordings first); otherwise the files are warm. The last line
// gives the figure and says which.
//
//   selection_bench [long recordings (6)]     (SELECTION_BENCH_WARM=1: no drop)
//   selection_bench --generate <home> [long recordings]   (writes the library only)
//
// It needs a display and a sound server; scripts/test starts them:
// `scripts/test --run build/bench/selection_bench`.
#include "GeneratedLibrary.h"
#include "GeneratedRecording.h"
#include "GuiHeartbeat.h"
#include "HomeFolders.h"

#include "app/MainWindowSetup.h"
#include "common/Settings.h"
#include "models/RecordingsStorage.h"
#include "platform/media/Mp3Decoder.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/collaborators/PlayerService.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/sidebar/RecordingList.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

constexpr int kRecordings = 100;
constexpr double kLongSeconds = 2 * 3600;
constexpr double kPartSeconds = 60;
constexpr double kShortSeconds = 10;

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The first `longCount` recordings of the list are two hours long, the rest
// ten seconds.
bool writeLibrary(const HomeFolders& folders, int longCount)
{
    RecordingsStorage storage(folders.data(), folders.downloads());
    const QDir library(storage.storageDirectory());
    QDir().mkpath(library.path());
    // A minute of a slowly moving tone, repeated: our files carry no header,
    // so parts back to back are one long file.
    const QString part = library.filePath(QStringLiteral(".part.mp3"));
    GeneratedRecording::write(part, kPartSeconds, 0.8, [](double t) {
        return 9000 * std::sin(2 * M_PI * (300 + 40 * std::sin(t)) * t);
    });
    const QString longFile = library.filePath(QStringLiteral(".long.mp3"));
    GeneratedRecording::concatenate(QStringList(int(kLongSeconds / kPartSeconds), part), longFile);
    const QString shortFile = library.filePath(QStringLiteral(".short.mp3"));
    GeneratedRecording::write(shortFile, kShortSeconds, 1.0,
                              [](double t) { return 8000 * std::sin(2 * M_PI * 440 * t); });
    const double longDuration = Mp3Decoder::durationOf(longFile);
    const double shortDuration = Mp3Decoder::durationOf(shortFile);

    QList<RecordingItem> items = generatedLibrary({kRecordings, 40, 120, kShortSeconds, kShortSeconds});
    for (int i = 0; i < items.size(); ++i) {
        RecordingItem& item = items[i];
        // The newest ones: the list shows them first.
        const bool isLong = i >= items.size() - longCount;
        if (isLong)
            item.title = QStringLiteral("Two-hour meeting %1").arg(items.size() - i);
        item.duration = isLong ? longDuration : shortDuration;
        // Copies, not links: each long file is read from disk on its own.
        if (!copyFile(isLong ? longFile : shortFile, library.filePath(item.fileName))) {
            std::printf("cannot write %s\n", qPrintable(item.fileName));
            return false;
        }
        item.fileSizeBytes = QFileInfo(library.filePath(item.fileName)).size();
    }
    for (const QString& scratch : {part, longFile, shortFile})
        QFile::remove(scratch);
    storage.save(items);
    if (!storage.waitForSaves(std::chrono::minutes(5)))
        return false;
    std::printf("library: %d recordings, the first %d of them %.0f s (%.0f MB each)\n", kRecordings, longCount,
                longDuration, items.last().fileSizeBytes / 1e6);
    return true;
}

bool dropPageCache()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

void setHome(const HomeFolders& folders)
{
    qputenv("HOME", folders.home.toUtf8());
    qputenv("XDG_DATA_HOME", folders.data().toUtf8());
    qputenv("XDG_CONFIG_HOME", folders.config().toUtf8());
    qputenv("XDG_CACHE_HOME", folders.cache().toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--generate") {
        const HomeFolders folders{QDir(QString::fromLocal8Bit(argv[2])).absolutePath()};
        const int longCount = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, kRecordings) : 6;
        return writeLibrary(folders, longCount) ? 0 : 1;
    }
    const int longCount = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, kRecordings) : 6;
    for (const char* variable : {"DISPLAY", "PULSE_SERVER"}) {
        if (qEnvironmentVariableIsEmpty(variable)) {
            std::printf("%s is not set: run it under the test services, "
                        "e.g. scripts/test --run build/bench/selection_bench\n",
                        variable);
            return 2;
        }
    }
    QTemporaryDir dir;
    const HomeFolders folders{dir.filePath(QStringLiteral("home"))};
    setHome(folders);
    if (!writeLibrary(folders, longCount))
        return 1;

    QApplication app(argc, argv);
    RecordingsStorage storage(folders.data(), folders.downloads());
    Settings settings(QDir(folders.config()).filePath(QStringLiteral("Nimbrel/Nimbrel.ini")));
    RecordingViewModel::Collaborators collaborators;
    collaborators.storage = &storage;
    collaborators.settings = &settings;
    RecordingViewModel vm(std::move(collaborators));
    const auto window = MainWindowSetup::create(vm);
    window->resize(1080, 680);
    window->show();
    PlayerService& player = vm.playerManager();
    LibraryViewModel& library = vm.library();
    auto fileOf = [&](int row) { return storage.fileURL(library.recordings().at(row)); };
    auto openedRow = [&](int row) { return player.currentLoadedURL() == fileOf(row) && !player.isOpening(); };
    if (!waitFor([&] { return library.isLibraryLoaded() && openedRow(0); }, 120000)) {
        std::printf("the library or its first recording did not open\n");
        return 1;
    }
    for (int row = 0; row < library.recordings().size(); ++row) {
        if ((library.recordings().at(row).duration > kLongSeconds / 2) != (row < longCount)) {
            std::printf("the two-hour recordings are not listed first\n");
            return 1;
        }
    }
    auto* list = window->findChild<RecordingList*>();
    if (!list) {
        std::printf("no recording list in the window\n");
        return 1;
    }
    list->setFocus();
    waitFor([] { return false; }, 300);

    // What the machine does to the heartbeat with nothing asked of the window.
    GuiHeartbeat heartbeat;
    heartbeat.start();
    waitFor([] { return false; }, 1500);
    std::printf("longest GUI stall with the window idle: %.1f ms\n", heartbeat.stopMs());

    // Home and End only scroll the list; the arrows move the selection. A row
    // is reached without keys through the view model, as a click would.
    auto selectRow = [&](int row) {
        library.setSelectedRecording(library.recordings().at(row));
        return waitFor([&] { return openedRow(row); }, 60000);
    };
    auto stepUp = [&] {
        QTest::keyClick(list, Qt::Key_Up);
        waitFor([&] { return !player.isOpening(); }, 60000);
    };

    const bool cold = !qEnvironmentVariableIsSet("SELECTION_BENCH_WARM") && dropPageCache();
    // The drop also took the program's own code: fault it back in on the short
    // recordings at the bottom (other files), so that what is measured is the
    // long files read from disk, not the first run of each line of the window.
    const int lastRow = int(library.recordings().size()) - 1;
    if (!selectRow(lastRow)) {
        std::printf("the last row did not open\n");
        return 1;
    }
    for (int i = 0; i < 2; ++i) {
        stepUp();
        waitFor([] { return false; }, 200);
    }
    if (!selectRow(0)) {
        std::printf("the first row did not open\n");
        return 1;
    }
    waitFor([] { return false; }, 200);
    // Down, one at a time: each open reads a whole two-hour file.
    double slowestOpenMs = 0;
    double walkStall = 0;
    for (int row = 1; row < longCount; ++row) {
        heartbeat.start();
        QElapsedTimer open;
        open.start();
        QTest::keyClick(list, Qt::Key_Down);
        const double keyMs = open.nsecsElapsed() / 1e6;
        if (!waitFor([&] { return openedRow(row); }, 60000)) {
            std::printf("row %d did not open\n", row);
            return 1;
        }
        const double ms = open.nsecsElapsed() / 1e6;
        // The pane settles after the file is open.
        waitFor([] { return false; }, 100);
        const double stall = heartbeat.stopMs();
        const auto* pane = window->findChild<PlaybackWaveformView*>();
        if (!pane || pane->recordingId() != library.recordings().at(row).id) {
            std::printf("the waveform pane does not show row %d\n", row);
            return 1;
        }
        walkStall = std::max(walkStall, stall);
        slowestOpenMs = std::max(slowestOpenMs, ms);
        std::printf("selected row %d: the key took %.1f ms, playable after %.0f ms, longest GUI stall %.1f ms\n", row,
                    keyMs, ms, stall);
    }
    std::printf("longest GUI stall walking down: %.1f ms\n", walkStall);

    // Back up as keys repeat (30 a second), without waiting for any open.
    double runStall = 0;
    for (int row = longCount - 2; row >= 0; --row) {
        heartbeat.start();
        QTest::keyClick(list, Qt::Key_Up);
        waitFor([] { return false; }, 33);
        const double stall = heartbeat.stopMs();
        std::printf("up to row %d: longest GUI stall %.1f ms\n", row, stall);
        runStall = std::max(runStall, stall);
    }
    heartbeat.start();
    if (!waitFor([&] { return openedRow(0); }, 60000)) {
        std::printf("the top row did not open\n");
        return 1;
    }
    waitFor([] { return false; }, 100);
    runStall = std::max(runStall, heartbeat.stopMs());
    std::printf("longest GUI stall running back up: %.1f ms\n", runStall);
    std::printf("slowest selection until playable: %.0f ms\n", slowestOpenMs);
    // The same keys over ten-second recordings: what the window itself costs
    // a selection, whatever the length of the file.
    const int shortTop = std::min(2 * longCount - 1, lastRow);
    if (shortTop > longCount && !selectRow(shortTop)) {
        std::printf("a ten-second recording did not open\n");
        return 1;
    }
    double shortStall = 0;
    for (int row = shortTop - 1; row >= longCount; --row) {
        heartbeat.start();
        stepUp();
        if (!openedRow(row)) {
            std::printf("row %d did not open\n", row);
            return 1;
        }
        waitFor([] { return false; }, 100);
        shortStall = std::max(shortStall, heartbeat.stopMs());
    }
    std::printf("longest GUI stall selecting ten-second recordings the same way: %.1f ms\n", shortStall);

    std::printf("longest GUI stall selecting two-hour recordings (%s): %.1f ms (target 20 ms)\n",
                cold ? "page cache dropped" : "warm: the page cache could not be dropped", std::max(walkStall, runStall));
    return 0;
}
