#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The frame that opens every MP3 we write: an empty Layer III frame that
// carries an "Info" header in the form LAME writes, which players (libmpg123,
// ffmpeg, ...) read for the exact length and skip instead of playing. Its
// delay and padding tell them how many samples of the decoded stream come
// before and after the audio handed to the encoder; its tag describes the
// stream (plain or joint stereo, the source's sample rate) as LAME's does.
//
// A file still being written carries the unfinished form: no field a player
// reads (no frame count, so it reads as a file without the frame), but the
// tag already holds the delay, so that a file whose writer died can be
// finished later from what it holds.
class Mp3InfoFrame {
public:
    struct Stream {
        uint32_t frames = 0;   // audio frames, this one not counted
        uint32_t bytes = 0;    // the whole file, this frame included
        uint16_t musicCrc = 0; // CRC-16 of the audio frames
        int delay = 0;         // encoder delay in samples, the decoder's own 529 not counted
        int padding = 0;       // samples after the audio, the decoder's 529 included
    };

    // What a Xing or Info header says, as the decoders read it.
    struct Fields {
        bool vbr = false; // "Xing" rather than "Info"
        std::optional<uint32_t> frames;
        std::optional<uint32_t> bytes;
        // LAME's tag after the header (libmpg123 reads one whenever its first
        // byte is not zero).
        bool hasTag = false;
        int delay = 0;
        int padding = 0;
        uint8_t misc = 0; // noise shaping, stereo mode, unwise settings, source frequency
        // Our unfinished form: no fields, but a tag that says the delay.
        bool unfinished = false;
    };

    // Samples every Layer III decoder outputs before the first encoded one.
    static constexpr int kDecoderDelay = 529;

    // `header` is a header of the stream's frames (its padding bit is
    // ignored); `frameBytes` the length of a frame without padding. Empty when
    // a frame is too short to hold it (the lowest bit rates).
    static std::vector<unsigned char> finished(const unsigned char header[4], int frameBytes, const Stream& stream);
    static std::vector<unsigned char> unfinished(const unsigned char header[4], int frameBytes, int delay);

    // The header of a frame of `size` bytes, if it is a Xing or Info frame
    // that libmpg123 would take for one.
    static std::optional<Fields> parse(const unsigned char* frame, size_t size);

    // CRC-16 as LAME's tag uses it (polynomial 0x8005, reflected, from 0).
    static uint16_t crc16(const unsigned char* data, size_t count, uint16_t crc = 0);
};
