/*
 * Shared builders for the settings pages: headed card groups, switches, help lines, dividers,
 * labelled pickers and labels in the app's fonts and colours. Each returns a widget under the
 * parent given or, for addGroup, the layout inside the card that rows go into.
 */
#include "views/settings/SettingsForm.h"

#include "views/common/Accessibility.h"
#include "views/detail/RoundedPanel.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SettingsForm {

namespace {

constexpr int cardPadding = 14;
constexpr int headerToCard = 10;
constexpr double cardCornerRadius = 8;
constexpr int helpLineIndent = 20;

} // namespace

QVBoxLayout* addGroup(QVBoxLayout* section, const QString& header, int rowSpacing)
{
    // The group is parented to the widget the section layout is set on.
    QWidget* owner = section->parentWidget();
    auto* group = new QWidget(owner);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headerToCard);
    auto* title = new QLabel(header, group);
    title->setFont(Style::font(14, TextWeight::semibold));
    column->addWidget(title);

    // The card is a rounded panel in the control background colour, with cardPadding on every side
    // of its rows.
    auto* card = new RoundedPanel({ColorRole::controlBackground}, cardCornerRadius, group);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    rows->setSpacing(rowSpacing);
    column->addWidget(card);
    section->addWidget(group);
    // Callers add rows to this layout, not to the group, so they land inside the card.
    return rows;
}

QCheckBox* makeSwitch(const QString& label, QWidget* parent)
{
    // "&" is a letter here, not the mark of a keyboard shortcut.
    auto* toggle = new QCheckBox(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    toggle->setFont(Style::font(13, TextWeight::medium));
    toggle->setCursor(Qt::PointingHandCursor);
    return toggle;
}

QLabel* makeHelpLine(const QString& text, QWidget* parent)
{
    QLabel* line = makeLabel(text, 11, true, parent);
    line->setWordWrap(true);
    // Indented helpLineIndent points from the left and wrapped to the card's width.
    line->setContentsMargins(helpLineIndent, 0, 0, 0);
    return line;
}

QFrame* makeDivider(QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A one-point plain line drawn in the WindowText palette colour, set below to gray with the
    // 0.3 argument.
    divider->setFixedHeight(1);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::WindowText, Style::color(ColorRole::gray, 0.3));
    divider->setPalette(palette);
    return divider;
}

QWidget* makePickerRow(const QString& label, QComboBox* picker, int pickerMaxWidth, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel* shown = makeLabel(label, 13, false, row);
    line->addWidget(shown);
    line->addStretch(1);
    // Moves the caller's picker into this row.
    picker->setParent(row);
    picker->setMaximumWidth(pickerMaxWidth);
    // The picker sizes to its longest item but no wider than pickerMaxWidth.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Named by its label, without the colon; the choice is its value.
    shown->setBuddy(picker);
    // Example: "Default Microphone:" gives the accessible name "Default Microphone".
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    Accessibility::markComboBox(picker, name);
    line->addWidget(picker);
    return row;
}

QLabel* makeLabel(const QString& text, int size, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so any string shows exactly as written, never as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Style::font(size));
    if (secondary) {
        QPalette palette = label->palette();
        // Secondary labels take the secondary colour through the palette.
        palette.setColor(QPalette::WindowText, Style::color(ColorRole::secondary));
        label->setPalette(palette);
    }
    return label;
}

} // namespace SettingsForm
