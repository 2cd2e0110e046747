/*
 * Checks the pure row rules a recording row is drawn and handled by. These cover the quoted
 * transcript snippet around a search match, the badge list and its texts, the context menu
 * entries, the fill, button and text-weight look, merge-mode checkboxes and the screen-reader
 * name. Each test builds a `State` or `RecordingItem` by hand and compares one function's output,
 * so no model or view is involved.
 */
#include "views/logic/RecordingRowRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace RecordingRowRules;

namespace {

// Wraps `transcriptSnippet` for UTF-8 literals so cases can be written as plain C strings.
std::optional<QString> snippet(const char* transcript, const char* query)
{
    RecordingItem item;
    item.transcript = QString::fromUtf8(transcript);
    return transcriptSnippet(item, QString::fromUtf8(query));
}

QString repeated(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// The single horizontal ellipsis character, U+2026, which marks a cut end of a snippet.
const QString ellipsis(QChar(0x2026));

} // namespace

TEST(RecordingRowRules, SnippetCutsTwentyCharactersBeforeAndThirtyFiveAfter)
{
    struct Case {
        int before;
        int after;
        bool leading;
        bool trailing;
    } cases[] = {
        {0, 0, false, false},
        {20, 35, false, false},
        {21, 35, true, false},
        {20, 36, false, true},
        {50, 50, true, true},
    };
    for (const auto& c : cases) {
        const QString transcript = repeated('a', c.before) + "match" + repeated('b', c.after);
        RecordingItem item;
        item.transcript = transcript;
        // The uppercase query still finds the lowercase "match", so matching ignores case.
        const auto result = transcriptSnippet(item, "MATCH");
        ASSERT_TRUE(result) << c.before << " " << c.after;
        const QString expected = (c.leading ? ellipsis : QString()) + repeated('a', std::min(c.before, 20)) + "match"
            + repeated('b', std::min(c.after, 35)) + (c.trailing ? ellipsis : QString());
        EXPECT_EQ(*result, expected) << c.before << " " << c.after;
    }
}

TEST(RecordingRowRules, SnippetQuotesOnlyTheFirstMatchOnOneLine)
{
    // The whole text fits the window, so both mentions appear, but the cut is placed around the
    // first one.
    EXPECT_EQ(snippet("Budget talk. Later the budget again.", "budget"), QString("Budget talk. Later the budget again."));
    // Line breaks inside the snippet become single spaces.
    EXPECT_EQ(snippet("We discussed the\nbudget\nfor next year", "budget"),
              QString("We discussed the budget for next year"));
    // Blanks at the cut ends go, a carriage return stays.
    EXPECT_EQ(snippet("  budget  ", " budget "), QString("budget"));
    EXPECT_EQ(snippet("budget\r", "budget"), QString("budget\r"));
}

TEST(RecordingRowRules, SnippetIsAbsentWithoutAQueryATranscriptOrAMatch)
{
    // Queries made only of blanks or a line break give no snippet.
    EXPECT_FALSE(snippet("the budget", "   "));
    EXPECT_FALSE(snippet("the budget", "\n"));
    EXPECT_FALSE(snippet("the budget", "roadmap"));
    RecordingItem untranscribed;
    untranscribed.title = "budget";
    // A title match without any transcript gives no snippet.
    EXPECT_FALSE(transcriptSnippet(untranscribed, "budget"));
}

TEST(RecordingRowRules, SnippetCountsUserPerceivedCharacters)
{
    // Each flag is four UTF-16 units, and "é" written as e and a combining
    // accent is two: twenty of either still count as twenty characters.
    QString flags;
    for (int i = 0; i < 20; ++i)
        flags += QString::fromUtf8("\U0001F1EE\U0001F1F9");
    RecordingItem item;
    item.transcript = flags + "match";
    // Twenty flags before the match fit exactly, so nothing is cut.
    EXPECT_EQ(transcriptSnippet(item, "match"), flags + "match");
    item.transcript = QString::fromUtf8("\U0001F1EE\U0001F1F9") + flags + "match";
    // One more flag in front is dropped whole and replaced by the ellipsis, never split into
    // UTF-16 units.
    EXPECT_EQ(transcriptSnippet(item, "match"), ellipsis + flags + "match");

    QString accents;
    for (int i = 0; i < 35; ++i)
        accents += QString::fromUtf8("e\u0301");
    item.transcript = "match" + accents + accents;
    // Seventy accented letters follow the match; the first 35 are kept and the rest become the
    // ellipsis.
    EXPECT_EQ(transcriptSnippet(item, "match"), "match" + accents + ellipsis);
}

TEST(RecordingRowRules, BadgesKeepTheirOrder)
{
    State state;
    EXPECT_TRUE(badges(state).isEmpty());
    state.hasEnhancedFile = true;
    state.isTranscribing = true;
    state.isEnhancing = true;
    // The order is fixed as enhanced-available, then transcribing, then enhancing, whatever set
    // the flags.
    EXPECT_EQ(badges(state), (QList<Badge>{Badge::enhancedAvailable, Badge::transcribing, Badge::enhancing}));
    state.hasEnhancedFile = false;
    EXPECT_EQ(badges(state), (QList<Badge>{Badge::transcribing, Badge::enhancing}));
}

TEST(RecordingRowRules, RunningBadgesShowTheirFigureAndTheMenuStopsThem)
{
    State state;
    state.isTranscribing = true;
    state.isEnhancing = true;
    EXPECT_EQ(badgeText(Badge::transcribing, state), QStringLiteral("Transcribing..."));
    EXPECT_EQ(badgeText(Badge::enhancing, state), QStringLiteral("Enhancing..."));
    // A percent is shown once it is set, 0 included; while unset the text ends at the dots.
    state.transcriptionPercent = 0;
    state.enhancementPercent = 73;
    EXPECT_EQ(badgeText(Badge::transcribing, state), QStringLiteral("Transcribing... 0%"));
    EXPECT_EQ(badgeText(Badge::enhancing, state), QStringLiteral("Enhancing... 73%"));

    QList<Action> cancels;
    for (const auto& entry : contextMenu(state)) {
        if (entry.action == Action::cancelTranscription || entry.action == Action::cancelEnhancement) {
            cancels.append(entry.action);
            EXPECT_TRUE(entry.enabled);
        }
    }
    // The cancel entries are present and enabled only while their job runs, and transcription
    // comes first.
    EXPECT_EQ(cancels, (QList<Action>{Action::cancelTranscription, Action::cancelEnhancement}));
    state.isTranscribing = false;
    state.isEnhancing = false;
    for (const auto& entry : contextMenu(state))
        EXPECT_FALSE(entry.action == Action::cancelTranscription || entry.action == Action::cancelEnhancement);
}

TEST(RecordingRowRules, LookFollowsSelectionHoverAndRenaming)
{
    struct Case {
        bool selected;
        bool hovered;
        bool editing;
        Tint fill;
        double renameOpacity;
        bool buttons;
    } cases[] = {
        {false, false, false, {ColorRole::none, 0}, 0.0, true},
        {false, true, false, {ColorRole::gray, 0.08}, 0.85, true},
        {true, false, false, {ColorRole::accent, 0.18}, 0.85, true},
        {true, true, false, {ColorRole::accent, 0.18}, 0.85, true},
        {true, false, true, {ColorRole::accent, 0.18}, 0.85, false},
    };
    for (const auto& c : cases) {
        State state;
        state.isSelected = c.selected;
        state.isHovered = c.hovered;
        state.isEditing = c.editing;
        EXPECT_EQ(fill(state), c.fill);
        EXPECT_EQ(renameButtonOpacity(state), c.renameOpacity);
        // Export is fully shown whenever rename shows at all, and hidden otherwise.
        EXPECT_EQ(exportButtonOpacity(state), c.renameOpacity > 0 ? 1.0 : 0.0);
        EXPECT_EQ(showsRowButtons(state), c.buttons);
        EXPECT_EQ(clickSelects(state), !c.editing);
        EXPECT_EQ(doubleClickRenames(state), !c.editing);
        EXPECT_EQ(titleWeight(state), c.selected ? TextWeight::semibold : TextWeight::medium);
    }
}

TEST(RecordingRowRules, ContextMenuOffersExactlyOneEnhancementEntry)
{
    struct Case {
        bool hasEnhancedFile;
        bool isEnhancing;
        bool isSelected;
        bool isPlayingEnhanced;
        Action action;
        const char* label;
        bool enabled;
    } cases[] = {
        {false, false, false, false, Action::enhance, "Enhance Voice", true},
        {false, true, false, false, Action::enhance, "Enhancing Voice...", false},
        {true, false, false, false, Action::toggleEnhanced, "Switch to Studio Enhanced", true},
        {true, false, true, false, Action::toggleEnhanced, "Switch to Studio Enhanced", true},
        // Another recording's row while the enhanced copy plays still offers the switch to it.
        {true, false, false, true, Action::toggleEnhanced, "Switch to Studio Enhanced", true},
        {true, false, true, true, Action::toggleEnhanced, "Switch to Original Audio", true},
        {true, true, true, true, Action::toggleEnhanced, "Switch to Original Audio", true},
    };
    for (const auto& c : cases) {
        State state;
        state.hasEnhancedFile = c.hasEnhancedFile;
        state.isEnhancing = c.isEnhancing;
        state.isSelected = c.isSelected;
        state.isPlayingEnhanced = c.isPlayingEnhanced;
        const auto menu = contextMenu(state);
        // The enhancement entry is found by its symbol, because its action and label both vary.
        const auto isEnhancement = [](const MenuEntry<Action>& entry) { return entry.symbol == "sparkles"; };
        ASSERT_EQ(std::count_if(menu.begin(), menu.end(), isEnhancement), 1);
        const auto& enhancement = *std::find_if(menu.begin(), menu.end(), isEnhancement);
        EXPECT_EQ(enhancement.action, c.action);
        EXPECT_EQ(enhancement.label, c.label);
        EXPECT_EQ(enhancement.enabled, c.enabled);
        EXPECT_EQ(menu.first().label, "Rename");
        EXPECT_EQ(menu.last().label, "Delete Recording");
        EXPECT_TRUE(menu.last().destructive);
        EXPECT_TRUE(menu.last().separatorBefore);
    }
}

TEST(RecordingRowRules, MergeModeLeavesOnlyTheFileManagerInTheMenu)
{
    State state;
    QStringList labels;
    for (const auto& entry : contextMenu(state)) {
        labels.append(entry.label);
        EXPECT_TRUE(entry.enabled) << entry.label.toStdString();
    }
    // In the default state all seven entries are enabled and appear in this order.
    EXPECT_EQ(labels, (QStringList{"Rename", "Trim Recording...", "Merge with other recordings...",
                                   "Enhance Voice", "Export MP3 to Downloads", "Show in File Manager",
                                   "Delete Recording"}));
    const auto trim = contextMenu(state)[1];
    EXPECT_EQ(trim.action, Action::trim);
    EXPECT_EQ(trim.symbol, "scissors");
    const auto merge = contextMenu(state)[2];
    EXPECT_EQ(merge.action, Action::startMerge);
    EXPECT_EQ(merge.symbol, "arrow.triangle.merge");

    state.isMergeModeActive = true;
    state.hasEnhancedFile = true;
    for (const auto& entry : contextMenu(state))
        EXPECT_EQ(entry.enabled, entry.action == Action::showInFileManager) << entry.label.toStdString();
}

TEST(RecordingRowRules, MergeModeShowsTheCheckBoxAndTheMergeFills)
{
    struct Case {
        const char* name;
        bool source;
        bool picked;
        bool selected;
        bool hovered;
        Tint fill;
        MergeCheckLook check;
    } cases[] = {
        {"source", true, false, false, false, {ColorRole::accent, 0.12},
         {"checkmark.circle.fill", {ColorRole::accent}, "Base recording (source)"}},
        // The source keeps its own fill also when it is the selected recording.
        {"selected source", true, false, true, true, {ColorRole::accent, 0.12},
         {"checkmark.circle.fill", {ColorRole::accent}, "Base recording (source)"}},
        {"picked", false, true, false, false, {ColorRole::accent, 0.18},
         {"checkmark.square.fill", {ColorRole::accent}, "Deselect recording"}},
        // The selection's fill is away in merge mode; the pointer's stays.
        {"selected", false, false, true, false, {ColorRole::none, 0}, {"square", {ColorRole::secondary}, "Select for merge"}},
        {"hovered", false, false, false, true, {ColorRole::gray, 0.08}, {"square", {ColorRole::secondary}, "Select for merge"}},
    };
    for (const auto& c : cases) {
        State state;
        state.isMergeModeActive = true;
        state.isMergeSource = c.source;
        state.isMergeSelected = c.picked;
        state.isSelected = c.selected;
        state.isHovered = c.hovered;
        EXPECT_EQ(fill(state), c.fill) << c.name;
        EXPECT_EQ(mergeCheckLook(state), c.check) << c.name;
        // Only the source shows a mark instead of a box.
        EXPECT_EQ(mergeCheck(state), c.source ? MergeCheck::sourceMark : MergeCheck::box) << c.name;
        EXPECT_FALSE(showsRowButtons(state)) << c.name;
        EXPECT_FALSE(doubleClickRenames(state)) << c.name;
        EXPECT_TRUE(clickSelects(state)) << c.name;
        EXPECT_EQ(titleWeight(state), c.selected ? TextWeight::semibold : TextWeight::medium) << c.name;
    }
    // A default `State` is outside merge mode, so no check is shown.
    EXPECT_EQ(mergeCheck(State{}), MergeCheck::none);
}

TEST(RecordingRowRules, ScreenReadersHearTitleDateLengthAndStatuses)
{
    RecordingItem item;
    item.title = QStringLiteral("Standup");
    item.duration = 65;
    const QString head = QStringLiteral("Standup, ") + item.formattedDate() + QStringLiteral(", ") + item.formattedDuration();
    // 65 seconds is spoken as "1:05".
    ASSERT_TRUE(head.endsWith(QStringLiteral("1:05")));

    struct Case {
        const char* name;
        State state;
        const char* statuses;
    };
    State transcribing;
    transcribing.isTranscribing = true;
    transcribing.transcriptionPercent = 42;
    State enhancedAndEnhancing;
    enhancedAndEnhancing.hasEnhancedFile = true;
    enhancedAndEnhancing.isEnhancing = true;
    enhancedAndEnhancing.enhancementPercent = 7;
    State source;
    source.isMergeModeActive = true;
    source.isMergeSource = true;
    State picked;
    picked.isMergeModeActive = true;
    picked.isMergeSelected = true;
    State notPicked;
    notPicked.isMergeModeActive = true;
    State selectedAndHovered;
    selectedAndHovered.isSelected = true;
    selectedAndHovered.isHovered = true;
    // Statuses are appended after the head with a comma each, in fixed order; selection and hover
    // add nothing.
    const Case cases[] = {
        {"plain", {}, ""},
        // The running figure is left out: the name would change with every percent.
        {"transcribing", transcribing, ", Transcribing"},
        {"enhanced and enhancing", enhancedAndEnhancing, ", Studio Enhanced Voice available, Enhancing"},
        {"merge source", source, ", Base recording (source)"},
        {"picked", picked, ", Selected for merge"},
        {"not picked", notPicked, ", Not selected for merge"},
        {"selected and hovered", selectedAndHovered, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accessibleName(item, c.state), head + QString::fromLatin1(c.statuses)) << c.name;
}
