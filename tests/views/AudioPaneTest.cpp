// The Audio pane: seeking on the stored recording's waveform, and the live
// pane's timer, bars and recap-format chips.

#include "PaneFixture.h"

#include "common/SettingsKeys.h"
#include "support/TestFiles.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "views/common/ElidedLabel.h"
#include "views/detail/FormatChip.h"
#include "views/detail/LiveBarStrip.h"
#include "views/detail/LiveRecordingWaveformView.h"
#include "views/detail/PlaybackWaveformCanvas.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/RecapFormatSection.h"
#include "views/logic/PlaybackWaveformGeometry.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// Puts one stored recording in the detail area and places clicks on the waveform canvas as a
// fraction of its width.
class AudioPane : public PaneFixture {
protected:
    // A selected recording with a stored duration of `duration` seconds whose
    // file the player reports as `fileLength` seconds long.
    PlaybackWaveformView& playbackFor(double duration, double fileLength)
    {
        RecordingItem item = makeRecording(QStringLiteral("Interview"), 3);
        item.duration = duration;
        seedLibrary({item});
        makeDetailArea();
        // The fake player learns this file's length before the selection makes the view model load
        // it.
        m_player->durations.insert(audioPath(item), fileLength);
        m_vm->library().selectRecording(m_vm->library().recordings().first()); // reloads with that length
        settle();
        return *m_area->playbackView();
    }

    QPoint at(const PlaybackWaveformCanvas* canvas, double fraction) const
    {
        // x is the fraction of the canvas width, truncated to whole pixels; y is the vertical
        // middle.
        return QPoint(int(canvas->width() * fraction), canvas->height() / 2);
    }
};

} // namespace

TEST_F(AudioPane, ClickSeeksToTheStoredDurationsFraction)
{
    PlaybackWaveformView& pane = playbackFor(120, 120);
    PlaybackWaveformCanvas* canvas = pane.canvas();
    ASSERT_EQ(canvas->width(), 720) << "the area's width less 40 on each side";

    // A quarter of 720 px is x 180, which maps onto the 120 s stored duration as 30 s; elapsed
    // 0:30 and remaining -1:30 follow from that.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(canvas, 0.25));
    settle();
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 30);
    EXPECT_FALSE(canvas->isDragging());
    EXPECT_EQ(pane.elapsedText(), "0:30");
    EXPECT_EQ(pane.remainingText(), "-1:30");
    EXPECT_FALSE(m_player->isPlaying()) << "seeking never starts playback";
}

TEST_F(AudioPane, DragFollowsThePointerAndClampsAtBothEnds)
{
    PlaybackWaveformView& pane = playbackFor(120, 120);
    PlaybackWaveformCanvas* canvas = pane.canvas();

    QTest::mousePress(canvas, Qt::LeftButton, {}, at(canvas, 0.5));
    EXPECT_TRUE(canvas->isDragging());
    // Pressing alone already seeks: half of 120 s is 60.
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 60);

    // Past the right end: the target is the whole duration.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(canvas->width() + 80, 10), canvas->mapToGlobal(QPointF(0, 0)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &beyond);
    // The target is clamped to the stored duration, 120 s.
    EXPECT_EQ(canvas->dragTargetTime(), 120.0);
    EXPECT_EQ(pane.remainingText(), "-0:00");

    // Past the left end: 0.
    QMouseEvent before(QEvent::MouseMove, QPointF(-50, 10), canvas->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &before);
    EXPECT_EQ(canvas->dragTargetTime(), 0.0);
    // The player follows the drag too, so it sits at 0 with the target.
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);

    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(canvas, 0.75));
    EXPECT_FALSE(canvas->isDragging());
    // After release there is no target, and the player stands at the release point, 0.75 × 120 =
    // 90 s.
    EXPECT_FALSE(canvas->dragTargetTime());
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 90);
    EXPECT_EQ(pane.elapsedText(), "1:30");
}

TEST_F(AudioPane, StoredDurationLongerThanTheFileShowsTheTargetWhileThePlayerStopsAtTheEnd)
{
    PlaybackWaveformView& pane = playbackFor(100, 50);
    PlaybackWaveformCanvas* canvas = pane.canvas();

    QTest::mousePress(canvas, Qt::LeftButton, {}, at(canvas, 0.9));
    // The target maps onto the stored 100 s, so 0.9 gives about 90 s, shown as 1:30; the tolerance
    // covers x truncated to whole pixels. The player's file lasts 50 s, so the player stops at 50.
    EXPECT_NEAR(*canvas->dragTargetTime(), 90, 0.5);
    EXPECT_EQ(pane.elapsedText(), "1:30");
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 50);

    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(canvas, 0.9));
    EXPECT_EQ(pane.elapsedText(), "0:50") << "after the drag the labels follow the player again";
}

TEST_F(AudioPane, WithoutALoadedFileTheDragMovesOnlyTheDisplay)
{
    PlaybackWaveformView& pane = playbackFor(60, 60);
    // The file is removed and the player is loaded with a missing path, so the player has nothing
    // it can seek in.
    QFile::remove(audioPath(*m_vm->library().selectedRecording()));
    m_player->load(QStringLiteral("/nonexistent.mp3"));
    PlaybackWaveformCanvas* canvas = pane.canvas();

    QTest::mousePress(canvas, Qt::LeftButton, {}, at(canvas, 0.5));
    // The labels still show the drag target, half of 60 s.
    EXPECT_EQ(pane.elapsedText(), "0:30");
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(canvas, 0.5));
    // Release drops the target, and the labels show the player's 0.
    EXPECT_EQ(pane.elapsedText(), "0:00");
}

TEST_F(AudioPane, ZeroDurationKeepsThePlayheadAtTheStart)
{
    PlaybackWaveformView& pane = playbackFor(0, 60);
    // 0.8 of a zero duration is still 0.
    QTest::mouseClick(pane.canvas(), Qt::LeftButton, {}, at(pane.canvas(), 0.8));
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);
    EXPECT_EQ(pane.remainingText(), "-0:00");
}

TEST_F(AudioPane, RecordingWithoutSamplesDrawsFreshPlaceholderBars)
{
    RecordingItem item = makeRecording(QStringLiteral("Old"), 3);
    // Without stored samples the canvas shows 80 placeholder bars, and they are drawn anew after
    // the player moves.
    item.waveformSamples.clear();
    seedLibrary({item});
    makeDetailArea();
    PlaybackWaveformCanvas* canvas = m_area->playbackView()->canvas();
    const QList<float> first = canvas->shownSamples();
    ASSERT_EQ(first.size(), 80);
    m_player->advanceTo(3);
    EXPECT_NE(canvas->shownSamples(), first);
}

// The bars are drawn into an image kept between paints: it follows the
// played part and, in a pane reused for another recording, that one's bars.
TEST_F(AudioPane, KeptBarsFollowThePlayedPartAndTheNextRecording)
{
    RecordingItem tall = makeRecording(QStringLiteral("Tall"), 3);
    // Ten full-height bars against ten zero-height bars, both 100 s long, so the two recordings
    // differ only in bar height.
    tall.waveformSamples = QList<float>(10, 1.0f);
    tall.duration = 100;
    RecordingItem low = makeRecording(QStringLiteral("Low"), 4);
    low.waveformSamples = QList<float>(10, 0.0f);
    low.duration = 100;
    seedLibrary({tall, low});
    makeDetailArea();
    PlaybackWaveformCanvas* canvas = m_area->playbackView()->canvas();
    // The colour at a bar's centre line, `fromTop` of the height down.
    auto colourAt = [&](int bar, double fromTop) {
        // The bar's centre comes from the same layout the canvas uses for 10 bars.
        const PlaybackWaveformGeometry::BarLayout layout = PlaybackWaveformGeometry::barLayout(canvas->width(), 10);
        const QPoint point(int(layout.barX(bar) + layout.barWidth / 2), int(canvas->height() * fromTop));
        return canvas->grab().toImage().pixelColor(point);
    };
    const QColor played = colourAt(0, 0.5);
    const QColor unplayed = colourAt(9, 0.5);
    ASSERT_NE(played, unplayed);
    const QColor tallBarTop = colourAt(9, 0.2);
    // A full-height bar reaches 20% from the top, so that point shows the unplayed bar colour.
    EXPECT_EQ(tallBarTop, unplayed);

    m_player->advanceTo(95);
    // At 95 s of 100 the last bar counts as played, so the kept image must have been redrawn.
    EXPECT_EQ(colourAt(9, 0.5), played);

    m_vm->library().setSelectedRecording(m_vm->library().recordings().at(1));
    settle();
    ASSERT_EQ(m_area->playbackView()->canvas(), canvas) << "the idle pane is reused";
    // Zero-height bars leave the point 20% from the top unpainted, so the kept image was replaced
    // for the new recording.
    EXPECT_NE(colourAt(9, 0.2), tallBarTop) << "the low bars leave the top empty";
}

TEST_F(AudioPane, LiveTimerFollowsTheRecordingsDuration)
{
    makeDetailArea();
    startRecording(QStringLiteral("Design review"));
    LiveRecordingWaveformView* live = m_area->liveView();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->timerText(), "00:00.0");
    EXPECT_EQ(live->findChild<QLabel*>(QStringLiteral("liveStateWord"))->text(), "RECORDING");
    EXPECT_EQ(live->findChild<ElidedLabel*>(QStringLiteral("liveTitle"))->text(), "Design review");

    // 62 min 5.46 s is expected as 62:05.4: minutes are not folded into hours, and tenths are
    // truncated rather than rounded.
    m_recorder->duration = 62 * 60 + 5.46;
    // Polled, because the display only catches up on the 10 ms duration tick.
    ASSERT_TRUE(waitFor([&] { return live->timerText() == "62:05.4"; })) << live->timerText().toStdString();

    m_vm->recorder().pauseResumeRecording();
    settle();
    EXPECT_EQ(live->findChild<QLabel*>(QStringLiteral("liveStateWord"))->text(), "PAUSED");
}

TEST_F(AudioPane, LiveBarsShowTheNewestValuesThatFit)
{
    makeDetailArea();
    startRecording();
    LiveBarStrip* strip = m_area->liveView()->barStrip();
    for (int i = 0; i < 7; ++i)
        m_recorder->emitWaveformSample(0.1f * (i + 1));
    settle();
    EXPECT_EQ(strip->shownValues().size(), 7);
    EXPECT_FLOAT_EQ(strip->shownValues().back(), 0.7f);

    for (int i = 0; i < 400; ++i)
        m_recorder->emitWaveformSample(0.5f);
    settle();
    // 400 more overflow the strip, which keeps only as many values as its capacity.
    EXPECT_EQ(strip->shownValues().size(), strip->capacity());
}

TEST_F(AudioPane, FormatChipsChooseTheActiveTypeAndFollowTheSetting)
{
    makeDetailArea();
    startRecording();
    RecapFormatSection* section = m_area->liveView()->formatSection();
    EXPECT_TRUE(section->isVisible()) << "on when the setting was never stored";

    FormatChip* lecture = section->findChild<FormatChip*>(QStringLiteral("formatChip_lecture"));
    // Clicking the chip sets the recording type on the view model and stores it in the settings.
    QTest::mouseClick(lecture, Qt::LeftButton);
    settle();
    EXPECT_EQ(m_vm->recorder().activeRecordingType(), RecordingType::lecture);
    EXPECT_TRUE(lecture->isSelected());
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("recapFormatTypeName"))->text(), "Lecture");
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("recapFormatDescription"))->text(),
              "Central thesis, key principles, definitions, case studies, and reference notes.");
    EXPECT_EQ(m_settings->stringValue(SettingsKeys::lastRecordingType), "lecture");

    // The section follows the autoGenerateRecap setting once the event loop has run.
    m_settings->setValue(SettingsKeys::autoGenerateRecap, false);
    settle();
    EXPECT_FALSE(section->isVisible());
    m_settings->setValue(SettingsKeys::autoGenerateRecap, true);
    settle();
    EXPECT_TRUE(section->isVisible());
}

TEST_F(AudioPane, AStoredWaveformOfTenMillionValuesLoadsReducedAndDraws)
{
    // An edited index: ten million values, and a negative duration.
    RecordingItem item = makeRecording(QStringLiteral("Damaged"), 3);
    // A negative duration is kept in the index; the pane then shows --:-- for the remaining time.
    item.duration = -5;
    seedLibrary({item});
    constexpr int kValues = 10'000'000;
    constexpr int kBars = 120;
    QByteArray values = "[";
    // Most values take five characters, "0.05" and a separator.
    values.reserve(5 * kValues + 16);
    QList<float> peaks;
    for (int bar = 0; bar < kBars; ++bar) {
        // Ceil-divided bounds split ten million values into 120 runs of 83,333 or 83,334; bar 0
        // covers indices 0 to 83,333.
        const int first = int((qint64(bar) * kValues + kBars - 1) / kBars);
        const int end = int((qint64(bar + 1) * kValues + kBars - 1) / kBars);
        // Each run holds one peak, 0.2 + bar / 200 (0.2 for bar 0, 0.795 for bar 119), in its
        // middle and 0.05 elsewhere; the peak is parsed back to a float so the later comparison is
        // exact.
        const QByteArray peak = QByteArray::number(0.2 + bar / 200.0);
        peaks.append(peak.toFloat());
        for (int i = first; i < end; ++i) {
            values.append(i == first + (end - first) / 2 ? peak : QByteArrayLiteral("0.05"));
            values.append(i + 1 < kValues ? ',' : ']');
        }
    }
    QByteArray index = TestFiles::readFile(m_storage->metadataFile());
    // 18 is the key's length up to its '[', so `at` points at the old list's opening bracket, and
    // the replace swaps the whole old list, brackets included.
    const qsizetype at = index.indexOf("\"waveformSamples\":[") + 18;
    index.replace(at, index.indexOf(']', at) + 1 - at, values);
    TestFiles::writeFile(m_storage->metadataFile(), index);
    // The large buffers are freed before the view model loads the index.
    values = {};
    index = {};

    makeDetailArea();
    settle();
    ASSERT_EQ(m_vm->library().recordings().size(), 1);
    // The load cuts the ten million values down to 120 bars, each the peak of its run.
    EXPECT_EQ(m_vm->library().recordings().first().waveformSamples, peaks);
    PlaybackWaveformView& pane = *m_area->playbackView();
    EXPECT_EQ(pane.canvas()->shownSamples(), peaks);
    EXPECT_EQ(pane.remainingText(), "--:--");

    // Drawn: the bars rise from left to right, as the loudest values do (the
    // playhead stands at the left edge).
    const QImage image = pane.canvas()->grab().toImage();
    // The corner pixel is taken as background; a column's bar height is its count of pixels of
    // another colour.
    const QColor background = image.pixelColor(0, 0);
    auto barHeight = [&](int x) {
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            painted += image.pixelColor(x, y) != background;
        return painted;
    };
    int left = 0;
    int right = 0;
    // Compares the tallest column of the left quarter with the mirrored columns of the right
    // quarter, starting 20 px in from each edge.
    for (int x = 20; x < image.width() / 4; ++x) {
        left = std::max(left, barHeight(x));
        right = std::max(right, barHeight(image.width() - 1 - x));
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, left);
}
