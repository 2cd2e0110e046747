/*
 * Shows a notice card whose action block follows the recap engine's model state. While the model
 * downloads, the block holds a progress bar and a message. After an error it holds an error line
 * and a Retry button, and otherwise a Download button. The constructor sets the fixed symbol,
 * headline and text once, then calls refresh, which runs again on each modelStateChanged signal.
 * During a download, refresh only updates the kept bar and message; any other change deletes the
 * block and builds a new one, so m_button, m_bar and m_barMessage point into the current block or
 * are null.
 */
#include "views/detail/ModelDownloadCard.h"

#include "common/Text.h"
#include "views/common/OutsideText.h"
#include "views/logic/TranscriptRules.h"

#include "engines/recap/RecapEngine.h"
#include "views/detail/PaneButtons.h"
#include "views/detail/PaneLabels.h"
#include "views/style/Style.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ModelDownloadCard::ModelDownloadCard(RecapEngine& engine, QWidget* parent)
    : NoticeCard(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("modelDownloadCard"));
    setSymbol(QStringLiteral("cpu"), 44, Tint{ColorRole::accent, 1.0});
    setHeadline(QStringLiteral("AI Summary Model Required"), 17);
    setExplanation(QStringLiteral("Download the summary model (~768 MB) to enable 100% private, on-device AI "
                                  "executive summaries powered by this computer."),
                   13, 440);
    // Connected before the first refresh, so a state change after construction still reaches the
    // card; each signal re-runs refresh.
    connect(&m_engine, &RecapEngine::modelStateChanged, this, &ModelDownloadCard::refresh);
    refresh();
}

void ModelDownloadCard::refresh()
{
    const RecapModelState state = m_engine.modelState();
    // Only a download followed by another download report keeps the widgets, and it needs m_bar,
    // which is set only when the last build was the downloading block. The first downloading state
    // after any other kind falls through and builds the bar.
    if (state.kind() == RecapModelState::Kind::downloading && m_bar) {
        // Progress is a fraction mapped onto the bar's 0..1000 range and clamped first: 0.4567
        // gives 456, and 1.2 gives 1000.
        m_bar->setValue(int(std::clamp(state.progress(), 0.0, 1.0) * 1000));
        m_barMessage->setText(TranscriptRules::downloadingText(state.message(), state.progress()));
        return;
    }
    // Deleting the old block also deletes its button, bar and label, so the pointers are cleared
    // rather than left dangling. On the first call m_block is null and delete does nothing.
    delete m_block;
    m_block = nullptr;
    m_button = nullptr;
    m_bar = nullptr;
    m_barMessage = nullptr;

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("modelStateBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    switch (state.kind()) {
    case RecapModelState::Kind::downloading: {
        // Only the downloading block gets 8 pixels of top margin.
        column->setContentsMargins(0, 8, 0, 0);
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("recapDownloadProgress"));
        bar->setRange(0, 1000);
        bar->setValue(int(std::clamp(state.progress(), 0.0, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedWidth(300);
        bar->setAccessibleName(QStringLiteral("Summary Model Download"));
        column->addWidget(bar, 0, Qt::AlignHCenter);
        m_bar = bar;
        QLabel* message = PaneLabels::plain(TranscriptRules::downloadingText(state.message(), state.progress()),
                                            Style::monospacedFont(11, TextWeight::regular),
                                            Style::color(ColorRole::secondary));
        message->setObjectName(QStringLiteral("recapDownloadMessage"));
        column->addWidget(message, 0, Qt::AlignHCenter);
        m_barMessage = message;
        break;
    }
    case RecapModelState::Kind::error: {
        // One line: a wrapped label in this centred column is given one line's height.
        QLabel* message = PaneLabels::plain(QStringLiteral("Error: ") + Text::firstLine(state.message(), 64),
                                            Style::font(12), Style::color(ColorRole::red));
        OutsideText::setToolTip(message, state.message());
        message->setObjectName(QStringLiteral("recapDownloadError"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message, 0, Qt::AlignHCenter);
        m_button = PaneButtons::bordered(QStringLiteral("Retry Download"), QString());
        m_button->setFont(Style::font(13));
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        break;
    }
    case RecapModelState::Kind::notDownloaded:
    case RecapModelState::Kind::ready:
        // Ready while the file is missing (removed after start-up) offers the
        // download again.
        m_button = PaneButtons::cardAction(QStringLiteral("Download Summary Model (~768 MB)"),
                                           QStringLiteral("arrow.down.circle.fill"));
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        break;
    }
    // Only the error block and the Download block set a button. Its clicked connection goes away
    // with the button when the block is next deleted.
    if (m_button) {
        m_button->setObjectName(QStringLiteral("downloadRecapModelButton"));
        connect(m_button, &QPushButton::clicked, this, [this] { m_engine.downloadModel(); });
    }
    // Kept so the next rebuild can delete this block.
    m_block = block;
    addAction(block);
}
