#pragma once

#include <cstdint>

// The frames of an MP3 file as libmpg123 itself finds them, parsed but not
// decoded, in the one stream our reader reads (up to a change of sample
// rate, channel count or layer). A walk of our own is checked against it
// before anything is written on its word.
struct Mp3FrameScan {
    int64_t frames = 0;        // audio frames, an Info frame not counted
    int64_t samples = 0;       // their samples per channel, as decoded without trimming
    int64_t firstFrameAt = -1; // where the first of them starts; -1 when there is none
    int64_t end = -1;          // where the last of them ends
    bool contiguous = true;    // each frame starts where the one before ends

    // Scans the file open at `fd` from its start (the descriptor's offset is
    // left alone).
    static Mp3FrameScan of(int fd);
};
