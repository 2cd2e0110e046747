#pragma once

#include "common/Error.h"
#include "platform/pulse/PulseContext.h"
#include "support/PulseTestTools.h"

#include <QThread>

#include <functional>

#include <gtest/gtest.h>

// PipeWire's PulseAudio service (0.3.65) at times keeps one connection's
// default devices as they were, for good, while every new connection (pactl)
// sees each change: in whole test runs, this process's shared connection went
// on answering the old default for 15 s. No test of following the defaults
// can run over such a connection.

// Asks `done` every 50 ms until it holds or `timeoutMs` passes, without turning
// the event loop (so nothing of the test's own reacts meanwhile).
inline bool serverSays(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return false;
}

inline constexpr const char* frozenDefaultsReason =
    "PipeWire's service does not tell this process's connection of new defaults (pactl sees them)";

// Moves the default output away and back with pactl, and says whether the
// shared connection saw both moves, each within 5 s. On the PulseAudio daemon
// a connection that does not follow fails the current test. Call it before
// the test makes anything that follows the default output.
inline bool sharedConnectionFollowsDefaults()
{
    PulseContext& pulse = PulseContext::shared();
    const auto connectionSays = [&](const QString& sink) {
        return serverSays(
            [&] {
                try {
                    return PulseContext::wait(pulse.serverInfo()).defaultSinkName == sink;
                } catch (const Error&) {
                    return false;
                }
            },
            5000);
    };
    const QString home = PulseTestTools::pactl({QStringLiteral("get-default-sink")});
    const QString away = home == QStringLiteral("mic_feed") ? QStringLiteral("test_sink") : QStringLiteral("mic_feed");
    PulseTestTools::pactl({QStringLiteral("set-default-sink"), away});
    const bool sawAway = connectionSays(away);
    PulseTestTools::pactl({QStringLiteral("set-default-sink"), home});
    const bool follows = connectionSays(home) && sawAway;
    if (!follows && !PulseTestTools::isPipeWire())
        ADD_FAILURE() << "the shared connection did not follow a new default output";
    return follows;
}
