/*
 * Measures how long a process's GUI thread takes to answer a window-manager ping, with xcb. The
 * constructor connects, listens for structure events on the root window and interns the atoms;
 * findWindow then picks the target window, and run pings it repeatedly. Around each ping, run
 * reads the scheduler statistics of the GUI thread, of this thread and optionally of the X server.
 * From these it reports the GUI thread's CPU work per ping, and the round trip minus the time
 * those threads spent runnable but off a CPU.
 */
#include "WindowPing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// A thread's CPU time and its time spent runnable but waiting for a CPU, in
// nanoseconds, from /proc/<pid>/task/<tid>/schedstat.
struct Sched {
    // First field of schedstat is time on a CPU, the second time waiting in the run queue.
    qint64 runNs = 0;
    qint64 waitNs = 0;
};

Sched schedOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    // An unreadable file or fewer than two fields gives zeros.
    return fields.size() < 2 ? Sched{} : Sched{fields[0].toLongLong(), fields[1].toLongLong()};
}

QString schedPath(qint64 pid, qint64 tid)
{
    return QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid);
}

// The thread is on a CPU or waiting for one: its last piece of work is not
// yet in its clock.
bool isRunnable(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // The command name in parentheses may itself hold spaces or ')', so the state letter is taken
    // two bytes past the last ')': in "42 (gui) S 1", ')' is at 7 and 'S' at 9.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'R';
}

// Waits, at most 5 ms, until the thread has gone back to sleep.
void waitUntilAsleep(qint64 pid, qint64 tid)
{
    QElapsedTimer clock;
    clock.start();
    // Spins without sleeping; gives up after 5 ms so a thread that stays busy cannot hold the ping
    // loop.
    while (isRunnable(pid, tid) && clock.nsecsElapsed() < 5'000'000) {
    }
}

uint32_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    // A failed request gives atom 0, which isConnected treats as no ping support.
    const uint32_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

std::vector<uint32_t> cardinals(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    std::vector<uint32_t> values;
    // Only 32-bit properties are read; anything else yields an empty list.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace

WindowPing::WindowPing()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    // Only the first screen's root window is watched and searched.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Qt sends its answer to the root window's structure listeners (others
    // send it to its substructure listeners).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    m_protocols = atom(m_connection, "WM_PROTOCOLS");
    m_ping = atom(m_connection, "_NET_WM_PING");
    m_clientList = atom(m_connection, "_NET_CLIENT_LIST");
    m_pidAtom = atom(m_connection, "_NET_WM_PID");
}

WindowPing::~WindowPing()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool WindowPing::isConnected() const
{
    return m_connection && !xcb_connection_has_error(m_connection) && m_ping != 0;
}

bool WindowPing::findWindow(qint64 pid)
{
    // Cleared first, so a failed search leaves no window and run returns empty figures.
    m_window = 0;
    m_pid = pid;
    if (!isConnected())
        return false;
    int largest = 0;
    for (const uint32_t window : cardinals(m_connection, m_root, m_clientList, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = cardinals(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> protocols = cardinals(m_connection, window, m_protocols, XCB_ATOM_ATOM);
        if (owner.empty() || owner[0] != uint32_t(pid)
            || std::find(protocols.begin(), protocols.end(), m_ping) == protocols.end())
            continue;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        // Among matching windows the largest wins; windows with no geometry or zero area are never
        // chosen.
        const int area = geometry ? geometry->width * geometry->height : 0;
        std::free(geometry);
        if (area > largest) {
            largest = area;
            m_window = window;
        }
    }
    return m_window != 0;
}

bool WindowPing::waitForPong(uint32_t serial, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            bool pong = false;
            // The answer comes as a sent event, whose response type carries the 0x80 flag; masking
            // it off leaves the plain event code.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // Matching the serial keeps a late answer to an earlier, timed-out ping from
                // ending this wait.
                pong = message->type == m_protocols && message->data.data32[0] == m_ping
                    && message->data.data32[1] == serial && message->window == m_root;
            }
            std::free(event);
            if (pong)
                return true;
        }
        // Checked only after the queue is drained, so an answer already read is not lost to the
        // timeout.
        if (xcb_connection_has_error(m_connection) || clock.elapsed() >= timeoutMs)
            return false;
        ::poll(&descriptor, 1, int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    }
}

WindowPing::Figures WindowPing::run(double seconds, qint64 xServerPid, double thresholdMs)
{
    Figures figures;
    if (!m_window)
        return figures;
    const QString gui = schedPath(m_pid, m_pid);
    const QString self = schedPath(::getpid(), ::syscall(SYS_gettid));
    const QString server = xServerPid > 0 ? schedPath(xServerPid, xServerPid) : QString();
    std::vector<double> roundTrips;
    QElapsedTimer total;
    total.start();
    uint32_t serial = 1;
    while (total.elapsed() < qint64(seconds * 1000)) {
        // Reading the counters while the thread is asleep puts its earlier work into its clock
        // before this ping starts.
        waitUntilAsleep(m_pid, m_pid);
        const Sched guiBefore = schedOf(gui);
        const Sched selfBefore = schedOf(self);
        const Sched serverBefore = server.isEmpty() ? Sched{} : schedOf(server);

        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = m_window;
        ping.type = m_protocols;
        ping.data.data32[0] = m_ping;
        // Pre-incremented, so the first ping carries 2.
        ping.data.data32[1] = ++serial; // stands for the timestamp the answer repeats
        ping.data.data32[2] = m_window;
        QElapsedTimer trip;
        trip.start();
        // With an empty event mask the event goes to the client that created the window, that is
        // the target process.
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(m_connection);
        // An unanswered ping is still counted, and its five-second trip still enters the median.
        const bool answered = waitForPong(serial, 5000);
        const qint64 tripNs = trip.nsecsElapsed();
        // Waiting again lets the GUI thread finish handling the ping before its counters are read.
        waitUntilAsleep(m_pid, m_pid);
        const Sched guiAfter = schedOf(gui);
        const Sched selfAfter = schedOf(self);
        const Sched serverAfter = server.isEmpty() ? Sched{} : schedOf(server);

        ++figures.pings;
        if (!answered)
            ++figures.unanswered;
        // Without a server pid both server readings are zero and add nothing.
        const qint64 offCpuNs = (guiAfter.waitNs - guiBefore.waitNs) + (selfAfter.waitNs - selfBefore.waitNs)
            + (serverAfter.waitNs - serverBefore.waitNs);
        const double workMs = double(guiAfter.runNs - guiBefore.runNs) / 1e6;
        figures.longestWorkMs = std::max(figures.longestWorkMs, workMs);
        // At most 12 entries are kept, each with the seconds since the run started and the work in
        // ms.
        if (workMs > thresholdMs && figures.longWork.size() < 12)
            figures.longWork.append({double(total.elapsed()) / 1000, workMs});
        // For example, a 30 ms trip with 8, 2 and 5 ms of run-queue waiting gives a 15 ms stall;
        // more waiting than trip clamps to 0.
        figures.longestStallMs = std::max(figures.longestStallMs, double(std::max<qint64>(0, tripNs - offCpuNs)) / 1e6);
        roundTrips.push_back(double(tripNs) / 1e6);
    }
    if (!roundTrips.empty()) {
        // For an even count this takes the upper middle: four trips give the third smallest.
        std::nth_element(roundTrips.begin(), roundTrips.begin() + long(roundTrips.size() / 2), roundTrips.end());
        figures.medianRoundTripMs = roundTrips[roundTrips.size() / 2];
    }
    return figures;
}
