#include "views/common/OutsideText.h"

#include "common/Text.h"

#include <QLabel>
#include <QMessageBox>
#include <QWidget>

namespace OutsideText {

QString visible(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!Text::isFormatControl(c) || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            out += c;
        else if (code <= 0xff)
            out += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return out;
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
