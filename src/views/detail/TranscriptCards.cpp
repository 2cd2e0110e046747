/*
 * Factory functions that build the NoticeCard shown for each transcript pane state: transcription
 * running, speech model missing, model downloading, download failed, and no transcript yet. Each
 * returns a new card with no parent, which the caller places and then owns. Cards with a button
 * also hand that button back through the reference parameter, so the caller can connect it without
 * searching the card. The object names give every card and button a fixed name to find it by.
 */
#include "views/detail/TranscriptCards.h"

#include "common/Text.h"
#include "views/common/OutsideText.h"
#include "views/detail/NoticeCard.h"
#include "views/detail/PaneButtons.h"
#include "views/logic/TranscriptRules.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace TranscriptCards {

NoticeCard* transcribing(const QString& title, QPushButton*& cancel)
{
    // It has no parent until the caller adds it to a layout or stack.
    auto* card = new NoticeCard;
    card->setObjectName(QStringLiteral("transcribingCard"));
    card->setSpinner();
    card->setHeadline(TranscriptRules::transcribingText(title), 14, QFont::Medium);
    card->setExplanation(QStringLiteral("Processing audio offline via high-performance on-device engine."), 12, 0);
    card->setInset(0);
    // The out-parameter is set before the return; the button itself goes into the card through
    // addAction.
    cancel = PaneButtons::bordered(QStringLiteral("Cancel"), QStringLiteral("xmark"));
    cancel->setObjectName(QStringLiteral("cancelTranscriptionButton"));
    card->addAction(cancel, 4);
    return card;
}

NoticeCard* modelRequired(QPushButton*& download)
{
    auto* card = new NoticeCard;
    card->setObjectName(QStringLiteral("speechModelCard"));
    card->setSymbol(QStringLiteral("arrow.down.circle"), 44, Tint{ColorRole::accent, 1.0});
    card->setHeadline(QStringLiteral("Speech Recognition Model Required"), 16);
    card->setExplanation(QStringLiteral("To generate fast, private transcripts on this computer, download the speech "
                                        "recognition model (574 MB)."),
                         13, 380);
    // The size appears here and in the explanation above; both strings must change together.
    download = PaneButtons::cardAction(QStringLiteral("Download Model (574 MB)"), QStringLiteral("arrow.down"));
    download->setObjectName(QStringLiteral("downloadSpeechModelButton"));
    card->addAction(download);
    return card;
}

NoticeCard* downloading(const WhisperModelState& state)
{
    auto* card = new NoticeCard;
    card->setObjectName(QStringLiteral("speechDownloadCard"));
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("speechDownloadProgress"));
    bar->setAccessibleName(QStringLiteral("Speech Model Download"));
    // A range of 0–1000 gives steps of a tenth of a percent. Progress 0.4567 becomes 456, since
    // int truncates 456.7; values above 1 show a full bar and values below 0 an empty one.
    bar->setRange(0, 1000);
    bar->setValue(int(std::clamp(state.progress, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedWidth(240);
    card->setTop(bar);
    // The text receives the raw, unclamped progress; only the bar is clamped.
    card->setExplanation(TranscriptRules::downloadingText(state.message, state.progress), 13, 380);
    // The explanation's font is copied and only its weight changed, so its size stays as set
    // above.
    QFont medium = card->explanation()->font();
    medium.setWeight(QFont::Medium);
    card->explanation()->setFont(medium);
    return card;
}

NoticeCard* downloadFailed(const WhisperModelState& state, QPushButton*& retry)
{
    auto* card = new NoticeCard;
    card->setObjectName(QStringLiteral("speechDownloadFailedCard"));
    card->setSymbol(QStringLiteral("exclamationmark.triangle"), 44, Tint{ColorRole::red, 1.0});
    card->setHeadline(QStringLiteral("Speech Model Download Failed"), 16);
    // Only a short first line of the message is shown, so a long error cannot stretch the card;
    // the tool tip below holds the full message.
    card->setExplanation(Text::firstLine(state.message, 90), 13, 420);
    OutsideText::setToolTip(card->explanation(), state.message);
    retry = PaneButtons::cardAction(QStringLiteral("Retry Download"), QStringLiteral("arrow.clockwise"));
    retry->setObjectName(QStringLiteral("retrySpeechModelButton"));
    card->addAction(retry);
    return card;
}

NoticeCard* noTranscript(QPushButton*& transcribe)
{
    auto* card = new NoticeCard;
    card->setObjectName(QStringLiteral("noTranscriptCard"));
    card->setSymbol(QStringLiteral("doc.text.magnifyingglass"), 44, Tint{ColorRole::secondary, 0.5});
    card->setHeadline(QStringLiteral("No Transcript for this Recording"), 16);
    card->setExplanation(QStringLiteral("Generate a transcript with automatic language detection."), 13, 380);
    transcribe = PaneButtons::cardAction(QStringLiteral("Transcribe Audio"), QStringLiteral("captions.bubble"));
    transcribe->setObjectName(QStringLiteral("transcribeAudioButton"));
    card->addAction(transcribe);
    return card;
}

} // namespace TranscriptCards
