#include "views/common/OutsideText.h"

#include "common/Text.h"

#include <QLabel>
#include <QMessageBox>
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
        qsizetype cut = kMaxToolTipCharacters;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    // A run without spaces (a path, a version from a feed) could make the
    // tip wider than the screen: it may break after every 40 characters.
    QString breakable;
    qsizetype run = 0;
    for (const QChar c : visible(shown)) {
        breakable += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == 40) {
            breakable += QChar(0x200b);
            run = 0;
        }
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
