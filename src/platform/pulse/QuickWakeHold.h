#pragma once

#include "platform/pulse/PulseContext.h"

// Keeps the shared connection's loop waking at its quick pace while taken, as
// long as a stream that needs it is open. Taken and let go with the
// connection's lock held; taking it twice holds once.
class QuickWakeHold {
public:
    QuickWakeHold() = default;
    QuickWakeHold(const QuickWakeHold&) = delete;
    QuickWakeHold& operator=(const QuickWakeHold&) = delete;
    ~QuickWakeHold() { release(); }

    void take()
    {
        if (m_held)
            return;
        PulseContext::shared().holdQuickWakes();
        m_held = true;
    }
    void release()
    {
        if (!m_held)
            return;
        PulseContext::shared().releaseQuickWakes();
        m_held = false;
    }

private:
    bool m_held = false;
};
