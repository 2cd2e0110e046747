/*
 * Builds a one-row tab list of three checkable buttons in an exclusive group, one per detail tab,
 * each with the tab's enum value as its group id. A user click emits tabChosen, while setTab only
 * checks a button. Each toggle is reported to assistive technology, and only the checked button
 * stays a Tab stop.
 */
#include "views/detail/DetailTabPicker.h"

#include "views/common/Accessibility.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

struct Option {
    DetailViewTab tab;
    const char* label;
    const char* symbol;
};

// The order here is the left-to-right order of the buttons.
constexpr Option options[] = {
    {DetailViewTab::waveform, "Audio", "waveform"},
    {DetailViewTab::transcript, "Transcript", "doc.text"},
    {DetailViewTab::recap, "Recap", "text.badge.checkmark"},
};

} // namespace

DetailTabPicker::DetailTabPicker(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("detailTabPicker"));
    setMinimumWidth(260);
    setMaximumWidth(360);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Accessibility::markTabList(this);
    for (const Option& option : options) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("tab_") + DetailViewTabs::id(option.tab));
        button->setText(QString::fromLatin1(option.label));
        button->setIcon(Icons::icon(QString::fromLatin1(option.symbol), Tint{ColorRole::primary, 1.0}));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFont(Style::font(12));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Accessibility::markTab(button);
        m_group->addButton(button, int(option.tab));
        row->addWidget(button);
    }
    m_group->setExclusive(true);
    // idClicked fires only on a user click and not on setChecked, so setTab never emits tabChosen
    // and cannot loop back through the view model.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT tabChosen(DetailViewTab(id)); });
    connect(m_group, &QButtonGroup::idToggled, this, &DetailTabPicker::followChecked);
}

void DetailTabPicker::followChecked(int id, bool checked)
{
    QAbstractButton* changed = m_group->button(id);
    // Sent for the button being unchecked as well as the one being checked, so a screen reader
    // hears both changes.
    if (QAccessible::isActive()) {
        QAccessible::State selected;
        selected.selected = true;
        QAccessibleStateChangeEvent event(changed, selected);
        QAccessible::updateAccessibility(&event);
    }
    if (!checked)
        return;
    // The picker is one Tab stop, and it is the chosen tab, however it was
    // chosen: the arrows then move from the tab a screen reader announced.
    bool hadFocus = false;
    // Only the Tab bit is added or removed, so each button keeps any other focus it accepts, such
    // as by click.
    for (QAbstractButton* button : m_group->buttons()) {
        hadFocus = hadFocus || button->hasFocus();
        button->setFocusPolicy(button == changed ? Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus)
                                                 : Qt::FocusPolicy(button->focusPolicy() & ~Qt::TabFocus));
    }
    // If focus sat on a tab that was just unchecked, it moves to the newly checked tab. If focus
    // was elsewhere, it stays there.
    if (hadFocus && !changed->hasFocus())
        changed->setFocus(Qt::OtherFocusReason);
}

void DetailTabPicker::setTab(DetailViewTab tab)
{
    if (QAbstractButton* chosen = m_group->button(int(tab)))
        chosen->setChecked(true);
}

DetailViewTab DetailTabPicker::tab() const
{
    return DetailViewTab(m_group->checkedId());
}

QToolButton* DetailTabPicker::button(DetailViewTab tab) const
{
    return static_cast<QToolButton*>(m_group->button(int(tab)));
}
