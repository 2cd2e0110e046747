// The Transcript tab of a stored recording: header, content choice, copy,
// search highlighting and the speech-model cards.

#include "PaneFixture.h"

#include "support/LoopbackHttpServer.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/StatusLine.h"
#include "views/detail/DetailPanel.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/NoticeCard.h"
#include "views/detail/PlaybackTranscriptView.h"
#include "views/detail/TranscriptContentView.h"
#include "views/detail/TranscriptSegmentList.h"
#include "views/detail/TranscriptSegmentModel.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

using TranscriptRules::Content;

namespace {

// Helpers that seed a recording, build the detail area on the Transcript tab and read back what
// the pane shows.
class TranscriptPane : public PaneFixture {
protected:
    PlaybackTranscriptView& transcriptOf(const RecordingItem& item)
    {
        // Seeding the library with item alone puts it behind the detail area. settle lets the pane
        // catch up before its playback view is returned.
        seedLibrary({item});
        makeDetailArea();
        m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
        settle();
        return *m_area->transcriptView()->playbackView();
    }

    QString subtitle(PlaybackTranscriptView& view) const
    {
        QLabel* label = view.panel()->subtitleLabel();
        // A hidden label reads as "<hidden>", so tests can tell "no subtitle" apart from an empty
        // one.
        return label->isVisible() ? label->text() : QStringLiteral("<hidden>");
    }

    QList<bool> matchingRows(PlaybackTranscriptView& view) const
    {
        QList<bool> rows;
        TranscriptSegmentModel* model = view.segmentList()->segmentModel();
        // Reads MatchingRole for each row in model order, so the list has one entry per segment
        // row.
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row).data(TranscriptSegmentModel::MatchingRole).toBool());
        return rows;
    }
};

} // namespace

TEST_F(TranscriptPane, WordCountSplitsAtEveryUnicodeSpace)
{
    RecordingItem item = makeRecording(QStringLiteral("Notes"), 3);
    item.duration = 187;
    // Seven words: a no-break space, an ideographic space, a thin space, a newline, a tab and a
    // line separator each split the text, and the trailing double space adds no word.
    item.transcript = QString::fromUtf16(u"one\u00A0two\u3000three\u2009four\nfive\tsix\u2028seven  ");
    PlaybackTranscriptView& view = transcriptOf(item);
    // A duration of 187 s is 3 minutes and 7 seconds, shown as 3:07.
    EXPECT_EQ(subtitle(view), QStringLiteral("7 words • 3:07"));
    EXPECT_EQ(view.content(), Content::plainText);
    EXPECT_TRUE(view.copyButton()->isVisible());
    // A stored transcript turns the button into Re-transcribe.
    EXPECT_EQ(view.transcribeButton()->text(), "Re-transcribe");
}

TEST_F(TranscriptPane, PlainTextKeepsItsScrollPositionWhenTheLibraryChanges)
{
    const struct {
        const char* name;
        QString word;
    } cases[] = {
        {"plain spaces", QStringLiteral("word ")},
        {"no-break spaces", QString::fromUtf16(u"word\u00A0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingItem item = makeRecording(QStringLiteral("Long notes"), 3);
        QString text;
        // 200 lines of eight words each make the text tall enough to scroll, which the assert
        // below checks.
        for (int line = 0; line < 200; ++line)
            text += c.word.repeated(8) + QLatin1Char('\n');
        item.transcript = text;
        PlaybackTranscriptView& view = transcriptOf(item);
        ASSERT_EQ(view.content(), Content::plainText);
        auto* edit = view.findChild<QTextEdit*>(QStringLiteral("plainTranscript"));
        ASSERT_TRUE(edit);
        QScrollBar* bar = edit->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum() / 2);
        // The value is read back after setting, so the check compares against what the bar
        // actually holds.
        const int position = bar->value();

        // Another type changes the library, not the transcript.
        m_vm->library().updateRecordingType(*m_vm->library().selectedRecording(), RecordingType::lecture);
        settle();
        EXPECT_EQ(bar->value(), position);
        // Each row builds a new area and view model; dropping the old ones here lets the next
        // transcriptOf start clean.
        m_area.reset();
        m_vm.reset();
    }
}

TEST_F(TranscriptPane, HeaderWithoutOrWithAnEmptyTranscript)
{
    RecordingItem none = makeRecording(QStringLiteral("Fresh"), 3);
    PlaybackTranscriptView& view = transcriptOf(none);
    EXPECT_EQ(subtitle(view), "<hidden>");
    EXPECT_FALSE(view.copyButton()->isVisible());
    EXPECT_EQ(view.transcribeButton()->text(), "Transcribe");
    // With no transcript at all, the content is the model card and the button reads Transcribe.
    EXPECT_EQ(view.content(), Content::modelCard);

    m_vm->processing().transcribeRecording(*m_vm->library().selectedRecording());
    // An empty text with no segments is stored as an empty transcript. The subtitle then shows 0
    // words with the duration, and the button still switches to Re-transcribe.
    m_transcriber->calls.resolveLast(TranscriptionService::Transcription{QString(), {}});
    // The run finishes asynchronously, so the test waits until no recording is being transcribed.
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    settle();
    EXPECT_EQ(subtitle(view), "0 words • 0:30");
    EXPECT_FALSE(view.copyButton()->isVisible());
    EXPECT_EQ(view.transcribeButton()->text(), "Re-transcribe");
}

TEST_F(TranscriptPane, CopyPutsTheStoredTranscriptNotTheSegmentsJoined)
{
    RecordingItem item = recordingWithSegments({QStringLiteral("First part."), QStringLiteral("Second part.")});
    // The stored text differs from the segments, so the clipboard shows which of the two copy
    // uses.
    item.transcript = QStringLiteral("The stored text, as the engine wrote it.");
    PlaybackTranscriptView& view = transcriptOf(item);
    EXPECT_EQ(view.content(), Content::segments);

    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    ASSERT_EQ(m_clipboard->texts.size(), 1);
    EXPECT_EQ(m_clipboard->texts.first(), "The stored text, as the engine wrote it.");
    // The copy also reports itself through the status line.
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcript copied to clipboard!"));
}

TEST_F(TranscriptPane, TheSegmentListIsNamedForScreenReaders)
{
    PlaybackTranscriptView& view = transcriptOf(recordingWithSegments(
        {QStringLiteral("We agreed on the budget."), QStringLiteral("Lunch was late.")}));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.segmentList());
    ASSERT_NE(list, nullptr);
    // The segment list is exposed as a List whose name is Transcript.
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Transcript");
}

TEST_F(TranscriptPane, SearchHighlightsMatchingRowsIgnoringCaseAndKeepsTheRest)
{
    PlaybackTranscriptView& view = transcriptOf(recordingWithSegments(
        {QStringLiteral("We agreed on the budget."), QStringLiteral("Lunch was late."),
         QStringLiteral("Budget review next week.")}));
    ASSERT_EQ(view.segmentList()->segmentModel()->rowCount(), 3);
    // With no search text, no row matches.
    EXPECT_EQ(matchingRows(view), (QList<bool>{false, false, false}));

    // Search text is trimmed and matched ignoring case, so rows 0 and 2, which contain "budget",
    // match.
    m_vm->library().setSearchText(QStringLiteral("  BUDGET "));
    settle();
    EXPECT_EQ(matchingRows(view), (QList<bool>{true, false, true}));
    EXPECT_EQ(view.segmentList()->segmentModel()->rowCount(), 3) << "rows are never filtered";

    // Whitespace alone counts as no search and clears every highlight.
    m_vm->library().setSearchText(QStringLiteral("   "));
    settle();
    EXPECT_EQ(matchingRows(view), (QList<bool>{false, false, false}));
}

TEST_F(TranscriptPane, SegmentsWithoutTranscriptShowNeitherSubtitleNorCopy)
{
    RecordingItem item = recordingWithSegments({QStringLiteral("Only segments.")});
    // Clearing the stored transcript while keeping the segments shows that the subtitle and the
    // copy button depend on the stored text, not on the segments.
    item.transcript.reset();
    PlaybackTranscriptView& view = transcriptOf(item);
    EXPECT_EQ(view.content(), Content::segments);
    EXPECT_EQ(subtitle(view), "<hidden>");
    EXPECT_FALSE(view.copyButton()->isVisible());
}

TEST_F(TranscriptPane, TranscribingCardReplacesTheContentAndAnyRunDisablesTheButtons)
{
    const RecordingItem shown = recordingWithSegments({QStringLiteral("Words.")});
    const RecordingItem other = makeRecording(QStringLiteral("Other"), 9);
    seedLibrary({shown, other});
    makeDetailArea();
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    settle();
    PlaybackTranscriptView& view = *m_area->transcriptView()->playbackView();

    // Transcribing the other recording, not the shown one, leaves the segments on screen. The
    // button is still disabled, because any run blocks starting another.
    m_vm->processing().transcribeRecording(m_vm->library().recordings().at(1));
    settle();
    EXPECT_EQ(view.content(), Content::segments);
    EXPECT_FALSE(view.transcribeButton()->isEnabled());

    // Once that run ends the button works again. Clicking it transcribes the shown recording, and
    // the transcribing card replaces the segments.
    m_transcriber->calls.resolveLast(TranscriptionService::Transcription{QStringLiteral("x"), {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    QTest::mouseClick(view.transcribeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.content(), Content::transcribing);
}

TEST_F(TranscriptPane, AFailedDownloadShowsItsReasonAndARetryThatCompletes)
{
    // The first answer is cut off a little way in; the second is whole.
    const QString modelPath = QStringLiteral("/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q5_0.bin");
    // The body is 4 + 300000 bytes. Only the first 100000 are sent, so the first download ends
    // short.
    const QByteArray model = QByteArrayLiteral("lmgg") + QByteArray(300000, 'w');
    LoopbackHttpServer server;
    LoopbackHttpServer::Response cutOff;
    cutOff.body = model;
    cutOff.sendOnly = 100000;
    server.setResponse(modelPath, cutOff);
    // The model host is pointed at the local server for this test only and unset at its end.
    qputenv("NIMBREL_MODEL_HOST", server.url(QString()).toString().toUtf8());
    PlaybackTranscriptView& view = transcriptOf(makeRecording(QStringLiteral("Fresh"), 3));
    ASSERT_EQ(view.content(), Content::modelCard);
    ASSERT_TRUE(view.cardButton());
    EXPECT_EQ(view.cardButton()->text(), "Download Model (574 MB)");

    QTest::mouseClick(view.cardButton(), Qt::LeftButton);
    // The download card shows first, then the engine reaches its error state.
    ASSERT_TRUE(waitFor([&] { return view.content() == Content::downloadCard; }));
    ASSERT_TRUE(waitFor([&] { return m_whisper->modelState().is(WhisperModelState::Case::error); }, 10000));
    settle();
    // Never an offer to transcribe without a model: the reason and a retry.
    EXPECT_EQ(view.content(), Content::failedDownloadCard);
    auto* card = view.findChild<NoticeCard*>(QStringLiteral("speechDownloadFailedCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->explanation()->text().startsWith(QStringLiteral("Download failed: ")))
        << card->explanation()->text().toStdString();
    // The reason stays on a single line.
    EXPECT_FALSE(card->explanation()->text().contains(QLatin1Char('\n')));
    ASSERT_TRUE(view.cardButton());
    EXPECT_EQ(view.cardButton()->text(), QStringLiteral("Retry Download"));

    // Serving the whole body lets the retry complete.
    server.setBody(modelPath, model);
    QTest::mouseClick(view.cardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m_whisper->modelState().is(WhisperModelState::Case::ready); }, 10000));
    settle();
    // With the model ready and still no transcript, the card offers to transcribe.
    EXPECT_EQ(view.content(), Content::noTranscriptCard);
    ASSERT_TRUE(view.cardButton());
    EXPECT_EQ(view.cardButton()->text(), QStringLiteral("Transcribe Audio"));
    // Removes the downloaded model file so that later tests start without it.
    QFile::remove(QDir(m_whisper->modelsDirectory()).filePath(WhisperEngine::turboModelFileName));
    qunsetenv("NIMBREL_MODEL_HOST");
}

TEST_F(TranscriptPane, TheRunningTranscriptionShowsItsFigureAndCancels)
{
    PlaybackTranscriptView& view = transcriptOf(recordingWithSegments({QStringLiteral("Words.")}));
    const RecordingItem item = m_vm->library().recordings().first();
    m_vm->processing().transcribeRecording(item);
    settle();
    ASSERT_EQ(view.content(), Content::transcribing);
    auto* card = view.findChild<NoticeCard*>(QStringLiteral("transcribingCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->headline()->text(), QStringLiteral("Transcribing \"%1\"...").arg(item.title));

    // Progress of 42 out of 100 for call 0 shows in the headline as "... 42%".
    m_transcriber->calls.progress(0, 42, 100);
    ASSERT_TRUE(waitFor([&] { return card->headline()->text().endsWith(QStringLiteral("... 42%")); }));

    ASSERT_TRUE(view.cardButton());
    EXPECT_EQ(view.cardButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(view.cardButton(), Qt::LeftButton);
    // Cancel reaches the transcriber call, and the pane goes back to the segments with a status
    // message.
    EXPECT_TRUE(m_transcriber->calls.isCancelled(0));
    settle();
    EXPECT_EQ(view.content(), Content::segments);
    EXPECT_EQ(m_vm->status().exportMessage(), QStringLiteral("Transcription cancelled"));
}

// --- Following playback ---

namespace {

// Playback-following tests. m_segments keeps the segments of the last longTranscript so that tests
// can seek to their times.
class TranscriptTracking : public TranscriptPane {
protected:
    // `count` one-second segments, one a second from 0.5 s on, tall enough
    // together to scroll; selected and shown on the Transcript tab.
    PlaybackTranscriptView& longTranscript(int count = 60)
    {
        RecordingItem item = makeRecording(QStringLiteral("Long sync"), 5);
        QList<TranscriptSegment> segments;
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("Sentence number %1 of the meeting.").arg(i);
            // Segment i runs from 0.5 + i to 1.3 + i; for example, segment 3 covers 3.5 to 4.3 s.
            // This leaves a 0.2 s gap before the next segment starts.
            segments.append({QUuid::createUuid(), 0.5 + i, 0.5 + i + 0.8, text});
            texts << text;
        }
        item.transcriptSegments = segments;
        item.transcript = texts.join(QLatin1Char(' '));
        m_segments = segments;
        return transcriptOf(item);
    }

    int activeRow(PlaybackTranscriptView& view) const
    {
        TranscriptSegmentModel* model = view.segmentList()->segmentModel();
        const auto& id = model->activeSegmentId();
        // Returns -1 when no segment is active.
        return id ? model->rowOf(*id) : -1;
    }

    int hoveredRow(PlaybackTranscriptView& view) const
    {
        TranscriptSegmentModel* model = view.segmentList()->segmentModel();
        const auto& id = model->hoveredSegmentId();
        return id ? model->rowOf(*id) : -1;
    }

    // How far the row's middle is from the list's middle, in pixels.
    int offCentre(PlaybackTranscriptView& view, int row) const
    {
        TranscriptSegmentList* list = view.segmentList();
        // The distance is the drawn row's vertical centre minus half the viewport height, taken as
        // an absolute value and truncated to whole pixels.
        return int(std::abs(list->drawnRow(row).center().y() - list->viewport()->height() / 2.0));
    }

    int scrollValue(PlaybackTranscriptView& view) const { return view.segmentList()->verticalScrollBar()->value(); }

    QPoint middleOf(PlaybackTranscriptView& view, int row) const
    {
        return view.segmentList()->drawnRow(row).center().toPoint();
    }

    QList<TranscriptSegment> m_segments;
};

} // namespace

TEST_F(TranscriptTracking, WhilePlayingTheHighlightMovesAndItsRowIsCentred)
{
    PlaybackTranscriptView& view = longTranscript();
    ASSERT_EQ(view.content(), Content::segments);
    ASSERT_GT(view.segmentList()->verticalScrollBar()->maximum(), 0) << "the list must scroll";
    EXPECT_EQ(activeRow(view), 0) << "at 0 s, before the first segment";

    // Row 30 starts at 30.5 s. Advancing to 30.8 s makes it active, and the list centres it to
    // within one pixel.
    m_player->play();
    for (const int row : {30, 31, 45}) {
        SCOPED_TRACE(row);
        m_player->advanceTo(m_segments.at(row).start + 0.3);
        EXPECT_EQ(activeRow(view), row);
        EXPECT_LE(offCentre(view, row), 1);
    }
    // The gap after a segment still belongs to it.
    m_player->advanceTo(m_segments.at(45).end + 0.1);
    // 46.3 s lies after row 45's end at 46.1 and before row 46 starts at 46.5, so row 45 stays
    // active.
    EXPECT_EQ(activeRow(view), 45);
}

TEST_F(TranscriptTracking, WhilePausedTheHighlightMovesButTheListStays)
{
    PlaybackTranscriptView& view = longTranscript();
    ASSERT_FALSE(m_player->isPlaying());
    const int before = scrollValue(view);
    // As the waveform or the skip buttons move it.
    m_player->seek(m_segments.at(40).start);
    EXPECT_EQ(activeRow(view), 40);
    EXPECT_EQ(scrollValue(view), before);

    // Starting playback does not scroll by itself; the next new segment does.
    m_player->play();
    // 41.0 s is still inside row 40 (40.5 to 41.3), so no new segment starts and nothing scrolls.
    // 41.5 s starts row 41, which is then centred.
    m_player->advanceTo(m_segments.at(40).start + 0.5);
    EXPECT_EQ(scrollValue(view), before);
    m_player->advanceTo(m_segments.at(41).start);
    EXPECT_LE(offCentre(view, 41), 1);
}

TEST_F(TranscriptTracking, OpeningTheTabHighlightsAndThenCentresThePlayingSegment)
{
    RecordingItem item = makeRecording(QStringLiteral("Long sync"), 5);
    QList<TranscriptSegment> segments;
    for (int i = 0; i < 60; ++i)
        segments.append({QUuid::createUuid(), 0.5 + i, 1.3 + i, QStringLiteral("Sentence %1.").arg(i)});
    item.transcriptSegments = segments;
    item.transcript = QStringLiteral("Sentences.");
    seedLibrary({item});
    makeDetailArea();
    m_player->advanceTo(segments.at(50).start + 0.2); // while the Audio tab shows

    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    PlaybackTranscriptView& view = *m_area->transcriptView()->playbackView();
    EXPECT_EQ(activeRow(view), 50) << "highlighted as the list comes into view";
    EXPECT_EQ(scrollValue(view), 0) << "the scroll comes a moment later";
    ASSERT_TRUE(waitFor([&] { return offCentre(view, 50) <= 1; }, 1000));

    // Back to the Audio tab and again to the transcript, with the position moved on.
    m_vm->library().setActiveDetailTab(DetailViewTab::waveform);
    settle();
    // 10.5 s is the start of row 10.
    m_player->advanceTo(segments.at(10).start);
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    PlaybackTranscriptView& again = *m_area->transcriptView()->playbackView();
    EXPECT_EQ(activeRow(again), 10);
    ASSERT_TRUE(waitFor([&] { return offCentre(again, 10) <= 1; }, 1000));
}

TEST_F(TranscriptTracking, AClickPlaysFromJustBeforeTheSegment)
{
    RecordingItem item = makeRecording(QStringLiteral("Clicks"), 5);
    // A click seeks to 0.15 s before the segment's start. Row 1 at 10.0 gives 9.85. Row 0 at 0.1
    // would give a negative time, which is clamped to 0. Row 3 at 75.0 would give 74.85, which is
    // clamped to the file's 60 s end.
    item.transcriptSegments = QList<TranscriptSegment>{
        {QUuid::createUuid(), 0.1, 2.0, QStringLiteral("Starts at once.")},
        {QUuid::createUuid(), 10.0, 12.0, QStringLiteral("Well into the file.")},
        {QUuid::createUuid(), 20.0, 22.0, QStringLiteral("Later still.")},
        {QUuid::createUuid(), 75.0, 77.0, QStringLiteral("Past the end of the 60-second file.")},
    };
    item.transcript = QStringLiteral("Four segments.");
    PlaybackTranscriptView& view = transcriptOf(item);
    const struct Case {
        const char* name;
        int row;
        double position;
    } cases[] = {
        {"a moment before the segment", 1, 9.85},
        {"the file's start for a segment less than the lead-in into it", 0, 0.0},
        {"at most the file's end", 3, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pausing first makes each click start from a paused player.
        m_player->pause();
        QTest::mouseClick(view.segmentList()->viewport(), Qt::LeftButton, Qt::NoModifier, middleOf(view, c.row));
        EXPECT_TRUE(m_player->isPlaying()) << "a click while paused plays";
        EXPECT_DOUBLE_EQ(m_player->currentTime(), c.position);
        EXPECT_EQ(activeRow(view), c.row) << "the clicked row is highlighted at once";
    }

    // Playback moving on moves the highlight away from the clicked row again.
    m_player->advanceTo(19.9);
    // 19.9 s lies after row 1 ends at 12.0 and before row 2 starts at 20.0. The gap belongs to row
    // 1, so it is highlighted even though row 3 was the last clicked.
    EXPECT_EQ(activeRow(view), 1);
}

TEST_F(TranscriptTracking, TheRowUnderThePointerIsHoveredNotTheSpaceBetweenRows)
{
    PlaybackTranscriptView& view = longTranscript(5);
    QWidget* viewport = view.segmentList()->viewport();
    EXPECT_EQ(hoveredRow(view), -1);
    QTest::mouseMove(viewport, middleOf(view, 2));
    EXPECT_EQ(hoveredRow(view), 2);

    // Between rows 2 and 3 lies their spacing, which is no row's.
    const QRect third = view.segmentList()->visualRect(view.segmentList()->segmentModel()->index(2));
    // Two pixels above the bottom of row 2's visual rect falls in the spacing, outside the drawn
    // row.
    QTest::mouseMove(viewport, QPoint(third.center().x(), third.bottom() - 2));
    EXPECT_EQ(hoveredRow(view), -1);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(third.center().x(), third.bottom() - 2));
    // Nothing in this test plays, so a player that is still stopped shows the click sought
    // nowhere.
    EXPECT_FALSE(m_player->isPlaying()) << "a click between rows seeks nowhere";

    QTest::mouseMove(viewport, middleOf(view, 4));
    EXPECT_EQ(hoveredRow(view), 4);
    QEvent leave(QEvent::Leave);
    // A Leave event sent to the list clears the hover.
    QApplication::sendEvent(view.segmentList(), &leave);
    EXPECT_EQ(hoveredRow(view), -1);
}

TEST_F(TranscriptTracking, AnotherRecordingStartsWithNoHighlightOrHover)
{
    const RecordingItem first = recordingWithSegments({QStringLiteral("One."), QStringLiteral("Two.")});
    RecordingItem second = makeRecording(QStringLiteral("Other"), 9);
    // Only the segments are borrowed; the title and id stay those of Other.
    second.transcriptSegments = recordingWithSegments({QStringLiteral("Three."), QStringLiteral("Four.")}).transcriptSegments;
    seedLibrary({first, second});
    makeDetailArea();
    ASSERT_EQ(m_vm->library().recordings().size(), 2);
    m_vm->library().setActiveDetailTab(DetailViewTab::transcript);
    settle();
    PlaybackTranscriptView* view = m_area->transcriptView()->playbackView();
    QTest::mouseMove(view->segmentList()->viewport(), middleOf(*view, 1));
    m_player->advanceTo(5.0);
    // Before switching, both the hover and the playback highlight are on row 1 of the first
    // recording.
    ASSERT_EQ(hoveredRow(*view), 1);
    ASSERT_EQ(activeRow(*view), 1);

    m_vm->library().selectRecording(m_vm->library().recordings().at(1));
    settle();
    // The view is fetched again after the switch and checked to be showing the second recording.
    view = m_area->transcriptView()->playbackView();
    ASSERT_EQ(view->recordingId(), second.id);
    EXPECT_EQ(hoveredRow(*view), -1);
    // A selection starts at 0, which is in the first segment.
    EXPECT_EQ(activeRow(*view), 0);
}
