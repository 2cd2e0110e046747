/*
 * Shows the recap pane for one recording: a header with the type menu and Copy, Regenerate or
 * Generate Recap, and a body chosen by RecapRules from the recording and a Situation gathered
 * here. Every connected signal from the library, the processing runs and the engine leads to
 * refresh, which re-reads the active recording, sets the header and hands off to refreshBody.
 * refreshBody swaps the widget in the panel's stack only when the chosen body, or the recording it
 * was made from, changes. Generate, Regenerate and a type change that regenerates all go through
 * requestRecap, which without the model file marks the request instead so the rules can show the
 * download card.
 */
#include "views/detail/PlaybackRecapView.h"

#include "engines/recap/RecapEngine.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "views/detail/DetailPanel.h"
#include "views/detail/GeneratingRecapStateView.h"
#include "views/detail/ModelDownloadCard.h"
#include "views/detail/PaneButtons.h"
#include "views/detail/ReadyToGenerateCard.h"
#include "views/detail/RecapMarkdownScrollView.h"
#include "views/detail/RecordingTypeMenu.h"
#include "views/detail/TranscribingForRecapCard.h"
#include "views/detail/TranscriptRequiredCard.h"
#include "views/logic/CurrentRecording.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using RecapRules::Body;

PlaybackRecapView::PlaybackRecapView(LibraryViewModel& library, ProcessingRuns& processing, const RecordingItem& item,
                                     RecapEngine& engine, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_processing(processing)
    , m_item(item)
    , m_engine(engine)
    , m_panel(new DetailPanel)
    , m_typeMenu(new RecordingTypeMenu(QString(), 12, 8, 4, [this](RecordingType type) { typeChosen(type); }))
    , m_copy(PaneButtons::bordered(QStringLiteral("Copy"), QStringLiteral("doc.on.doc")))
    , m_regenerate(PaneButtons::prominent(QStringLiteral("Regenerate"), QStringLiteral("arrow.clockwise")))
    , m_generate(PaneButtons::prominent(QStringLiteral("Generate Recap"), QStringLiteral("text.badge.checkmark")))
{
    setObjectName(QStringLiteral("playbackRecapView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    m_typeMenu->setObjectName(QStringLiteral("recapTypeMenu"));
    m_copy->setObjectName(QStringLiteral("copyRecapButton"));
    m_regenerate->setObjectName(QStringLiteral("regenerateRecapButton"));
    m_generate->setObjectName(QStringLiteral("headerGenerateRecapButton"));
    m_panel->addHeaderWidget(m_typeMenu);
    m_panel->addHeaderWidget(m_copy);
    m_panel->addHeaderWidget(m_regenerate);
    m_panel->addHeaderWidget(m_generate);

    // The recap's Markdown, as stored.
    connect(m_copy, &QPushButton::clicked, this,
            [this] { m_processing.copyRecap(activeItem().summary.value_or(QString())); });
    // Shared by Regenerate and Generate Recap: both read the active recording at click time and
    // recap it with its effective type.
    auto generate = [this] {
        const RecordingItem active = activeItem();
        requestRecap(active, active.effectiveRecordingType());
    };
    connect(m_regenerate, &QPushButton::clicked, this, generate);
    connect(m_generate, &QPushButton::clicked, this, generate);

    connect(&m_library, &LibraryViewModel::recordingsChanged, this, &PlaybackRecapView::refresh);
    connect(&m_library, &LibraryViewModel::selectedRecordingChanged, this, &PlaybackRecapView::refresh);
    connect(&m_processing, &ProcessingRuns::transcribingRecordingIDsChanged, this, &PlaybackRecapView::refresh);
    connect(&m_processing, &ProcessingRuns::recappingRecordingIDsChanged, this, &PlaybackRecapView::refresh);
    // The model file appears when a download ends or a copy settles; the
    // engine reads it on a worker and says when its answer changes.
    connect(&m_engine, &RecapEngine::modelStateChanged, this, &PlaybackRecapView::refresh);
    connect(&m_engine, &RecapEngine::modelFileCompleteChanged, this, &PlaybackRecapView::refresh);
    // The first refresh sets the header and builds the first body; until then m_bodyWidget is
    // null.
    refresh();
}

RecordingItem PlaybackRecapView::activeItem() const
{
    // Resolved again on each call from the library's current list and selection together with the
    // recording this view was built for, so each caller gets a fresh copy.
    return CurrentRecording::resolve(m_library.recordings(), m_library.selectedRecording(), m_item);
}

RecapRules::Situation PlaybackRecapView::situation(const RecordingItem& item) const
{
    // Gathers what the rules need beyond the recording itself; the transcribing and recapping sets
    // are checked by the recording's id.
    RecapRules::Situation s;
    s.modelFilePresent = modelFilePresent();
    s.isBeingTranscribed = m_processing.transcribingRecordingIDs().contains(item.id);
    s.isBeingRecapped = m_processing.recappingRecordingIDs().contains(item.id);
    // Set only by requestRecap and never cleared in this view.
    s.generationAskedWithoutModel = m_generationAskedWithoutModel;
    return s;
}

bool PlaybackRecapView::modelFilePresent() const
{
    // The file counts, not the engine's state, which may be a download or
    // its error while a whole model lies there. Until the first check of the
    // file has answered, the state stands in for it.
    return m_engine.modelFileComplete().value_or(m_engine.modelState().isReady());
}

void PlaybackRecapView::typeChosen(RecordingType type)
{
    const RecordingItem item = activeItem();
    // Choosing the type already in effect does nothing.
    if (!RecapRules::changesType(item, type))
        return;
    m_library.updateRecordingType(item, type);
    // An existing recap is rewritten for the new type at once.
    const RecordingItem refreshed = activeItem();
    if (RecapRules::regeneratesAfterTypeChange(refreshed))
        requestRecap(refreshed, type);
}

void PlaybackRecapView::requestRecap(const RecordingItem& item, RecordingType type)
{
    // Without the model a new recap cannot be written: the download card
    // takes the recap's place, which stays stored until a new one exists.
    if (!modelFilePresent()) {
        // The flag lets the rules pick the download card. refresh is called here because this path
        // raises no model signal that would trigger it.
        m_generationAskedWithoutModel = true;
        refresh();
        return;
    }
    m_processing.generateRecap(item, type);
}

void PlaybackRecapView::refresh()
{
    const RecordingItem item = activeItem();
    const RecapRules::Situation now = situation(item);
    m_panel->setTitle(item.title);
    m_panel->setSubtitle(RecapRules::subtitle(item));
    m_typeMenu->setCurrent(item.effectiveRecordingType());

    // Copy and Regenerate show together, and Generate only in its own case; any other value of
    // header.buttons hides all three.
    const RecapRules::Header header = RecapRules::header(item, now);
    m_copy->setVisible(header.buttons == RecapRules::Buttons::copyAndRegenerate);
    m_regenerate->setVisible(header.buttons == RecapRules::Buttons::copyAndRegenerate);
    m_generate->setVisible(header.buttons == RecapRules::Buttons::generate);
    // The enabled state is set even on hidden buttons, so it is already right when they appear.
    m_regenerate->setEnabled(header.generateEnabled);
    m_generate->setEnabled(header.generateEnabled);

    refreshBody(item, now);
}

void PlaybackRecapView::refreshBody(const RecordingItem& item, const RecapRules::Situation& now)
{
    const Body body = RecapRules::body(item, now);
    // Cards keep a copy of the recording; a changed recording gets new ones.
    // The download card follows the engine by itself.
    const bool same = m_bodyWidget && body == m_body && (body == Body::modelDownload || m_bodyItem == item);
    if (same)
        return;
    // A recap replacing a recap keeps the scroll view and swaps only its Markdown. The cast holds
    // because m_body is set to recap only together with a RecapMarkdownScrollView.
    if (m_bodyWidget && body == Body::recap && m_body == Body::recap) {
        static_cast<RecapMarkdownScrollView*>(m_bodyWidget)->setMarkdown(*item.summary);
        m_bodyItem = item;
        return;
    }
    QWidget* next = nullptr;
    switch (body) {
    case Body::modelDownload:
        next = new ModelDownloadCard(m_engine);
        break;
    case Body::transcribing:
        next = new TranscribingForRecapCard;
        break;
    case Body::generating:
        next = new GeneratingRecapStateView;
        break;
    case Body::recap: {
        auto* recap = new RecapMarkdownScrollView;
        recap->setMarkdown(*item.summary);
        next = recap;
        break;
    }
    case Body::readyToGenerate:
        next = new ReadyToGenerateCard(m_library, m_processing, item);
        break;
    case Body::transcriptRequired:
        next = new TranscriptRequiredCard(m_processing, item);
        break;
    }
    QStackedWidget* stack = m_panel->content();
    // The old widget leaves the stack at once but is deleted later, so it is not destroyed while a
    // signal from it, such as a click on a card that led here, may still be running.
    if (m_bodyWidget) {
        stack->removeWidget(m_bodyWidget);
        m_bodyWidget->deleteLater();
    }
    m_bodyWidget = next;
    m_body = body;
    // Recorded for the next comparison in refreshBody.
    m_bodyItem = item;
    stack->addWidget(next);
    stack->setCurrentWidget(next);
}
