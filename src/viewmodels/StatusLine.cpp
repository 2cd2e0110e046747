/*
 * Shows one status message at a time and empties the line when a single-shot timer fires; while a
 * held message is up, later ones wait in a single slot, so only the latest waiting one is shown.
 */
#include "viewmodels/StatusLine.h"

#include "viewmodels/PublishedValue.h"

#include <utility>

StatusLine::StatusLine(std::chrono::milliseconds clearDelay, QObject* parent)
    : QObject(parent)
{
    m_clearTimer.setSingleShot(true);
    m_clearTimer.setInterval(clearDelay);
    connect(&m_clearTimer, &QTimer::timeout, this, [this] {
        // The hold ends either way; waiting text then gets a fresh full delay instead of the line
        // emptying.
        if (std::exchange(m_held, false) && m_deferred) {
            show(*std::exchange(m_deferred, std::nullopt));
            return;
        }
        setExportMessage(std::nullopt);
    });
}

void StatusLine::show(const QString& text)
{
    if (m_held) {
        m_deferred = text;
        return;
    }
    setExportMessage(text);
    clearToastAfterDelay();
}

void StatusLine::showHeld(const QString& text)
{
    m_held = true;
    setExportMessage(text);
    clearToastAfterDelay();
}

void StatusLine::clearToastAfterDelay()
{
    // Restarted by every message, so the latest one stays its full time.
    m_clearTimer.start();
}

void StatusLine::setExportMessage(const std::optional<QString>& message)
{
    publish(this, m_exportMessage, message, &StatusLine::exportMessageChanged);
}
