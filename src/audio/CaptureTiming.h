#pragma once

#include <cstdint>
#include <vector>

// That a capture stream's frame `frame` was being captured at `seconds` (on
// the steady clock), as the sound server reported it: an upper bound, since a
// report can only come after the fact, never before.
struct CaptureTimingReport {
    double frame = 0;
    double seconds = 0;
};

// Where one delivery lies in its capture stream, and what the server said of
// the stream's timing since the delivery before it. Frames are counted from
// the stream's start at the delivery's own sample rate.
struct CaptureTiming {
    // Each stream a capture opens has its own id; 0 is a source that tells
    // nothing of its timing, placed as its pieces arrive.
    uint64_t streamId = 0;
    int64_t firstFrame = 0;
    // When the delivery was read from the server.
    double arrivalSeconds = 0;
    std::vector<CaptureTimingReport> reports;
    // The reports put the frames where an output plays them, after they were
    // read (an output's monitor): when they were captured, as far as the
    // recording goes, is when they are heard.
    bool placedWhereHeard = false;
};
