#pragma once

#include <QList>
#include <QPair>

#include <cstdint>

struct xcb_connection_t;

// Times the GUI thread of another process by _NET_WM_PING round trips to its
// main window: the thread answers a ping only between two pieces of its work,
// so pings sent back to back show how long each piece took. Each round trip is
// read two ways: the GUI thread's own CPU time meanwhile (its thread clock),
// and the round trip less the time the GUI thread, this thread and the X
// server spent waiting for a CPU, so that a busy machine's scheduling does
// not count.
class WindowPing {
public:
    struct Figures {
        int pings = 0;
        int unanswered = 0;
        double longestWorkMs = 0; // the GUI thread's CPU time in one round trip
        double longestStallMs = 0; // one round trip less the others' time off the CPU
        double medianRoundTripMs = 0;
        // When (seconds into the run) the GUI thread worked longer than the
        // threshold in one round trip, and how long: the first few.
        QList<QPair<double, double>> longWork;
    };

    WindowPing();
    ~WindowPing();
    WindowPing(const WindowPing&) = delete;
    WindowPing& operator=(const WindowPing&) = delete;

    bool isConnected() const;
    // The largest managed window of `pid` that answers pings.
    bool findWindow(qint64 pid);
    // Pings back to back for `seconds`; `xServerPid` may be 0 (unknown).
    // Stretches of work longer than `thresholdMs` are noted in `longWork`.
    Figures run(double seconds, qint64 xServerPid, double thresholdMs);

private:
    bool waitForPong(uint32_t serial, int timeoutMs);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_window = 0;
    qint64 m_pid = 0;
    uint32_t m_protocols = 0;
    uint32_t m_ping = 0;
    uint32_t m_clientList = 0;
    uint32_t m_pidAtom = 0;
};
