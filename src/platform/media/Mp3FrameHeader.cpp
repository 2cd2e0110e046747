/*
 * Decodes a four-byte MPEG audio frame header into version, layer, bit rate, sample rate, padding
 * and channel mode, and derives from them the frame's byte length and samples per channel. Headers
 * that are reserved or free-format yield nothing.
 */
#include "platform/media/Mp3FrameHeader.h"

namespace {

// kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are invalid.
constexpr int kBitrates[2][3][16] = {
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    },
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    },
};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

} // namespace

std::optional<Mp3FrameHeader> Mp3FrameHeader::parse(const unsigned char bytes[4])
{
    // The first 11 bits must all be set (the frame sync), or the bytes start no frame.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    Mp3FrameHeader header;
    header.version = (bytes[1] >> 3) & 3;
    const int layerBits = (bytes[1] >> 1) & 3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    // Version value 1, layer bits 0 and rate index 3 are reserved.
    if (header.version == 1 || layerBits == 0 || rateIndex == 3)
        return std::nullopt;
    header.layer = 4 - layerBits;
    const bool isMpeg1 = header.version == mpeg1;
    header.bitrateKbps = kBitrates[isMpeg1][header.layer - 1][bitrateIndex];
    if (header.bitrateKbps == 0)
        return std::nullopt;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it, so index 0 gives 44100, 22050 or
    // 11025.
    header.sampleRate = kMpeg1Rates[rateIndex] / (isMpeg1 ? 1 : header.version == mpeg2 ? 2 : 4);
    header.padded = (bytes[2] >> 1) & 1;
    header.mode = bytes[3] >> 6;
    const int bitrate = header.bitrateKbps * 1000;
    if (header.layer == 1) {
        header.samplesPerFrame = 384;
        header.frameBytes = (12 * bitrate / header.sampleRate + header.padded) * 4;
    } else {
        header.samplesPerFrame = header.layer == 3 && !isMpeg1 ? 576 : 1152;
        const int perSample = header.samplesPerFrame / 8;
        // Integer division truncates, as the format requires. For MPEG-1 Layer III at 128 kbps and
        // 44100 Hz this is 144 × 128000 / 44100 = 417, or 418 with the padding bit.
        header.frameBytes = perSample * bitrate / header.sampleRate + header.padded;
    }
    return header;
}

int Mp3FrameHeader::sideInfoBytes() const
{
    if (version == mpeg1)
        return mode == mono ? 17 : 32;
    return mode == mono ? 9 : 17;
}
