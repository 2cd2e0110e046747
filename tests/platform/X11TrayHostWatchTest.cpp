/*
 * Tests that X11TrayHostWatch follows whether the screen's system tray selection has an owner. A
 * TraySelectionOwner on a separate xcb connection plays the host. In each case the host takes the
 * selection and then leaves, either by destroying its window or by disconnecting, and the watch
 * must send hostPresenceChanged once per change. A host that owns the selection before the watch
 * is built must be seen at construction. A display that cannot be opened yields no host.
 */
#include "platform/x11/X11TrayHostWatch.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

using TestEnvironment::waitUntil;

namespace {

// A stand-in tray host on a connection of its own: it owns the tray
// selection of its screen with a window of its own, as trayer does.
class TraySelectionOwner {
public:
    TraySelectionOwner()
    {
        int screenNumber = 0;
        // Passing nullptr connects to DISPLAY and writes its default screen number, which becomes
        // the suffix of the selection name.
        m_connection = xcb_connect(nullptr, &screenNumber);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A 1x1 input-only window is enough to own a selection, and it is never mapped.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        // If the atom lookup fails, the selection stays XCB_NONE, and isConnected then reports
        // false.
        m_selection = atom ? atom->atom : XCB_NONE;
        std::free(atom);
    }

    ~TraySelectionOwner() { quit(); }

    // Returns once the server has made it the owner.
    void take()
    {
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        // Setting an owner gets no reply. The GetInputFocus round trip makes sure the server has
        // handled the request before take returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    void destroyWindow()
    {
        xcb_destroy_window(m_connection, m_window);
        // The flush sends the destroy without waiting for it, and the test polls the watch
        // afterwards.
        xcb_flush(m_connection);
    }
    // As a host that crashes: its connection closes with the selection held.
    void quit()
    {
        // The null check lets the test call quit and the destructor call it again without
        // disconnecting twice.
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    bool isConnected() const { return m_connection && !xcb_connection_has_error(m_connection) && m_selection; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
};

} // namespace

TEST(X11TrayHostWatch, FollowsTheTrayHostComingAndGoingFromEventsAlone)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs the test display";
    X11TrayHostWatch watch;
    // The display must start with no tray owner, or the first wait for presence would prove
    // nothing.
    ASSERT_FALSE(watch.isHostPresent()) << "a tray host runs on the test display";
    QSignalSpy changed(&watch, &X11TrayHostWatch::hostPresenceChanged);

    struct Case {
        const char* name;
        void (*leave)(TraySelectionOwner&);
    };
    const Case cases[] = {
        {"its window is destroyed", [](TraySelectionOwner& host) { host.destroyWindow(); }},
        {"its client goes away", [](TraySelectionOwner& host) { host.quit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraySelectionOwner host;
        ASSERT_TRUE(host.isConnected());
        // The spy is cleared for each case, so the counts of 1 and 2 mean exactly one signal for
        // this host's arrival and one for its departure.
        changed.clear();
        host.take();
        ASSERT_TRUE(waitUntil([&] { return watch.isHostPresent(); }, 5000));
        EXPECT_EQ(changed.count(), 1);
        c.leave(host);
        ASSERT_TRUE(waitUntil([&] { return !watch.isHostPresent(); }, 5000));
        EXPECT_EQ(changed.count(), 2);
    }
}

TEST(X11TrayHostWatch, AHostAlreadyRunningIsKnownAtOnce)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs the test display";
    TraySelectionOwner host;
    ASSERT_TRUE(host.isConnected());
    host.take();
    X11TrayHostWatch watch;
    EXPECT_TRUE(watch.isHostPresent());
}

TEST(X11TrayHostWatch, WithoutADisplayThereIsNoHost)
{
    X11TrayHostWatch watch(":nowhere");
    // Connecting to ":nowhere" fails, and the watch must still be built and report no host.
    EXPECT_FALSE(watch.isHostPresent());
}
