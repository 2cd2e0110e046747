// The source bar over the real view model: the recorder, the device list and
// the library on the sound server that scripts/test starts.
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "models/RecordingsStorage.h"
#include "platform/media/Mp3Decoder.h"
#include "support/PulseTestTools.h"
#include "support/QtPrinters.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"
#include "support/ToneDetector.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "views/sourcebar/GainControl.h"
#include "views/sourcebar/SourceControlBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace PulseTestTools;

namespace {

constexpr double toneFrequency = 440;

// The tone that the gain test plays and that toneByWindow measures, in hertz.
class RecordingBar : public ::testing::Test {
protected:
    // Each test builds a real RecordingViewModel and shows a SourceControlBar over its sources and
    // recorder at 1300 by 60, so the bar's clicks and sliders reach the real recorder and sound
    // server.
    void SetUp() override
    {
        // No call to follow here; the detector stays quiet.
        Settings::shared().setValue(SettingsKeys::autoDetectMeetings, false);
        // Both settings are written before the view model is built.
        Settings::shared().setValue(SettingsKeys::autoTranscribe, false);
        m_vm = std::make_unique<RecordingViewModel>();
        m_bar = std::make_unique<SourceControlBar>(m_vm->sources(), m_vm->recorder());
        m_bar->resize(1300, 60);
        m_bar->show();
    }

    void TearDown() override
    {
        // A test that failed mid-recording leaves the recorder running; it is stopped, and the
        // recorder is given up to 20 s to reach idle before the library is emptied.
        if (m_vm->recorder().recorderState() != RecorderState::idle) {
            m_vm->recorder().stopRecording();
            TestEnvironment::waitUntil([&] { return m_vm->recorder().recorderState() == RecorderState::idle; }, 20000);
        }
        // Every recording is deleted so the next test starts with an empty library, which
        // stopAndSave (taking the first item) and the one-file check in folderFiles both rely on.
        for (const RecordingItem& item : m_vm->library().recordings())
            m_vm->library().deleteRecording(item);
        // The bar is destroyed first because it was built over references to the view model's
        // sources and recorder.
        m_bar.reset();
        m_vm.reset();
    }

    // The microphone alone: mixed in fixed steps whatever the server delivers.
    void startMicrophoneRecording()
    {
        // The toggle is clicked rather than the view model set, so the bar's own wiring is
        // exercised; the assertion checks that the click reached the sources.
        if (m_bar->systemToggle()->isChecked())
            m_bar->systemToggle()->click();
        ASSERT_FALSE(m_vm->sources().isSystemAudioEnabled());
        m_vm->recorder().startNewRecording();
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return m_vm->recorder().recorderState() == RecorderState::recording; }, 10000));
    }

    // Polls the recorder's duration, in seconds, for up to 20 s; a failed wait ends the calling
    // test.
    void waitForDuration(double seconds)
    {
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_vm->recorder().recordingDuration() >= seconds; }, 20000));
    }
    RecordingItem stopAndSave()
    {
        m_vm->recorder().stopRecording();
        // Saving is done once the recorder is idle and the library holds an entry; both are needed
        // because idle alone can come before the library lists the file.
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                return m_vm->recorder().recorderState() == RecorderState::idle
                    && !m_vm->library().recordings().isEmpty();
            },
            20000));
        // A default RecordingItem comes back when nothing was saved, so callers fail on their own
        // assertions instead of calling first() on an empty list.
        return m_vm->library().recordings().isEmpty() ? RecordingItem{} : m_vm->library().recordings().first();
    }

    QStringList folderFiles() const
    {
        // Hidden files are listed too, so a hidden file left beside the recording breaks the
        // one-file comparison.
        return QDir(RecordingsStorage::shared().storageDirectory())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<RecordingViewModel> m_vm;
    std::unique_ptr<SourceControlBar> m_bar;
};

// A recording's file as interleaved stereo samples at 44,100 Hz.
std::vector<int16_t> decodedSamples(const QString& path)
{
    Mp3Decoder decoder;
    // The decoder is asked for 16-bit interleaved stereo, and the file is expected at 44,100 Hz,
    // the rate toneByWindow assumes.
    EXPECT_TRUE(decoder.open(path, Mp3Decoder::SampleFormat::Int16, Mp3Decoder::Channels::Stereo));
    EXPECT_EQ(decoder.sampleRate(), 44100);
    std::vector<int16_t> samples;
    // Room for 4096 frames of two samples each; read returns frames, so 2 * frames samples are
    // copied, e.g. a last read of 1000 frames appends 2000 samples. A result of zero or less ends
    // the loop.
    std::vector<int16_t> chunk(2 * 4096);
    while (true) {
        const int64_t frames = decoder.read(chunk.data(), 4096);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + 2 * frames);
    }
    return samples;
}

// The tone's strength in each quarter second of a recording's file.
std::vector<double> toneByWindow(const QString& path)
{
    const std::vector<int16_t> samples = decodedSamples(path);
    // 11,025 frames, a quarter second at 44,100 Hz.
    constexpr size_t window = 44100 / 4;
    std::vector<double> strengths;
    // samples.size() / 2 is the frame count, and only whole windows are measured: a 7.3 s file has
    // 321,930 frames, giving 29 windows, with the last 0.2 of a window dropped.
    for (size_t first = 0; first + window <= samples.size() / 2; first += window)
        strengths.push_back(ToneDetector::amplitudeNear(samples, 2, 44100, toneFrequency, first, window));
    return strengths;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values, e.g. index 3 of six; an
    // empty list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

TEST_F(RecordingBar, PickerListsTheTestMicrophoneAndNeverAMonitor)
{
    // Each row reads "text = data", so one string checks both the shown name and the device ID
    // behind it.
    auto listed = [&] {
        QStringList rows;
        for (int i = 0; i < m_bar->micPicker()->count(); ++i)
            rows << m_bar->micPicker()->itemText(i) + QStringLiteral(" = ") + m_bar->micPicker()->itemData(i).toString();
        return rows;
    };
    auto hasMonitor = [&] {
        const QStringList rows = listed();
        return std::any_of(rows.begin(), rows.end(),
                           [](const QString& row) { return row.contains(QStringLiteral("onitor")); });
    };
    // The test microphone is served by the sound server the test run starts; the picker is given
    // up to 5 s to list it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return listed().contains("Test_Microphone = test_mic"); }, 5000))
        << listed().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasMonitor()) << listed().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(m_bar->micPicker()->currentData().toString(), "test_mic");

    // A new output brings a monitor, which stays out; a new microphone comes in.
    TemporaryModule output(QStringLiteral("module-null-sink"),
                           {QStringLiteral("sink_name=bar_out"), QStringLiteral("sink_properties=device.description=Bar_Out")});
    // The null sink brings its own monitor source, which must stay out of the picker, while this
    // null source must come in.
    TemporaryModule microphone(nullSource(QStringLiteral("bar_mic"), QStringLiteral("Bar_Mic")));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return listed().contains("Bar_Mic = bar_mic"); }, 5000))
        << listed().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasMonitor()) << listed().join(QStringLiteral("; ")).toStdString();
    // The source is removed explicitly so the picker can be seen dropping it while the sink is
    // still loaded.
    microphone.remove();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !listed().contains("Bar_Mic = bar_mic"); }, 5000));
}

TEST_F(RecordingBar, MicrophoneOffAndOnAgainMidRecordingKeepsOneFile)
{
    // Mixed chunks that carry a tone, as the live waveform reports them.
    int loudChunks = 0;
    // A chunk counts as loud when the newest waveform point is above 0.1; the view model is the
    // context object, so the connection ends with it.
    QObject::connect(&m_vm->recorder(), &RecorderViewModel::liveWaveformPointsChanged, m_vm.get(), [&] {
        if (!m_vm->recorder().liveWaveformPoints().isEmpty() && m_vm->recorder().liveWaveformPoints().last() > 0.1f)
            ++loudChunks;
    });
    // Two frequencies, so each half of the file can be told apart in the decoded samples.
    constexpr double before = 440;
    constexpr double after = 660;

    startMicrophoneRecording();
    {
        // The tone plays only inside this block; the microphone is switched off while it still
        // plays, and the player ends with the block.
        TonePlayer tone(QStringLiteral("mic_feed"), sineTone(before, 3.0, 0.3));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return loudChunks >= 10; }, 10000));
        m_bar->micToggle()->click();
        ASSERT_FALSE(m_vm->sources().isMicEnabled());
    }
    // A wait whose condition never holds is a 500 ms pause with events delivered, after which the
    // recording must still be running with no source enabled.
    TestEnvironment::waitUntil([] { return false; }, 500);
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::recording);

    // Reset so the next wait counts only chunks mixed after the microphone is back.
    loudChunks = 0;
    m_bar->micToggle()->click();
    ASSERT_TRUE(m_vm->sources().isMicEnabled());
    TonePlayer tone(QStringLiteral("mic_feed"), sineTone(after, 3.0, 0.3));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return loudChunks >= 10; }, 10000));
    EXPECT_EQ(m_vm->recorder().recorderState(), RecorderState::recording);

    const RecordingItem item = stopAndSave();
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    // One file in the folder, with the item's name, shows that re-enabling the microphone did not
    // start a second file.
    EXPECT_EQ(folderFiles(), QStringList{item.fileName});
    // Both tones, the one before the switch and the one after it, in the one file.
    const std::vector<int16_t> samples = decodedSamples(RecordingsStorage::shared().fileURL(item));
    // Each frequency must reach a peak amplitude above 0.05 somewhere in the file.
    EXPECT_GT(ToneDetector::peakAmplitude(samples, 2, 44100, before), 0.05);
    EXPECT_GT(ToneDetector::peakAmplitude(samples, 2, 44100, after), 0.05);
}

TEST_F(RecordingBar, GainChangeWhileRecordingChangesTheRecordedLevel)
{
    GainControl* gain = m_bar->micGain();
    // The slider runs in thousandths of gain, so 500 is 0.5 and 2000 is 2.0.
    gain->slider()->setValue(500); // 0.5
    ASSERT_FLOAT_EQ(m_vm->sources().micVolume(), 0.5f);
    startMicrophoneRecording();
    // A 7 s tone at amplitude 0.1; the gain changes at 3.5 s of recording, roughly in its middle.
    TonePlayer tone(QStringLiteral("mic_feed"), sineTone(toneFrequency, 7.0, 0.1));
    waitForDuration(3.5);
    gain->slider()->setValue(2000); // 2.0
    ASSERT_FLOAT_EQ(m_vm->sources().micVolume(), 2.0f);
    // The recording stops only once the player reports done, so the loud part after the change is
    // in the file.
    ASSERT_TRUE(tone.wait());
    const RecordingItem item = stopAndSave();

    // The windows that carry the tone, before and after the change.
    std::vector<double> levels = toneByWindow(RecordingsStorage::shared().fileURL(item));
    // Windows below 0.005 carry no tone (before the player starts or after it ends) and would pull
    // the medians down.
    std::erase_if(levels, [](double level) { return level < 0.005; });
    // At least 16 quarter-second windows (4 s of tone), so the first six and last six are 1.5 s
    // each and lie clear of one another around the change.
    ASSERT_GE(levels.size(), 16u);
    const double before = median({levels.begin(), levels.begin() + 6});
    const double after = median({levels.end() - 6, levels.end()});
    // The gain rose fourfold, from 0.5 to 2.0; asking for 2.5 times leaves room for windows that
    // straddle the change.
    EXPECT_GT(after, 2.5 * before) << "before " << before << ", after " << after;
}
