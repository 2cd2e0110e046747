#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

// Whether a system tray (a tray host, in the freedesktop sense) runs on the
// X display: whether anyone owns the selection _NET_SYSTEM_TRAY_S<screen>.
// Asked once; from then on the owner's changes come as events of the XFixes
// extension, on a connection of its own, so the server is never asked again.
// Without a display or XFixes there is no host. Main thread.
class X11TrayHostWatch : public QObject {
    Q_OBJECT
public:
    explicit X11TrayHostWatch(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11TrayHostWatch() override;

    bool isHostPresent() const { return m_present; }

Q_SIGNALS:
    void hostPresenceChanged();

private:
    bool connectToDisplay(const QByteArray& displayName);
    void readEvents();
    void setPresent(bool present);

    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    uint32_t m_selection = 0;
    uint8_t m_firstXfixesEvent = 0;
    bool m_present = false;
};
