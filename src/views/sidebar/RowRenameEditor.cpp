/*
 * Holds a row's rename field and its Save and Cancel buttons, and gives them one set of signals:
 * commitRequested and cancelRequested come from either the field or the buttons, textEdited from
 * the field. The editor is built hidden, with the buttons only. open puts the field in front of
 * them and close removes it; each does nothing when the field is already in that state. Hiding the
 * editor itself also closes the field.
 */
#include "views/sidebar/RowRenameEditor.h"

#include "views/common/Accessibility.h"
#include "views/sidebar/RowEditorAccessible.h"

#include "views/common/PlainButton.h"
#include "views/style/Style.h"

#include <QHBoxLayout>

RowRenameEditor::RowRenameEditor(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    // Screen readers get the grouped interface, placed under the renamed row, for this widget.
    Accessibility::useInterface(this, [](QWidget* editor) { return new RowEditorAccessible(editor); });
    auto* save = new PlainButton(QStringLiteral("checkmark.circle.fill"), 15, {ColorRole::green},
                                 QStringLiteral("Save (Return)"), this);
    auto* cancel = new PlainButton(QStringLiteral("xmark.circle.fill"), 15, {ColorRole::secondary},
                                   QStringLiteral("Cancel (Esc)"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_layout->addWidget(save);
    m_layout->addWidget(cancel);
    connect(save, &QToolButton::clicked, this, &RowRenameEditor::commitRequested);
    connect(cancel, &QToolButton::clicked, this, &RowRenameEditor::cancelRequested);
    hide();
}

void RowRenameEditor::open(const QString& text)
{
    if (m_field)
        return;
    m_field = new InlineRenameField(text, this);
    // Index 0 with stretch 1: the field sits before Save and Cancel and takes the spare width.
    m_layout->insertWidget(0, m_field, 1);
    connect(m_field, &QLineEdit::textEdited, this, &RowRenameEditor::textEdited);
    connect(m_field, &InlineRenameField::committed, this, &RowRenameEditor::commitRequested);
    connect(m_field, &InlineRenameField::cancelled, this, &RowRenameEditor::cancelRequested);
}

void RowRenameEditor::close()
{
    if (!m_field)
        return;
    // Disconnected before deleteLater, so a commit or cancel the field emits while it waits for
    // deletion no longer reaches this editor's signals.
    m_field->disconnect(this);
    m_field->hide();
    m_field->deleteLater();
    // Cleared at once, so a later open builds a new field even before the old one is deleted.
    m_field = nullptr;
}

void RowRenameEditor::setText(const QString& text)
{
    if (m_field)
        m_field->setBoundText(text);
}

void RowRenameEditor::hideEvent(QHideEvent* event)
{
    // Sent before the focus moves away from a field that is being hidden.
    // Only the editor's own hiding: a window that hides keeps the field open.
    if (isHidden())
        close();
    QWidget::hideEvent(event);
}
