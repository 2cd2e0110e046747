/*
 * Watches, on an XCB connection of its own, whether any client owns the system tray selection of
 * the display's default screen, and reports each change. The constructor does all the setup. It
 * picks the screen, checks for XFixes, interns the selection's atom, subscribes to owner changes
 * on the root window and then reads the current owner once. After that a socket notifier calls
 * readEvents whenever the connection has data, and setPresent turns each owner notification into
 * m_present and a signal. If any setup step fails, the connection is dropped, no notifier exists,
 * and the host stays absent.
 */
#include "platform/x11/X11TrayHostWatch.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// Owns one reply from xcb and frees it when the scope ends, so every early return in
// connectToDisplay releases what it got; a null reply is allowed.
template <typename T>
struct Freed {
    T* reply;
    ~Freed() { std::free(reply); }
    T* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

} // namespace

X11TrayHostWatch::X11TrayHostWatch(QByteArray displayName, QObject* parent)
    : QObject(parent)
{
    // m_connection is still null when setup gave up before connecting; otherwise xcb_connect
    // returned an object even on failure, and it must be disconnected.
    if (!connectToDisplay(displayName) && m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

X11TrayHostWatch::~X11TrayHostWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11TrayHostWatch::connectToDisplay(const QByteArray& displayName)
{
    // Without a name xcb_connect falls back to DISPLAY, so with both empty there is nothing to
    // connect to.
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // xcb fills screenNumber from the display name, e.g. ":0.1" gives 1, so the iterator steps
    // once; a server listing fewer screens leaves rem at zero.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    m_firstXfixesEvent = xfixes->first_event;
    // A client says which version it speaks before its first XFixes request.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    // Both requests are sent before either reply is awaited, so they cost one round trip.
    const xcb_xfixes_query_version_cookie_t version = xcb_xfixes_query_version(m_connection, 1, 0);
    const xcb_intern_atom_cookie_t atom = xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData());
    Freed<xcb_xfixes_query_version_reply_t> versionReply{
        xcb_xfixes_query_version_reply(m_connection, version, nullptr)};
    Freed<xcb_intern_atom_reply_t> atomReply{xcb_intern_atom_reply(m_connection, atom, nullptr)};
    if (!versionReply || !atomReply)
        return false;
    m_selection = atomReply->atom;

    // Watching first, then asking: a change in between comes as an event after the answer.
    xcb_xfixes_select_selection_input(m_connection, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr)};
    if (!owner)
        return false;
    m_present = owner->owner != XCB_NONE;

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11TrayHostWatch::readEvents);
    // Events read while waiting for the replies above are already queued inside xcb, and the
    // socket may not become readable for them again.
    readEvents(); // any that came with the answer
    return true;
}

void X11TrayHostWatch::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type only marks an event sent by another client; XFixes event
        // codes count from the extension's first_event.
        if ((event->response_type & 0x7f) == m_firstXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            // The owner's window was destroyed or its client went away: no owner.
            if (notify->selection == m_selection)
                setPresent(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                           && notify->owner != XCB_NONE);
        }
        // Each event from xcb_poll_for_event is allocated for the caller.
        std::free(event);
    }
    // A null event also ends the loop on a broken connection; a closed socket keeps reporting
    // readable, so the notifier is switched off.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        setPresent(false);
    }
}

void X11TrayHostWatch::setPresent(bool present)
{
    // Signals only on a real change, so repeated notifications for the same owner stay silent.
    if (present == m_present)
        return;
    m_present = present;
    Q_EMIT hostPresenceChanged();
}
