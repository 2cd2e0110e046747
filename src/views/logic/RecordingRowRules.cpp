/*
 * Pure functions that turn one saved row's State, and for two of them its RecordingItem, into its
 * look, its texts and its context menu, with no state kept between calls, so they may be called in
 * any order. mergeCheck is shared by mergeCheckLook and accessibleName, so the mark drawn and the
 * words read for merge mode come from the same case. badges feeds accessibleName in the order the
 * badges are listed. transcriptSnippet stands apart: it cuts the transcript around the first match
 * of the search at whole user-perceived characters.
 */
#include "views/logic/RecordingRowRules.h"

#include "common/Text.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace RecordingRowRules {

namespace {

// Counted in user-perceived characters, not UTF-16 units, so an emoji or accented letter counts
// once.
constexpr qsizetype charactersBefore = 20;
constexpr qsizetype charactersAfter = 35;

// Positions (in UTF-16 units) where user-perceived characters begin, plus the end.
QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The loop starts with 0, then takes each boundary the finder reports until it returns -1.
    for (qsizetype position = 0; position != -1; position = finder.toNextBoundary())
        boundaries.append(position);
    // Makes sure the text's end is the last entry, so boundaries.size() - 1 is the character
    // count; an empty text gives just [0].
    if (boundaries.isEmpty() || boundaries.last() != text.size())
        boundaries.append(text.size());
    return boundaries;
}

// Index of the character that holds `position`.
qsizetype characterAt(const QList<qsizetype>& boundaries, qsizetype position)
{
    const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), position);
    // upper_bound finds the first boundary past `position`; the one before it starts the character
    // holding it. With boundaries [0, 1, 3, 4], position 2 gives index 1, the character spanning
    // units 1 and 2.
    return std::max<qsizetype>(0, (after - boundaries.begin()) - 1);
}

// Index of the first boundary at or after `position`.
qsizetype characterEndingAt(const QList<qsizetype>& boundaries, qsizetype position)
{
    // A match ending inside a character rounds up to that character's end, so the cut never splits
    // it: with [0, 1, 3, 4], position 2 gives 2, the boundary at unit 3.
    return std::lower_bound(boundaries.begin(), boundaries.end(), position) - boundaries.begin();
}

} // namespace

std::optional<QString> transcriptSnippet(const RecordingItem& item, const QString& query)
{
    const QString needle = query.trimmed();
    if (needle.isEmpty() || !item.transcript)
        return std::nullopt;
    const QString& transcript = *item.transcript;
    // The match is found in UTF-16 units; the boundaries below turn it into character indices.
    const qsizetype match = transcript.indexOf(needle, 0, Qt::CaseInsensitive);
    if (match < 0)
        return std::nullopt;

    const QList<qsizetype> boundaries = graphemeBoundaries(transcript);
    const qsizetype characterCount = boundaries.size() - 1;
    // With a 200-character ASCII transcript, a 4-letter match at 50 gives first = 50 - 20 = 30;
    // below, last = min(200, 54 + 35) = 89, the excerpt is units 30 to 88, and both ellipses show.
    const qsizetype first = std::max<qsizetype>(0, characterAt(boundaries, match) - charactersBefore);
    const qsizetype last
        = std::min(characterCount, characterEndingAt(boundaries, match + needle.size()) + charactersAfter);

    // last is at most characterCount, the index of the end boundary, so both indexes stay within
    // the list.
    QString excerpt = transcript.mid(boundaries[first], boundaries[last] - boundaries[first]);
    // Newlines become spaces so the excerpt stays on a single line.
    excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
    excerpt = Text::trimSpacesAndTabs(excerpt);

    const QString ellipsis(QChar(0x2026));
    // The ellipses follow the indices of the cut, not the trimmed text: a cut at the start or end
    // of the transcript gets none.
    return (first > 0 ? ellipsis : QString()) + excerpt + (last < characterCount ? ellipsis : QString());
}

QList<Badge> badges(const State& state)
{
    // The order here is the order the badges are shown and read.
    QList<Badge> result;
    if (state.hasEnhancedFile)
        result.append(Badge::enhancedAvailable);
    if (state.isTranscribing)
        result.append(Badge::transcribing);
    if (state.isEnhancing)
        result.append(Badge::enhancing);
    return result;
}

Tint fill(const State& state)
{
    // The source is tested first so it never takes the picked fill; the selection's fill counts
    // only outside merge mode, where the pick takes its place; hover comes last, so a selected,
    // hovered row outside merge mode gets accent at 0.18.
    if (state.isMergeSource)
        return {ColorRole::accent, 0.12};
    if (state.isMergeSelected || (state.isSelected && !state.isMergeModeActive))
        return {ColorRole::accent, 0.18};
    if (state.isHovered)
        return {ColorRole::gray, 0.08};
    return {ColorRole::none, 0};
}

TextWeight titleWeight(const State& state)
{
    // Unlike the fill, the selected title keeps its weight in merge mode.
    return state.isSelected ? TextWeight::semibold : TextWeight::medium;
}

bool showsRowButtons(const State& state)
{
    return !state.isEditing && !state.isMergeModeActive;
}

double renameButtonOpacity(const State& state)
{
    // Both edge buttons are invisible on a plain row; the rename button stays slightly fainter
    // than the export button.
    return state.isHovered || state.isSelected ? 0.85 : 0.0;
}

double exportButtonOpacity(const State& state)
{
    return state.isHovered || state.isSelected ? 1.0 : 0.0;
}

bool clickSelects(const State& state)
{
    return !state.isEditing;
}

bool doubleClickRenames(const State& state)
{
    return !state.isEditing && !state.isMergeModeActive;
}

MergeCheck mergeCheck(const State& state)
{
    if (!state.isMergeModeActive)
        return MergeCheck::none;
    return state.isMergeSource ? MergeCheck::sourceMark : MergeCheck::box;
}

MergeCheckLook mergeCheckLook(const State& state)
{
    // mergeCheck already returns none outside merge mode, so only its two other cases give a look.
    switch (mergeCheck(state)) {
    case MergeCheck::none:
        break;
    case MergeCheck::sourceMark:
        return {QStringLiteral("checkmark.circle.fill"), {ColorRole::accent}, QStringLiteral("Base recording (source)")};
    case MergeCheck::box:
        if (state.isMergeSelected)
            return {QStringLiteral("checkmark.square.fill"), {ColorRole::accent}, QStringLiteral("Deselect recording")};
        return {QStringLiteral("square"), {ColorRole::secondary}, QStringLiteral("Select for merge")};
    }
    // Reached only for none: an empty look with no symbol or tooltip.
    return {};
}

QString accessibleName(const RecordingItem& item, const State& state)
{
    // Title, date and length always lead; merge words and badge statuses follow when present.
    QStringList parts{item.title, item.formattedDate(), item.formattedDuration()};
    switch (mergeCheck(state)) {
    case MergeCheck::none:
        break;
    case MergeCheck::sourceMark:
        parts << QStringLiteral("Base recording (source)");
        break;
    case MergeCheck::box:
        parts << (state.isMergeSelected ? QStringLiteral("Selected for merge") : QStringLiteral("Not selected for merge"));
        break;
    }
    for (const Badge badge : badges(state)) {
        switch (badge) {
        case Badge::enhancedAvailable:
            parts << QStringLiteral("Studio Enhanced Voice available");
            break;
        // Without the running figure: a name that changed with every percent
        // would be read out again and again.
        case Badge::transcribing:
            parts << QStringLiteral("Transcribing");
            break;
        case Badge::enhancing:
            parts << QStringLiteral("Enhancing");
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString badgeText(Badge badge, const State& state)
{
    const auto withFigure = [](const QString& words, const std::optional<int>& percent) {
        // A percent of 42 gives "Transcribing... 42%"; without a figure the words stand alone.
        return percent ? words + QStringLiteral(" %1%").arg(*percent) : words;
    };
    switch (badge) {
    case Badge::transcribing:
        return withFigure(QStringLiteral("Transcribing..."), state.transcriptionPercent);
    case Badge::enhancing:
        return withFigure(QStringLiteral("Enhancing..."), state.enhancementPercent);
    case Badge::enhancedAvailable:
        // The enhanced badge has no words, so it falls through to an empty string.
        break;
    }
    return {};
}

QList<MenuEntry<Action>> contextMenu(const State& state)
{
    // In merge mode only the file manager is at hand.
    const bool free = !state.isMergeModeActive;
    // Seven entries always, plus one for each running transcription or enhancement, in the order
    // shown.
    QList<MenuEntry<Action>> entries;
    entries.append({Action::rename, QStringLiteral("Rename"), QStringLiteral("pencil"), free});
    entries.append({Action::trim, QStringLiteral("Trim Recording..."), QStringLiteral("scissors"), free});
    entries.append({Action::startMerge, QStringLiteral("Merge with other recordings..."),
                    QStringLiteral("arrow.triangle.merge"), free});
    if (state.hasEnhancedFile) {
        // Only the selected row can be the one playing, so another row's entry always offers the
        // enhanced audio.
        const bool enhancedPlays = state.isSelected && state.isPlayingEnhanced;
        entries.append({Action::toggleEnhanced,
                        enhancedPlays ? QStringLiteral("Switch to Original Audio")
                                      : QStringLiteral("Switch to Studio Enhanced"),
                        QStringLiteral("sparkles"), free});
    } else {
        // While enhancing, the entry names the run and stays disabled so a second run is not
        // started from here.
        entries.append({Action::enhance,
                        state.isEnhancing ? QStringLiteral("Enhancing Voice...")
                                          : QStringLiteral("Enhance Voice"),
                        QStringLiteral("sparkles"), free && !state.isEnhancing});
    }
    // Long runs stop from where their progress shows.
    if (state.isTranscribing)
        entries.append({Action::cancelTranscription, QStringLiteral("Cancel Transcription"),
                        QStringLiteral("xmark.circle"), free});
    if (state.isEnhancing)
        entries.append(
            {Action::cancelEnhancement, QStringLiteral("Cancel Enhancement"), QStringLiteral("xmark.circle"), free});
    entries.append({Action::exportToDownloads, QStringLiteral("Export MP3 to Downloads"),
                     QStringLiteral("arrow.down.circle"), free});
    // No fourth value is given, so this entry takes MenuEntry's default rather than `free`.
    entries.append({Action::showInFileManager, QStringLiteral("Show in File Manager"), QStringLiteral("folder")});
    entries.append({Action::remove, QStringLiteral("Delete Recording"), QStringLiteral("trash"), free, true, true});
    return entries;
}

} // namespace RecordingRowRules
