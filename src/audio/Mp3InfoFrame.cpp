/*
 * Builds the empty MP3 frame that carries an Info header and LAME's tag, plus the CRC-16 that the
 * tag needs. build copies the caller's header, places "Info" after the side information and, when
 * a Stream is given, fills in counts, a table of contents, the delay and padding, and two
 * checksums. The tag's own CRC covers every byte before it, so it is computed last.
 */
#include "audio/Mp3InfoFrame.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t kFramesField = 0x1;
constexpr uint32_t kBytesField = 0x2;
constexpr uint32_t kTocField = 0x4;
constexpr uint32_t kQualityField = 0x8;
// Players look for this version string before they trust the delay fields.
constexpr char kEncoderVersion[9] = {'L', 'A', 'M', 'E', '3', '.', '1', '0', '0'};
constexpr int kBitrateKbps[2][16] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},      // MPEG-2 and 2.5
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}, // MPEG-1
};

void putBigEndian(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// Builds the table for the reflected form: 0xA001 is 0x8005 with its bits reversed.
std::array<uint16_t, 256> crcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = value & 1 ? (value >> 1) ^ 0xA001 : value >> 1;
        table[i] = static_cast<uint16_t>(value);
    }
    return table;
}

} // namespace

// Processes one byte per step through the table; passing an earlier result as `crc` continues a
// checksum over data split into pieces.
uint16_t Mp3InfoFrame::crc16(const unsigned char* data, size_t count, uint16_t crc)
{
    static const std::array<uint16_t, 256> table = crcTable();
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::vector<unsigned char> Mp3InfoFrame::build(const unsigned char header[4], int frameBytes, const Stream* stream)
{
    // Bits 3 and 4 of the second byte are 3 for MPEG-1, and bits 6 and 7 of the fourth are 3 for
    // mono. The side information is 32 bytes for MPEG-1 stereo, so such a frame needs at least 4 +
    // 32 + 120 + 36 = 192 bytes.
    const bool mpeg1 = ((header[1] >> 3) & 3) == 3;
    const bool mono = ((header[3] >> 6) & 3) == 3;
    const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The header, side information, Info fields and LAME's tag.
    if (frameBytes < 0 || static_cast<size_t>(frameBytes) < 4 + sideInfo + 120 + 36)
        return {};
    std::vector<unsigned char> frame(static_cast<size_t>(frameBytes), 0);
    std::copy_n(header, 4, frame.begin());
    frame[1] |= 0x01;  // no CRC
    frame[2] &= ~0x02; // no padding byte
    unsigned char* info = frame.data() + 4 + sideInfo;
    std::memcpy(info, "Info", 4);
    if (!stream)
        return frame;

    putBigEndian(info + 4, kFramesField | kBytesField | kTocField | kQualityField, 4);
    putBigEndian(info + 8, stream->frames, 4);
    putBigEndian(info + 12, stream->bytes, 4);
    // Every frame has the same length: the byte position is proportional.
    for (int i = 0; i < 100; ++i)
        info[16 + i] = static_cast<unsigned char>(i * 256 / 100);
    unsigned char* tag = info + 120; // after the quality field, left at 0
    std::memcpy(tag, kEncoderVersion, sizeof kEncoderVersion);
    tag[9] = 0x01; // tag revision 0, constant bit rate
    // The bit-rate index is taken from the third byte's high nibble; for MPEG-1, index 9 gives
    // 128.
    tag[20] = static_cast<unsigned char>(std::min(255, kBitrateKbps[mpeg1][(header[2] >> 4) & 0xF]));
    // Each value is clamped to 4095 because each gets 12 bits of the 3 bytes: a delay of 576 and
    // padding of 1000 pack as 576 * 4096 + 1000.
    const uint32_t delay = static_cast<uint32_t>(std::clamp(stream->delay, 0, 4095));
    const uint32_t padding = static_cast<uint32_t>(std::clamp(stream->padding, 0, 4095));
    putBigEndian(tag + 21, delay << 12 | padding, 3);
    putBigEndian(tag + 28, stream->bytes, 4);
    putBigEndian(tag + 32, stream->musicCrc, 2);
    // For MPEG-1 stereo this covers 4 + 32 + 120 + 34 = 190 bytes, which is everything before the
    // CRC itself.
    const auto covered = static_cast<size_t>(tag + 34 - frame.data());
    putBigEndian(tag + 34, crc16(frame.data(), covered), 2);
    return frame;
}
