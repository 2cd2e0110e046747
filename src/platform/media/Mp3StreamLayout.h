#pragma once

#include "platform/media/Mp3FrameHeader.h"
#include "platform/media/Mp3InfoFrame.h"

#include <cstdint>
#include <optional>

// Where the frames of an MP3 file lie, as a walk from frame to frame finds
// them: after any ID3v2 tag, the first frame (an Info frame or audio), then
// every whole frame of the same stream up to the first byte that begins none.
struct Mp3StreamLayout {
    // What follows the last whole frame.
    enum class Tail {
        nothing,
        tags,     // only trailing tags (APEv2, ID3v1) or zero bytes: no audio
        cutFrame, // a frame that the end of the file cuts short
        other,    // anything else: junk, a frame of another stream, more audio after junk
    };

    int64_t fileSize = 0;
    int64_t audioStart = -1; // -1 when no frame starts there
    Mp3FrameHeader first;
    std::optional<Mp3InfoFrame::Fields> info; // when the first frame is a Xing or Info frame
    int64_t infoFrameBytes = 0;               // its length; 0 without one
    int64_t audioFrames = 0;                  // whole frames of audio (the Info frame not counted)
    int64_t streamEnd = 0;                    // where the last whole frame ends
    Tail tail = Tail::nothing;
    int missingBytes = 0; // of a cut frame; 0 when not even its header is whole

    bool hasFrames() const { return audioStart >= 0; }
    int64_t encodedSamples() const { return audioFrames * first.samplesPerFrame; }

    // Walks the file open at `fd` (from its start; the descriptor's offset is
    // left alone). With `firstFrameOnly`, stops after the first frame: the
    // frame count, the end and the tail are then unknown.
    static Mp3StreamLayout examine(int fd, bool firstFrameOnly = false);

    // Whether players may take the Info frame's word for the length: its
    // frame count and size are those of the stream, nothing but tags follows
    // it, and its delay and padding fit in the samples decoded.
    bool infoAgreesWithStream() const;
    // Whether its delay and padding fit, which needs no walk.
    bool infoDelaysFit() const;
};
