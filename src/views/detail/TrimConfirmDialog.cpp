/*
 * A modal dialog that asks how to apply a trim from start to end seconds: save the cut as a new
 * recording, replace the original, or cancel. The message comes from TrimHandleRules and is kept
 * so that message() returns the same text. Either save button accepts the dialog and then emits
 * chosen, with true for a new recording and false for replacing. Cancel only rejects, and chosen
 * is not emitted.
 */
#include "views/detail/TrimConfirmDialog.h"

#include "views/detail/PaneLabels.h"
#include "views/logic/TrimHandleRules.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TrimConfirmDialog::TrimConfirmDialog(double start, double end, QWidget* parent)
    : QDialog(parent)
    , m_message(TrimHandleRules::confirmationMessage(start, end))
    , m_saveAsNew(new QPushButton(QStringLiteral("Save as New Recording")))
    , m_replace(new QPushButton(QStringLiteral("Replace Original Recording")))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("trimConfirmDialog"));
    setWindowTitle(QStringLiteral("Trim Recording"));
    setModal(true);
    m_saveAsNew->setObjectName(QStringLiteral("trimSaveAsNewButton"));
    m_replace->setObjectName(QStringLiteral("trimReplaceButton"));
    m_cancel->setObjectName(QStringLiteral("trimDialogCancelButton"));

    auto* column = new QVBoxLayout(this);
    // The dialog is as large as its wrapped message and its buttons need, and
    // no smaller: a window squeezed below that would lay the buttons on its
    // edge and cut the message.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    column->addWidget(PaneLabels::plain(QStringLiteral("Trim Recording"), Style::font(14, TextWeight::bold),
                                        Style::color(ColorRole::primary)));
    QLabel* text = PaneLabels::plain(m_message, Style::font(12), Style::color(ColorRole::secondary));
    text->setWordWrap(true);
    // The minimum width gives word wrap a width to break at; the fixed-size constraint then sizes
    // the dialog from it.
    text->setMinimumWidth(340);
    column->addWidget(text);
    column->addSpacing(6);

    // The destructive choice reads red.
    QPalette red = m_replace->palette();
    red.setColor(QPalette::ButtonText, Style::color(ColorRole::red));
    m_replace->setPalette(red);
    // Save as New is the default, so Enter takes the choice that keeps the original.
    m_saveAsNew->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The leading stretch pushes the three buttons to the right edge.
    buttons->addStretch(1);
    for (QPushButton* button : {m_saveAsNew, m_replace, m_cancel}) {
        button->setFont(Style::font(12));
        // With autoDefault off, focusing another button does not make it the default, so Enter
        // stays on Save as New.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(m_saveAsNew, &QPushButton::clicked, this, [this] {
        // accept runs first, so the dialog is already closed when chosen's handlers run.
        accept();
        Q_EMIT chosen(true);
    });
    connect(m_replace, &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT chosen(false);
    });
    // Cancel rejects without emitting chosen.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TrimConfirmDialog::message() const
{
    return m_message;
}
