#pragma once

#include <cstdint>
#include <optional>

// The four bytes that open every MPEG audio frame, decoded: enough to find
// where the frame ends and whether the next one belongs to the same stream.
struct Mp3FrameHeader {
    enum Version { mpeg25 = 0, mpeg2 = 2, mpeg1 = 3 };
    enum Mode { stereo = 0, jointStereo = 1, dualChannel = 2, mono = 3 };

    int version = mpeg1;
    int layer = 3;
    int bitrateKbps = 0;
    int sampleRate = 0;
    bool padded = false;
    int mode = stereo;
    int frameBytes = 0;       // the whole frame, header and padding byte included
    int samplesPerFrame = 0;  // per channel

    // Nothing for bytes that are no frame start, or a frame whose length the
    // header does not give (free format).
    static std::optional<Mp3FrameHeader> parse(const unsigned char bytes[4]);

    // Frames of one stream share version, layer, sample rate and channel
    // count (plain, joint and dual stereo are all two channels); libmpg123
    // ends a stream at any other change.
    bool sameStreamAs(const Mp3FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate
            && (mode == mono) == (other.mode == mono);
    }
    // Bytes of side information after the header of a Layer III frame; the
    // Info tag sits right after them.
    int sideInfoBytes() const;
};
