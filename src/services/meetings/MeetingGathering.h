#pragma once

#include "common/Date.h"
#include "services/meetings/RunningApplicationsProvider.h"
#include "services/meetings/ScanResult.h"
#include "services/meetings/WindowListProvider.h"

// The part of a meeting check that grows with the machine: the window list,
// the process reads behind it and the running applications. It runs on the
// detector's worker; the detector's rules and state stay on the main thread.
namespace MeetingGathering {

// What the main thread knows when the check starts.
struct Request {
    Date now; // the detection time of a call found
    bool isMicRunning = false; // the default microphone runs (our own streams left out while recording)
    bool needsZoomEngine = false; // a tracked Zoom call is being followed
};

// What one check found.
struct Findings {
    ScanResult scan;
    bool isZoomMeetingEngineRunning = false; // asked only when it was needed
};

// The scan of the windows and, when they show neither a call nor an exit
// phrase, of the running applications, which count only while the microphone
// or Zoom's meeting engine runs.
Findings gather(WindowListProvider& windows, RunningApplicationsProvider& applications, const Request& request);

} // namespace MeetingGathering
