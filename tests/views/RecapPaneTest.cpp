// The Recap tab of a stored recording: the card or the recap, the header,
// and the type menu.

#include "PaneFixture.h"

#include "support/TestFiles.h"
#include "support/TinyGguf.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/detail/DetailPanel.h"
#include "views/detail/ModelDownloadCard.h"
#include "views/detail/PlaybackRecapView.h"
#include "views/detail/ReadyToGenerateCard.h"
#include "views/detail/RecapContentView.h"
#include "views/detail/RecapMarkdownScrollView.h"
#include "views/detail/RecordingTypeMenu.h"
#include "views/detail/TranscriptRequiredCard.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

using RecapRules::Body;

namespace {

// Its whitespace-separated tokens, markdown signs included, number 17, which is the count the
// subtitle shows.
const QString recap
    = QStringLiteral("# 📌 Executive Summary\nWe agreed to **ship**.\n# ✅ Next Steps\n- [ ] Call Anna");

class RecapPane : public PaneFixture {
protected:
    PlaybackRecapView& recapOf(const RecordingItem& item, bool modelPresent = true)
    {
        // The model file is set before the view is built, and the call waits until the engine has
        // checked it, so the pane starts from a settled answer.
        setPaneRecapModelPresent(modelPresent);
        seedLibrary({item});
        makeDetailArea();
        m_vm->library().setActiveDetailTab(DetailViewTab::recap);
        settle();
        return *m_area->recapView()->playbackView();
    }

    RecordingItem withTexts(std::optional<QString> transcript, std::optional<QString> summary,
                            std::optional<RecordingType> type = std::nullopt)
    {
        RecordingItem item = makeRecording(QStringLiteral("Board meeting"), 3);
        item.transcript = std::move(transcript);
        item.summary = std::move(summary);
        item.recordingType = type;
        return item;
    }

    // Read back from the library, so it reflects what the pane stored.
    RecordingItem current() const { return m_vm->library().recordings().first(); }
};

} // namespace

TEST_F(RecapPane, WithoutTheModelARecapStaysAndAskingForANewOneBringsTheDownloadCard)
{
    // The two ways of asking for a new recap; only the type change stores a new type.
    struct Case {
        const char* name;
        std::function<void(PlaybackRecapView&)> askForANewRecap;
        std::optional<RecordingType> typeAfter;
    } cases[] = {
        {"Regenerate", [](PlaybackRecapView& v) { QTest::mouseClick(v.regenerateButton(), Qt::LeftButton); },
         std::nullopt},
        {"a type change", [](PlaybackRecapView& v) { v.typeMenu()->choose(RecordingType::lecture); },
         RecordingType::lecture},
    };
    for (const auto& c : cases) {
        PlaybackRecapView& view = recapOf(withTexts(QStringLiteral("words"), recap), false);
        EXPECT_EQ(view.body(), Body::recap) << c.name;
        EXPECT_TRUE(qobject_cast<RecapMarkdownScrollView*>(view.bodyWidget())) << c.name;
        // "17 words" counts the tokens of recap; the type reads Meeting when none is stored.
        EXPECT_EQ(view.panel()->subtitleLabel()->text(), "Executive Recap • 17 words • Meeting") << c.name;
        EXPECT_TRUE(view.copyButton()->isVisible()) << c.name;
        EXPECT_TRUE(view.regenerateButton()->isVisible()) << c.name;

        c.askForANewRecap(view);
        settle();
        // Asking without the model swaps the recap for the download card, and no generation is
        // started.
        EXPECT_EQ(view.body(), Body::modelDownload) << c.name;
        EXPECT_TRUE(qobject_cast<ModelDownloadCard*>(view.bodyWidget())) << c.name;
        EXPECT_EQ(m_recap->calls.count(), 0) << c.name;
        // The stored recap is kept until a new one exists.
        EXPECT_EQ(current().summary, recap) << c.name;
        EXPECT_EQ(current().recordingType, c.typeAfter) << c.name;

        // Once the model is there, the recap shows again and can be rewritten.
        setPaneRecapModelPresent(true);
        // With the model present, the type is changed to interview, which regenerates the existing
        // recap once.
        view.typeMenu()->choose(RecordingType::interview);
        settle();
        EXPECT_EQ(m_recap->calls.count(), 1) << c.name;
        // The area holds a reference to the view model, so it is destroyed before it.
        m_area.reset();
        m_vm.reset();
    }
}

TEST_F(RecapPane, TheModelFileIsReadOnAWorkerAndThePaneTakesTheAnswerWhenItComes)
{
    const RecordingItem item = withTexts(QStringLiteral("words"), std::nullopt);
    seedLibrary({item});
    makeViewModel();
    // The file is written before the engine exists, so its first read is still pending when the
    // pane is built.
    TinyGguf::write(RecapEngine::modelPath());
    // A fresh engine has read nothing yet: the pane is built at once and
    // shows the model state (not downloaded) until the worker answers.
    RecapEngine engine;
    // Built directly on this engine instead of the fixture's, so the pane is seen before the
    // engine has answered.
    PlaybackRecapView view(m_vm->library(), m_vm->processing(), item, engine);
    EXPECT_FALSE(engine.modelFileComplete());
    EXPECT_EQ(view.body(), Body::modelDownload);
    ASSERT_TRUE(waitFor([&] { return view.body() == Body::readyToGenerate; }));
    EXPECT_EQ(engine.modelFileComplete(), true);

    // The file taken away, or cut short, is followed too.
    QFile::remove(RecapEngine::modelPath());
    EXPECT_TRUE(waitFor([&] { return view.body() == Body::modelDownload; }));
    TinyGguf::write(RecapEngine::modelPath());
    EXPECT_TRUE(waitFor([&] { return view.body() == Body::readyToGenerate; }));
    // A file one byte short counts as absent, and the pane goes back to the download card.
    TestFiles::writeFile(RecapEngine::modelPath(), TinyGguf::bytes().chopped(1));
    EXPECT_TRUE(waitFor([&] { return view.body() == Body::modelDownload; }));
}

TEST_F(RecapPane, ThePointerOnTheTitleFindsItsTooltipWithTheWholeTitle)
{
    RecordingItem item = withTexts(QStringLiteral("words"), recap);
    // Flags and joined emoji sequences plus 200 'x' make a title far longer than the label, so it
    // is elided.
    item.title = QStringLiteral("Q3-roadmap-review🇮🇹🇫🇷-with-👩‍👩‍👧‍👦-and-🧑🏾‍💻-follow-up-") + QString(200, QLatin1Char('x'));
    PlaybackRecapView& view = recapOf(item);
    ElidedLabel* title = view.panel()->titleLabel();
    const QPoint onTitle = title->mapTo(view.panel(), title->rect().center());
    // No other widget covers the title's centre, so a hover there reaches it.
    EXPECT_EQ(view.panel()->childAt(onTitle), title) << "tooltip events reach the title";
    // The tooltip holds the whole title as plain outside text.
    EXPECT_EQ(title->toolTip(), OutsideText::toolTip(item.title));
}

TEST_F(RecapPane, RecapShowsItsSectionsWithCopyAndRegenerate)
{
    PlaybackRecapView& view = recapOf(withTexts(QStringLiteral("words"), recap, RecordingType::lecture));
    EXPECT_EQ(view.body(), Body::recap);
    auto* sections = qobject_cast<RecapMarkdownScrollView*>(view.bodyWidget());
    ASSERT_TRUE(sections);
    QStringList titles;
    for (QLabel* title : sections->findChildren<QLabel*>(QStringLiteral("recapSectionTitle")))
        titles.append(title->text());
    // Section titles come from the "#" headings, with the marker stripped.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("📌 Executive Summary"), QStringLiteral("✅ Next Steps")}));

    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    // Copy places the stored markdown on the clipboard, not the rendered text.
    EXPECT_EQ(m_clipboard->texts, QStringList{recap});

    QTest::mouseClick(view.regenerateButton(), Qt::LeftButton);
    ASSERT_EQ(m_recap->calls.count(), 1);
    // Regenerate uses the stored type.
    EXPECT_EQ(m_recap->types.first(), RecordingType::lecture);
    settle();
    EXPECT_EQ(view.body(), Body::generating);
    // During generation the regenerate button stays in view but is disabled.
    EXPECT_FALSE(view.regenerateButton()->isEnabled());
}

TEST_F(RecapPane, CardsForTheRecordingsState)
{
    struct Case {
        const char* name;
        std::optional<QString> transcript;
        std::optional<QString> summary;
        Body body;
        bool generateInHeader;
    } cases[] = {
        {"transcript, no recap", QStringLiteral("words here"), std::nullopt, Body::readyToGenerate, true},
        {"empty recap", QStringLiteral("words here"), QString(), Body::readyToGenerate, true},
        {"empty transcript", QString(), std::nullopt, Body::transcriptRequired, true},
        {"nothing", std::nullopt, std::nullopt, Body::transcriptRequired, false},
    };
    for (const auto& c : cases) {
        PlaybackRecapView& view = recapOf(withTexts(c.transcript, c.summary));
        EXPECT_EQ(view.body(), c.body) << c.name;
        EXPECT_EQ(view.generateButton()->isVisible(), c.generateInHeader) << c.name;
        EXPECT_FALSE(view.copyButton()->isVisible()) << c.name;
        m_area.reset();
        m_vm.reset();
    }
}

TEST_F(RecapPane, TypeChangeRegeneratesOnlyAnExistingRecap)
{
    PlaybackRecapView& without = recapOf(withTexts(QStringLiteral("words"), std::nullopt));
    // No stored type reads as meeting, so choosing meeting stores nothing.
    without.typeMenu()->choose(RecordingType::meeting);
    EXPECT_FALSE(current().recordingType) << "choosing the effective type changes nothing";
    without.typeMenu()->choose(RecordingType::interview);
    EXPECT_EQ(current().recordingType, RecordingType::interview);
    // Without a recap, a type change only stores the new type.
    EXPECT_EQ(m_recap->calls.count(), 0);
    settle();
    EXPECT_EQ(without.typeMenu()->current(), RecordingType::interview);
    // With no recap the subtitle has no word count.
    EXPECT_EQ(without.panel()->subtitleLabel()->text(), "Executive Recap • Interview");

    m_area.reset();
    m_vm.reset();
    PlaybackRecapView& with = recapOf(withTexts(QStringLiteral("words"), recap));
    with.typeMenu()->choose(RecordingType::quickNote);
    EXPECT_EQ(current().recordingType, RecordingType::quickNote);
    // With a recap, the same kind of change regenerates once, using the new type.
    ASSERT_EQ(m_recap->calls.count(), 1);
    EXPECT_EQ(m_recap->types.first(), RecordingType::quickNote);
}

TEST_F(RecapPane, ReadyCardPicksTheFormatAndGeneratesWithIt)
{
    PlaybackRecapView& view = recapOf(withTexts(QStringLiteral("words"), std::nullopt));
    auto* card = qobject_cast<ReadyToGenerateCard*>(view.bodyWidget());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->formatPicker()->current(), RecordingType::meeting);

    card->formatPicker()->choose(RecordingType::lecture);
    EXPECT_EQ(current().recordingType, RecordingType::lecture);
    EXPECT_EQ(m_recap->calls.count(), 0) << "picking a format does not generate";
    settle();
    // The body may be rebuilt after settling, so the card is looked up again.
    card = qobject_cast<ReadyToGenerateCard*>(view.bodyWidget());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->formatPicker()->current(), RecordingType::lecture);

    QTest::mouseClick(card->generateButton(), Qt::LeftButton);
    ASSERT_EQ(m_recap->calls.count(), 1);
    EXPECT_EQ(m_recap->types.first(), RecordingType::lecture);
}

TEST_F(RecapPane, TranscribeButtonWaitsForAnyRunningTranscription)
{
    // Neither text is present, so the body is the transcript-required card.
    const RecordingItem shown = withTexts(std::nullopt, std::nullopt);
    const RecordingItem other = makeRecording(QStringLiteral("Other"), 8);
    setPaneRecapModelPresent(true);
    seedLibrary({shown, other});
    makeDetailArea();
    m_vm->library().setActiveDetailTab(DetailViewTab::recap);
    settle();
    PlaybackRecapView& view = *m_area->recapView()->playbackView();
    auto* card = qobject_cast<TranscriptRequiredCard*>(view.bodyWidget());
    ASSERT_TRUE(card);

    // A transcription of the other recording is started, which alone disables this card's button.
    m_vm->processing().transcribeRecording(m_vm->library().recordings().at(1));
    settle();
    EXPECT_FALSE(card->transcribeButton()->isEnabled());
    // Resolving the fake transcription ends the run; the button is enabled again once no IDs
    // remain.
    m_transcriber->calls.resolveLast(TranscriptionService::Transcription{QStringLiteral("x"), {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->processing().transcribingRecordingIDs().isEmpty(); }));
    settle();
    EXPECT_TRUE(card->transcribeButton()->isEnabled());

    QTest::mouseClick(card->transcribeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.body(), Body::transcribing);
}
