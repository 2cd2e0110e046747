// A tray host of the StatusNotifierItem kind (the tray of desktops without an
// X tray) is learnt from its watcher's signals on the session bus. The
// watcher here is a fake under a name of its own, so that no other test's
// tray item takes it for a real one.
#include "TrayHost.h"

#include "app/TrayHostPresence.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Serves the watcher interface on a bus connection of its own, exporting the registered-host
// property and both signals, so the test can raise host changes by hand.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    explicit FakeStatusNotifierWatcher(const QString& service)
        : m_service(service)
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-watcher")))
    {
        m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                             QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals);
        // Fails if the name is already owned; the test asserts on this before taking any step.
        m_registered = m_bus.registerService(service);
    }

    ~FakeStatusNotifierWatcher() override { quit(); }

    bool isRegistered() const { return m_registered; }
    bool isHostRegistered() const { return m_hostRegistered; }

    void setHostRegistered(bool registered)
    {
        m_hostRegistered = registered;
        if (registered)
            Q_EMIT StatusNotifierHostRegistered();
        else
            Q_EMIT StatusNotifierHostUnregistered();
    }

    // Drops the name, then the object, then the named connection; the early return makes a second
    // call, such as the destructor's after the last step, do nothing.
    void quit()
    {
        if (!m_registered)
            return;
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
        m_registered = false;
    }

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QString m_service;
    QDBusConnection m_bus;
    bool m_registered = false;
    bool m_hostRegistered = false;
};

} // namespace

TEST(TrayHostPresence, AStatusNotifierHostCountsWhileItsWatcherHasOne)
{
    // The check must begin with no X tray on the display, so none is left from an earlier test.
    ASSERT_TRUE(TrayHost::waitUntilNoTray()) << "a tray host runs on the test display";
    // The process id keeps this watcher's name apart from a real watcher and from other test
    // processes.
    const QString service =
        QStringLiteral("org.kde.StatusNotifierWatcher.nimbreltest%1").arg(QCoreApplication::applicationPid());
    TrayHostPresence presence(service);
    QSignalSpy changed(&presence, &TrayHostPresence::presenceChanged);
    EXPECT_FALSE(presence.isPresent());

    struct Step {
        const char* what;
        void (*act)(FakeStatusNotifierWatcher&);
        bool present;
    };
    const Step steps[] = {
        {"a host registers", [](FakeStatusNotifierWatcher& w) { w.setHostRegistered(true); }, true},
        {"the host goes", [](FakeStatusNotifierWatcher& w) { w.setHostRegistered(false); }, false},
        {"it comes back", [](FakeStatusNotifierWatcher& w) { w.setHostRegistered(true); }, true},
        {"the watcher quits", [](FakeStatusNotifierWatcher& w) { w.quit(); }, false},
    };
    // Made after the presence object, and its name alone must not count as a host: after the first
    // step exactly one change is expected.
    FakeStatusNotifierWatcher watcher(service);
    ASSERT_TRUE(watcher.isRegistered());
    int expectedChanges = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(watcher);
        // Signals reach the presence object over the bus later, so its state is polled for up to 5
        // s.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return presence.isPresent() == step.present; }, 5000));
        // Each step flips presence, so each adds exactly one change signal; a repeated or missed
        // emission fails here.
        EXPECT_EQ(changed.count(), ++expectedChanges);
    }
}

#include "TrayHostPresenceTest.moc"
