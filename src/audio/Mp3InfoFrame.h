#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frame that opens every MP3 we write: an empty Layer III frame that
// carries an "Info" header in the form LAME writes, which players (libmpg123,
// ffmpeg, ...) read for the exact length and skip instead of playing. Its
// delay and padding tell them how many samples of the decoded stream come
// before and after the audio handed to the encoder.
class Mp3InfoFrame {
public:
    struct Stream {
        uint32_t frames = 0;  // audio frames, this one not counted
        uint32_t bytes = 0;   // the whole file, this frame included
        uint32_t musicCrc = 0; // CRC-16 of the audio frames
        int delay = 0;        // encoder delay in samples, the decoder's own 529 not counted
        int padding = 0;      // samples after the audio
    };

    // `header` is a header of the stream's frames (its padding bit is
    // ignored); `frameBytes` the length of a frame without padding.
    // Without a `stream`, the frame holds only an empty Info header: a file
    // that was never finished then reads as it would without one. Empty when
    // a frame is too short to hold it (the lowest bit rates).
    static std::vector<unsigned char> build(const unsigned char header[4], int frameBytes, const Stream* stream);

    // CRC-16 as LAME's tag uses it (polynomial 0x8005, reflected, from 0).
    static uint16_t crc16(const unsigned char* data, size_t count, uint16_t crc = 0);
};
