/*
 * Works out the Recap tab's body, header buttons, subtitle and type-change choices from a stored
 * recording and its Situation flags, keeping no state of its own.
 */
#include "views/logic/RecapRules.h"

#include "views/logic/WordCount.h"

namespace RecapRules {

namespace {

// An optional that holds an empty string counts as having no text.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

} // namespace

Body body(const RecordingItem& item, const Situation& situation)
{
    // The model check comes before the busy states. Without the file, a recording with no recap,
    // or one for which a new recap was asked, shows the download card even while it is being
    // transcribed or recapped.
    if (!situation.modelFilePresent && (situation.generationAskedWithoutModel || !hasText(item.summary)))
        return Body::modelDownload;
    if (situation.isBeingTranscribed)
        return Body::transcribing;
    if (situation.isBeingRecapped)
        return Body::generating;
    if (hasText(item.summary))
        return Body::recap;
    if (hasText(item.transcript))
        return Body::readyToGenerate;
    return Body::transcriptRequired;
}

QString subtitle(const RecordingItem& item)
{
    const QString type = RecordingTypes::displayName(item.effectiveRecordingType());
    QString text = QStringLiteral("Executive Recap • ");
    // Only presence is tested, so an empty summary still adds a word-count part.
    if (item.summary) {
        text += QString::number(WordCount::count(*item.summary)) + QStringLiteral(" words • ");
    }
    return text + type;
}

Header header(const RecordingItem& item, const Situation& situation)
{
    Header result;
    if (hasText(item.summary))
        result.buttons = Buttons::copyAndRegenerate;
    else if (item.transcript && situation.modelFilePresent)
        result.buttons = Buttons::generate; // an empty transcript counts here
    // The enabled flag is worked out even when buttons is none, so it never depends on which
    // buttons show.
    result.generateEnabled = !situation.isBeingRecapped && !situation.isBeingTranscribed;
    return result;
}

bool changesType(const RecordingItem& item, RecordingType chosen)
{
    return item.effectiveRecordingType() != chosen;
}

bool regeneratesAfterTypeChange(const RecordingItem& refreshed)
{
    return hasText(refreshed.summary);
}

} // namespace RecapRules
