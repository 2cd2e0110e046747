#pragma once

#include "platform/x11/X11TrayHostWatch.h"

#include <QObject>
#include <QString>

// Whether a tray host is there to show the app's tray item, learnt from
// events alone: the owner of the X display's tray selection, and a
// StatusNotifierItem watcher with a host on the session bus (the tray of
// desktops without an X tray). Never asks again on a timer. Main thread.
class TrayHostPresence : public QObject {
    Q_OBJECT
public:
    static inline const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

    // `watcherService` is the bus name of the StatusNotifierItem watcher.
    explicit TrayHostPresence(QString watcherService = statusNotifierWatcher, QObject* parent = nullptr);

    bool isPresent() const { return m_x11Tray.isHostPresent() || m_statusNotifierHost; }

Q_SIGNALS:
    void presenceChanged();

private Q_SLOTS:
    // Asks the watcher, without waiting, whether a host has registered with it.
    void askStatusNotifierWatcher();

private:
    void update();

    const QString m_watcherService;
    X11TrayHostWatch m_x11Tray;
    bool m_statusNotifierHost = false;
    int m_question = 0;
    bool m_wasPresent = false;
};
