#include "views/common/OutsideText.h"

#include "common/Text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace OutsideText {

QString visible(const QString& text)
{
    return Text::escapeFormatControls(text, true);
}

QString toolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString shown = text;
    if (shown.size() > kMaxToolTipCharacters) {
        // Cut between characters: half an emoji or an accent without its
        // letter would show as a box.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
        characters.setPosition(kMaxToolTipCharacters);
        qsizetype cut = characters.isAtBoundary() ? kMaxToolTipCharacters : characters.toPreviousBoundary();
        // A first character longer than the whole tip (a letter under
        // hundreds of marks) keeps its start, cut between code points.
        if (cut <= 0) {
            cut = kMaxToolTipCharacters;
            if (shown.at(cut - 1).isHighSurrogate() && shown.at(cut).isLowSurrogate())
                --cut;
        }
        shown = shown.left(cut) + QChar(0x2026);
    }
    // A run without spaces (a path, a version from a feed) could make the
    // tip wider than the screen: it may break after every 40 characters,
    // always between two whole ones (never inside an emoji sequence, a flag
    // or a letter with its marks).
    const QString escaped = visible(shown);
    QString breakable;
    breakable.reserve(escaped.size() + escaped.size() / 40);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, escaped);
    qsizetype run = 0;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
        const QStringView character = QStringView(escaped).mid(start, end - start);
        breakable += character;
        run = character.front().isSpace() ? 0 : run + 1;
        if (run == 40 && end < escaped.size()) {
            breakable += QChar(0x200b);
            run = 0;
        }
        start = end;
    }
    // Escaped and then marked as rich text on purpose: Qt has no plain-text
    // switch for tooltips, and markup that only escapes can hold is never read.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + breakable.toHtmlEscaped() + QStringLiteral("</p>");
}

void setToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(toolTip(text));
}

void setText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(visible(text));
}

void setInformativeText(QMessageBox* box, const QString& text)
{
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(visible(text));
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace OutsideText
