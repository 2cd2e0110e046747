#include "platform/media/Mp3InfoFrame.h"

#include "platform/media/Mp3FrameHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t kFramesField = 0x1;
constexpr uint32_t kBytesField = 0x2;
constexpr uint32_t kTocField = 0x4;
constexpr uint32_t kQualityField = 0x8;
// "Info" and its flags, frame count, byte count, table of contents and quality.
constexpr size_t kHeaderFields = 120;
// LAME's tag, from its version string to its own CRC.
constexpr size_t kTagBytes = 36;
// Players look for this version string before they trust the delay fields.
constexpr char kEncoderVersion[9] = {'L', 'A', 'M', 'E', '3', '.', '1', '0', '0'};

// Offsets inside LAME's tag.
constexpr size_t kRevisionAt = 9;
constexpr size_t kBitrateAt = 20;
constexpr size_t kDelaysAt = 21;
constexpr size_t kMiscAt = 24;
constexpr size_t kMusicLengthAt = 28;
constexpr size_t kMusicCrcAt = 32;
constexpr size_t kTagCrcAt = 34;

// LAME's "misc" byte: noise shaping in bits 0-1 (none here), the stereo mode
// in bits 2-4, "unwise settings" in bit 5 (none), the source's sample rate in
// bits 6-7.
uint8_t miscByte(const Mp3FrameHeader& header)
{
    int stereoMode = 0; // mono
    switch (header.mode) {
    case Mp3FrameHeader::stereo:
        stereoMode = 1;
        break;
    case Mp3FrameHeader::dualChannel:
        stereoMode = 2;
        break;
    case Mp3FrameHeader::jointStereo:
        stereoMode = 3;
        break;
    default:
        break;
    }
    // The encoder takes its input at the rate it writes.
    int sourceRate = 1; // 44.1 kHz
    if (header.sampleRate <= 32000)
        sourceRate = 0;
    else if (header.sampleRate == 48000)
        sourceRate = 2;
    else if (header.sampleRate > 48000)
        sourceRate = 3;
    return static_cast<uint8_t>(stereoMode << 2 | sourceRate << 6);
}

void putBigEndian(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

uint32_t bigEndian(const unsigned char* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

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

// The frame with its header and "Info", the rest zero; empty when too short.
std::vector<unsigned char> emptyFrame(const unsigned char header[4], int frameBytes, size_t& infoAt)
{
    const std::optional<Mp3FrameHeader> parsed = Mp3FrameHeader::parse(header);
    if (!parsed || parsed->layer != 3)
        return {};
    infoAt = 4 + static_cast<size_t>(parsed->sideInfoBytes());
    if (frameBytes < 0 || static_cast<size_t>(frameBytes) < infoAt + kHeaderFields + kTagBytes)
        return {};
    std::vector<unsigned char> frame(static_cast<size_t>(frameBytes), 0);
    std::copy_n(header, 4, frame.begin());
    frame[1] |= 0x01;  // no CRC
    frame[2] &= ~0x02; // no padding byte
    std::memcpy(frame.data() + infoAt, "Info", 4);
    return frame;
}

// LAME's tag for a constant bit rate stream, with the given delays.
void writeTag(std::vector<unsigned char>& frame, size_t tagAt, int delay, int padding)
{
    const Mp3FrameHeader header = *Mp3FrameHeader::parse(frame.data());
    unsigned char* tag = frame.data() + tagAt;
    std::memcpy(tag, kEncoderVersion, sizeof kEncoderVersion);
    tag[kRevisionAt] = 0x01; // tag revision 0, constant bit rate
    tag[kBitrateAt] = static_cast<unsigned char>(std::min(255, header.bitrateKbps));
    const auto clamped = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 4095)); };
    putBigEndian(tag + kDelaysAt, clamped(delay) << 12 | clamped(padding), 3);
    tag[kMiscAt] = miscByte(header);
}

void sealTag(std::vector<unsigned char>& frame, size_t tagAt)
{
    putBigEndian(frame.data() + tagAt + kTagCrcAt, Mp3InfoFrame::crc16(frame.data(), tagAt + kTagCrcAt), 2);
}

} // namespace

uint16_t Mp3InfoFrame::crc16(const unsigned char* data, size_t count, uint16_t crc)
{
    static const std::array<uint16_t, 256> table = crcTable();
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::vector<unsigned char> Mp3InfoFrame::unfinished(const unsigned char header[4], int frameBytes, int delay)
{
    size_t infoAt = 0;
    std::vector<unsigned char> frame = emptyFrame(header, frameBytes, infoAt);
    if (frame.empty())
        return frame;
    // No flags: players find no fields, and so no tag either; the tag sits
    // where the finished frame will have it.
    const size_t tagAt = infoAt + kHeaderFields;
    writeTag(frame, tagAt, delay, 0);
    sealTag(frame, tagAt);
    return frame;
}

std::vector<unsigned char> Mp3InfoFrame::finished(const unsigned char header[4], int frameBytes, const Stream& stream)
{
    size_t infoAt = 0;
    std::vector<unsigned char> frame = emptyFrame(header, frameBytes, infoAt);
    if (frame.empty())
        return frame;
    unsigned char* info = frame.data() + infoAt;
    putBigEndian(info + 4, kFramesField | kBytesField | kTocField | kQualityField, 4);
    putBigEndian(info + 8, stream.frames, 4);
    putBigEndian(info + 12, stream.bytes, 4);
    // Every frame has the same length: the byte position is proportional.
    for (int i = 0; i < 100; ++i)
        info[16 + i] = static_cast<unsigned char>(i * 256 / 100);
    // The quality field (info + 116) stays 0: shine has no quality setting.
    const size_t tagAt = infoAt + kHeaderFields;
    writeTag(frame, tagAt, stream.delay, stream.padding);
    unsigned char* tag = frame.data() + tagAt;
    putBigEndian(tag + kMusicLengthAt, stream.bytes, 4);
    putBigEndian(tag + kMusicCrcAt, stream.musicCrc, 2);
    sealTag(frame, tagAt);
    return frame;
}

std::optional<Mp3InfoFrame::Fields> Mp3InfoFrame::parse(const unsigned char* frame, size_t size)
{
    if (size < 4)
        return std::nullopt;
    const std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(frame);
    if (!header || header->layer != 3)
        return std::nullopt;
    const size_t infoAt = 4 + static_cast<size_t>(header->sideInfoBytes());
    if (size < infoAt + kHeaderFields)
        return std::nullopt;
    // As libmpg123: only zeros between the header's checksum and the name.
    for (size_t i = 6; i < infoAt; ++i) {
        if (frame[i] != 0)
            return std::nullopt;
    }
    Fields fields;
    const unsigned char* info = frame + infoAt;
    if (std::memcmp(info, "Xing", 4) == 0)
        fields.vbr = true;
    else if (std::memcmp(info, "Info", 4) != 0)
        return std::nullopt;
    const uint32_t flags = bigEndian(info + 4, 4);
    size_t at = infoAt + 8;
    if (flags & kFramesField) {
        fields.frames = bigEndian(frame + at, 4);
        at += 4;
    }
    if (flags & kBytesField) {
        fields.bytes = bigEndian(frame + at, 4);
        at += 4;
    }
    if (flags & kTocField)
        at += 100;
    if (flags & kQualityField)
        at += 4;
    if (at + kTagBytes <= size && frame[at] != 0) {
        fields.hasTag = true;
        const uint32_t delays = bigEndian(frame + at + kDelaysAt, 3);
        fields.delay = static_cast<int>(delays >> 12);
        fields.padding = static_cast<int>(delays & 0xFFF);
        fields.misc = frame[at + kMiscAt];
    }
    // Our unfinished form: its tag is where a finished frame has it, and whole.
    const size_t tagAt = infoAt + kHeaderFields;
    if (flags == 0 && tagAt + kTagBytes <= size
        && std::memcmp(frame + tagAt, kEncoderVersion, sizeof kEncoderVersion) == 0
        && bigEndian(frame + tagAt + kTagCrcAt, 2) == crc16(frame, tagAt + kTagCrcAt)) {
        fields.unfinished = true;
        fields.delay = static_cast<int>(bigEndian(frame + tagAt + kDelaysAt, 3) >> 12);
        fields.misc = frame[tagAt + kMiscAt];
    }
    return fields;
}
