// The main window over the real view model and recorder on the sound server
// that scripts/test starts, worked by the keyboard alone: Tab to Record,
// Space, and Space again.

#include "audio/ToneFiles.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "models/RecordingsStorage.h"
#include "support/PulseTestTools.h"
#include "support/TestEnvironment.h"
#include "support/ToneDetector.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "views/sourcebar/SourceControlBar.h"
#include "views/transport/RecordButton.h"
#include "views/transport/TransportControlsView.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace PulseTestTools;

namespace {

constexpr double micTone = 440;
constexpr double systemTone = 880;

bool tabTo(QWidget* window, QWidget* wanted)
{
    for (int step = 0; step < 60 && QApplication::focusWidget() != wanted; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == wanted;
}

} // namespace

TEST(KeyboardRecording, SpaceRecordsBothSourcesWholeAndTheNextSpaceSavesThem)
{
    // No call to follow, nothing to transcribe: only the recording.
    Settings::shared().setValue(SettingsKeys::autoDetectMeetings, false);
    Settings::shared().setValue(SettingsKeys::autoTranscribe, false);
    RecordingViewModel vm;
    ASSERT_TRUE(vm.sources().isMicEnabled());
    ASSERT_TRUE(vm.sources().isSystemAudioEnabled());
    MainWindow window(vm);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TransportControlsView& transport = *window.transportBar();

    // Both sources sound all along: the far side of a call and the user.
    TonePlayer system(QStringLiteral("test_sink"), sineTone(systemTone, 14), 1000);
    TonePlayer mic(QStringLiteral("mic_feed"), sineTone(micTone, 14), 1000);

    ASSERT_TRUE(tabTo(&window, transport.recordButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return vm.recorder().recorderState() == RecorderState::recording
                && QApplication::focusWidget() == transport.stopButton();
        },
        10000))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.recorder().recordingDuration() >= 5.0; }, 20000));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return vm.recorder().recorderState() == RecorderState::idle && !vm.library().recordings().isEmpty(); },
        20000));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::focusWidget() == transport.recordButton(); }));
    EXPECT_TRUE(vm.sources().isMicEnabled());
    EXPECT_TRUE(vm.sources().isSystemAudioEnabled());
    EXPECT_TRUE(window.sourceControlBar()->micToggle()->isChecked());
    EXPECT_TRUE(window.sourceControlBar()->systemToggle()->isChecked());

    // Both tones in every half second of the file once they start, to its end.
    const RecordingItem saved = vm.library().recordings().first();
    const ToneFiles::Decoded audio = ToneFiles::decode(RecordingsStorage::shared().fileURL(saved));
    // The capture streams of the test server take a moment to deliver; the
    // file holds what they delivered.
    ASSERT_GT(audio.seconds(), 3.0);
    const auto level = [&](double hz, double from) {
        return ToneDetector::amplitudeNear(audio.samples, audio.channels, audio.sampleRate, hz,
                                       size_t(from * audio.sampleRate), size_t(0.5 * audio.sampleRate));
    };
    // Each stream starts delivering after its own moment (longer on a loaded
    // machine); from then on it must sound to the end.
    const auto firstSound = [&](double hz) {
        for (double from = 0; from + 0.5 <= 3.0; from += 0.25) {
            if (level(hz, from) > 0.1)
                return from;
        }
        return -1.0;
    };
    for (const double hz : {micTone, systemTone}) {
        const char* source = hz == micTone ? "the microphone" : "the system audio";
        const double start = firstSound(hz);
        ASSERT_GE(start, 0) << source << " is not heard in the first 3 s";
        for (double from = start; from + 0.5 <= audio.seconds() - 0.2; from += 0.5)
            EXPECT_GT(level(hz, from), 0.1) << source << " at " << from << " s";
    }
    vm.library().deleteRecording(saved);
}

