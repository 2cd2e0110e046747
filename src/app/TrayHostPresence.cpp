/*
 * Tracks whether a tray host is present by joining two sources: the X11 tray watch, and an
 * asynchronous Properties.Get sent to the StatusNotifierItem watcher on the session bus. The
 * watcher is asked again whenever its bus owner changes or it signals that a host registered or
 * unregistered. Each reply refreshes the cached flag, and update() emits presenceChanged only when
 * the combined answer flips.
 */
#include "app/TrayHostPresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayHostPresence::TrayHostPresence(QString watcherService, QObject* parent)
    : QObject(parent)
    , m_watcherService(std::move(watcherService))
{
    connect(&m_x11Tray, &X11TrayHostWatch::hostPresenceChanged, this, &TrayHostPresence::update);
    // Recorded before any bus reply, so a first reply emits only if it changes what was already
    // seen.
    m_wasPresent = isPresent();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus only the X tray counts, since m_statusNotifierHost stays false.
    if (!bus.isConnected())
        return;
    auto* owner = new QDBusServiceWatcher(m_watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostPresence::askStatusNotifierWatcher);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(m_watcherService, watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                    SLOT(askStatusNotifierWatcher()));
    askStatusNotifierWatcher();
}

void TrayHostPresence::askStatusNotifierWatcher()
{
    // Once a later ask is numbered, every earlier reply is dropped whenever it arrives. For
    // example, with asks 1 and 2 in flight, reply 1 is ignored.
    const int question = ++m_question;
    QDBusMessage get = QDBusMessage::createMethodCall(m_watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false); // only a watcher that runs counts
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (question != m_question)
            return; // a later change asked again
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // An error reply, such as from a watcher that is not running, counts as no host.
        m_statusNotifierHost = !reply.isError() && reply.value().variant().toBool();
        update();
    });
}

void TrayHostPresence::update()
{
    const bool present = isPresent();
    if (present == m_wasPresent)
        return;
    m_wasPresent = present;
    Q_EMIT presenceChanged();
}
