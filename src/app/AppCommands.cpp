/*
 * Makes the app-wide About, Settings, Check for Updates and Quit actions and wires each one to its
 * handler. The constructor owns the actions as children. install() puts them in a menu and also on
 * a window, so their shortcuts still fire while the menu is closed. The first call to install()
 * also adds an application-wide event filter built from the three shortcuts. Quit only emits
 * quitRequested, and whoever connects to that signal decides what quitting does.
 */
#include "app/AppCommands.h"

#include "app/AboutPanel.h"
#include "app/SettingsWindowController.h"
#include "app/ShortcutPassThrough.h"
#include "viewmodels/RecordingViewModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

AppCommands::AppCommands(SettingsWindowController& settingsWindow, std::function<void()> checkForUpdates,
                         QObject* parent)
    : QObject(parent)
    , m_about(new QAction(QStringLiteral("About Nimbrel"), this))
    , m_settings(new QAction(QStringLiteral("Settings..."), this))
    , m_checkForUpdates(new QAction(QStringLiteral("Check for Updates..."), this))
    , m_quit(new QAction(QStringLiteral("Quit Nimbrel"), this))
{
    m_settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    m_checkForUpdates->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    // Without a callback the action stays disabled and is never connected, so it cannot call an
    // empty std::function.
    m_checkForUpdates->setEnabled(bool(checkForUpdates));
    m_quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // ApplicationShortcut lets the key fire in any of the app's windows, not only the one holding
    // the action.
    for (QAction* action : {m_settings, m_checkForUpdates, m_quit}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }

    connect(m_about, &QAction::triggered, this, [] { AboutPanel::showAboutPanel(); });
    // settingsWindow is captured by reference, so the controller must outlive this object. Until a
    // shared view model exists, the action does nothing.
    connect(m_settings, &QAction::triggered, this, [&settingsWindow] {
        if (RecordingViewModel* vm = RecordingViewModel::shared())
            settingsWindow.show(*vm);
    });
    if (checkForUpdates)
        connect(m_checkForUpdates, &QAction::triggered, this, std::move(checkForUpdates));
    connect(m_quit, &QAction::triggered, this, &AppCommands::quitRequested);
}

void AppCommands::install(QMenu& menu, QWidget& window)
{
    menu.addAction(m_about);
    menu.addSeparator();
    menu.addAction(m_settings);
    menu.addAction(m_checkForUpdates);
    menu.addSeparator();
    menu.addAction(m_quit);
    // Shortcuts of actions that sit only in a closed menu do not fire.
    window.addActions({m_settings, m_checkForUpdates, m_quit});
    // install may run more than once, but only the first call makes and installs the filter.
    if (!m_passThrough) {
        QList<QKeySequence> keys;
        for (const QAction* action : {m_settings, m_checkForUpdates, m_quit})
            keys.append(action->shortcut());
        m_passThrough = new ShortcutPassThrough(keys, this);
        qApp->installEventFilter(m_passThrough);
    }
}
