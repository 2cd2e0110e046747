/*
 * Gathers one meeting check's findings from the window list and, only when needed, the running
 * applications. The windows are scanned first. The process list is read only when the windows
 * showed neither a call nor an exit phrase, or when a followed Zoom call needs the meeting
 * engine's state.
 */
#include "services/meetings/MeetingGathering.h"

#include "services/meetings/MeetingScanRules.h"

#include <optional>

namespace MeetingGathering {

Findings gather(WindowListProvider& windows, RunningApplicationsProvider& applications, const Request& request)
{
    Findings findings;
    const std::optional<QList<MeetingWindow>> list = windows.windows();
    // No display to ask: only the running applications can tell.
    if (list)
        findings.scan = MeetingScanRules::scanWindowsForMeeting(*list, request.now);

    const bool windowsTold = findings.scan.meeting || findings.scan.hasExplicitExitSignal;
    // Returning here skips reading the process list, the costliest step;
    // isZoomMeetingEngineRunning then keeps its default false.
    if (windowsTold && !request.needsZoomEngine)
        return findings;
    const QList<RunningApplication> running = applications.runningApplications();
    findings.isZoomMeetingEngineRunning = MeetingScanRules::isZoomMeetingEngineRunning(running);
    if (!windowsTold) {
        findings.scan = {};
        if (request.isMicRunning || findings.isZoomMeetingEngineRunning)
            findings.scan.meeting = MeetingScanRules::scanRunningAppsForMeeting(running, request.now);
    }
    return findings;
}

} // namespace MeetingGathering
