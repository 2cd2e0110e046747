/*
 * Shows the updater's state on a badge and acts on it. Each state change rebuilds the look from
 * the rules with the compact flag and the running version. A click downloads an offered update or
 * asks to restart for a ready one, and notices appear as a tooltip below the badge. The restart
 * question is a single window-modal box kept in a guarded pointer.
 */
#include "views/badges/UpdateStatusBadge.h"

#include "models/AppVersion.h"
#include "services/updates/UpdateManager.h"
#include "views/badges/BadgeView.h"
#include "views/common/OutsideText.h"
#include "views/logic/StatusBadgeRules.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

UpdateStatusBadge::UpdateStatusBadge(UpdateManager& updater, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_compact(compact)
    , m_badge(new BadgeView(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_badge);
    connect(&m_updater, &UpdateManager::stateChanged, this, &UpdateStatusBadge::refresh);
    connect(m_badge, &BadgeView::clicked, this, &UpdateStatusBadge::onClicked);
    connect(&m_updater, &UpdateManager::notice, this, &UpdateStatusBadge::showNotice);
    // Run once now so the badge matches the updater before its first change.
    refresh();
}

void UpdateStatusBadge::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

void UpdateStatusBadge::refresh()
{
    const StatusBadgeRules::Look look =
        StatusBadgeRules::updateBadge(m_updater.state(), m_compact, AppVersion::currentVersion());
    m_badge->setLook(look);
    // The wrapper hides along with the badge so the bar's layout closes up around it.
    setVisible(look.form != StatusBadgeRules::Form::nothing);
}

void UpdateStatusBadge::showNotice(const QString& message)
{
    // Beside the badge, which shows the download the notice is about.
    QWidget* anchor = m_badge->isVisible() ? static_cast<QWidget*>(m_badge) : window();
    if (!anchor || !anchor->isVisible())
        return;
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), OutsideText::toolTip(message), anchor);
}

void UpdateStatusBadge::onClicked()
{
    const UpdateState state = m_updater.state();
    // The state is read at click time; any other kind makes a click do nothing.
    if (state.kind == UpdateState::Kind::Available)
        m_updater.downloadAndPrepareUpdate(state.info);
    else if (state.kind == UpdateState::Kind::ReadyToInstall)
        showRestartAlert();
}

void UpdateStatusBadge::showRestartAlert()
{
    // The QPointer clears when the box, deleted on close, goes away: a second click while the box
    // is open does nothing, and a click after it closes builds a new one.
    if (m_alert)
        return;
    const UpdateState state = m_updater.state();
    m_alert = new QMessageBox(window());
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert->setIcon(QMessageBox::Information);
    m_alert->setWindowTitle(QStringLiteral("Restart Nimbrel?"));
    m_alert->setText(QStringLiteral("Restart Nimbrel?"));
    // Release notes come from outside: shown as plain text, never as markup.
    const StatusBadgeRules::RestartAlertText text = StatusBadgeRules::restartAlertText(state.info);
    OutsideText::setInformativeText(m_alert, text.message);
    if (!text.details.isEmpty())
        m_alert->setDetailedText(text.details); // plain text in a scrolling field
    // "&&": a single ampersand would mark a shortcut letter instead.
    QPushButton* apply = m_alert->addButton(QStringLiteral("Restart && Apply"), QMessageBox::AcceptRole);
    m_alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    m_alert->setDefaultButton(apply);
    // Only the apply button relaunches; Later, or closing the box, just lets it delete itself.
    connect(m_alert, &QMessageBox::buttonClicked, this, [this, apply](QAbstractButton* button) {
        if (button == apply)
            m_updater.applyUpdateAndRelaunch();
    });
    m_alert->open();
}
