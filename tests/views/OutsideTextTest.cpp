// Tooltips of outside text: long runs get break opportunities and long text
// is cut, both only between whole characters.

#include "views/common/OutsideText.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const QChar breakOpportunity(0x200b);

// The tooltip's text as the tooltip shows it, break opportunities included.
QString shownText(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

std::set<qsizetype> characterBoundaries(const QString& text)
{
    std::set<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        boundaries.insert(at);
    return boundaries;
}

// How many characters end in (from, to].
qsizetype charactersBetween(const std::set<qsizetype>& boundaries, qsizetype from, qsizetype to)
{
    return std::distance(boundaries.upper_bound(from), boundaries.upper_bound(to));
}

// Characters of more than one UTF-16 unit, or of more than one code point.
struct Kind {
    const char* name;
    QString character;
} kinds[] = {
    {"an emoji outside the BMP (a surrogate pair)", QStringLiteral("😀")},
    {"an emoji with a skin tone", QStringLiteral("👍🏽")},
    {"a ZWJ family", QStringLiteral("👩‍👩‍👧‍👦")},
    {"a ZWJ profession with a skin tone", QStringLiteral("🧑🏾‍💻")},
    {"a flag (two regional indicators)", QStringLiteral("🇮🇹")},
    {"a subdivision flag (tag sequence)", QStringLiteral("🏴󠁧󠁢󠁳󠁣󠁴󠁿")},
    {"a keycap", QStringLiteral("1️⃣")},
    {"a letter with two combining marks", QStringLiteral("e\u0301\u0323")},
};

TEST(OutsideTextToolTip, BreaksLongRunsOnlyBetweenWholeCharacters)
{
    for (const Kind& kind : kinds) {
        // The character at every place across the first break, then a
        // second run of the same characters across the later ones.
        for (qsizetype before = 30; before <= 45; ++before) {
            const QString start = QString(before, QLatin1Char('a')) + kind.character + QStringLiteral("bbbbbbbbbb");
            const qsizetype repeats = std::min<qsizetype>(60, (OutsideText::kMaxToolTipCharacters - start.size())
                                                                  / kind.character.size());
            const QString text = start + kind.character.repeated(repeats); // not cut
            SCOPED_TRACE(std::string(kind.name) + " after " + std::to_string(before));
            const QString tip = OutsideText::toolTip(text);
            ASSERT_TRUE(tip.startsWith(QStringLiteral("<p")));
            const QString shown = shownText(tip);

            // Plain text: the same characters, break opportunities aside.
            QString withoutBreaks = shown;
            withoutBreaks.remove(breakOpportunity);
            EXPECT_EQ(withoutBreaks, text);

            // Each break stands between two whole characters, and runs stay
            // at most 40 characters long.
            const std::set<qsizetype> boundaries = characterBoundaries(text);
            qsizetype inText = 0;
            qsizetype runStart = 0;
            for (const QChar c : shown) {
                if (c != breakOpportunity) {
                    ++inText;
                    continue;
                }
                EXPECT_TRUE(boundaries.count(inText)) << "a break at " << inText;
                EXPECT_LE(charactersBetween(boundaries, runStart, inText), 40);
                runStart = inText;
            }
            EXPECT_GE(shown.count(breakOpportunity), 1);
            EXPECT_LE(charactersBetween(boundaries, runStart, text.size()), 40);
        }
    }
}

TEST(OutsideTextToolTip, CutsLongTextBetweenWholeCharacters)
{
    for (const Kind& kind : kinds) {
        for (qsizetype shortBy = 0; shortBy <= kind.character.size(); ++shortBy) {
            // The character straddles the cut at every unit it has.
            const qsizetype before = OutsideText::kMaxToolTipCharacters - kind.character.size() + shortBy;
            const QString head = QString(before, QLatin1Char('a'));
            const QString text = head + kind.character + QString(50, QLatin1Char('b'));
            SCOPED_TRACE(std::string(kind.name) + " short by " + std::to_string(shortBy));
            QString shown = shownText(OutsideText::toolTip(text));
            shown.remove(breakOpportunity);
            ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
            shown.chop(1);
            EXPECT_TRUE(shown == head || shown == head + kind.character) << shown.size();
            EXPECT_LE(shown.size(), OutsideText::kMaxToolTipCharacters);
        }
    }
}

TEST(OutsideTextToolTip, AFirstCharacterLongerThanTheTipKeepsItsStart)
{
    const qsizetype most = OutsideText::kMaxToolTipCharacters;
    const QString marks = QString(800, QChar(0x0301));
    const QString wideMarks = QStringLiteral("\U0001D167").repeated(400); // each a surrogate pair
    const struct {
        const char* name;
        QString text;
        QString shown; // before the ellipsis
    } cases[] = {
        {"a letter under 800 marks", QLatin1Char('e') + marks, (QLatin1Char('e') + marks).left(most)},
        {"a letter under 800 marks, then words", QLatin1Char('e') + marks + QStringLiteral(" and more"),
         (QLatin1Char('e') + marks).left(most)},
        // The cut would fall inside the pair at 599 and 600.
        {"a letter under 400 marks beyond the BMP", QLatin1Char('a') + wideMarks,
         (QLatin1Char('a') + wideMarks).left(most - 1)},
        // A short first character is kept whole and the long one left out.
        {"a letter, then one under 800 marks", QStringLiteral("ae") + marks, QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown = shownText(OutsideText::toolTip(c.text));
        shown.remove(breakOpportunity);
        EXPECT_EQ(shown, c.shown + QChar(0x2026));
        EXPECT_LE(shown.size() - 1, most);
    }
}

TEST(OutsideTextToolTip, ShortTextIsShownWholeAndMarkupStaysText)
{
    EXPECT_TRUE(OutsideText::toolTip(QString()).isEmpty());
    const QString title = QStringLiteral("<b>Stand-up</b> 🧑🏾‍💻 & <img src=x> 🇮🇹");
    EXPECT_EQ(shownText(OutsideText::toolTip(title)), title);
}

} // namespace
