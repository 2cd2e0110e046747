#include "platform/media/Mp3StreamLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a file at any offset through one window, so that a walk from frame
// to frame costs a system call per window rather than per frame.
class WindowReader {
public:
    explicit WindowReader(int fd) : m_fd(fd), m_window(kWindowBytes) { }

    // The `count` bytes at `offset`, or nullptr when the file ends before.
    const unsigned char* at(int64_t offset, size_t count)
    {
        if (count > kWindowBytes || offset < 0)
            return nullptr;
        if (offset < m_start || offset + int64_t(count) > m_start + int64_t(m_filled)) {
            m_start = offset;
            m_filled = 0;
            while (m_filled < kWindowBytes) {
                const ssize_t got = ::pread(m_fd, m_window.data() + m_filled, kWindowBytes - m_filled,
                                            static_cast<off_t>(offset + int64_t(m_filled)));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                m_filled += static_cast<size_t>(got);
            }
            if (m_filled < count)
                return nullptr;
        }
        return m_window.data() + (offset - m_start);
    }

private:
    static constexpr size_t kWindowBytes = 64 * 1024;
    int m_fd;
    std::vector<unsigned char> m_window;
    int64_t m_start = 0;
    size_t m_filled = 0;
};

// The size of the ID3v2 tag at `offset`, or 0 when none starts there.
int64_t id3v2Bytes(WindowReader& reader, int64_t offset)
{
    const unsigned char* b = reader.at(offset, 10);
    if (!b || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF)
        return 0;
    for (int i = 6; i < 10; ++i) {
        if (b[i] & 0x80)
            return 0;
    }
    const int64_t size = int64_t(b[6]) << 21 | int64_t(b[7]) << 14 | int64_t(b[8]) << 7 | b[9];
    const bool footer = b[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

uint32_t littleEndian(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Whether [from, to) holds trailing tags and zero bytes only.
bool onlyTagsBetween(WindowReader& reader, int64_t from, int64_t to)
{
    int64_t end = to;
    if (end - 128 >= from) {
        if (const unsigned char* b = reader.at(end - 128, 3); b && std::memcmp(b, "TAG", 3) == 0)
            end -= 128;
    }
    if (end - 32 >= from) {
        const unsigned char* b = reader.at(end - 32, 32);
        if (b && std::memcmp(b, "APETAGEX", 8) == 0) {
            // The size counts the items and this footer; a header may come first.
            const int64_t size = littleEndian(b + 12) + ((littleEndian(b + 20) & 0x80000000u) ? 32 : 0);
            if (size >= 32 && end - size >= from)
                end -= size;
        }
    }
    for (int64_t at = from; at < end;) {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(end - at, 4096));
        const unsigned char* b = reader.at(at, piece);
        if (!b || std::any_of(b, b + piece, [](unsigned char c) { return c != 0; }))
            return false;
        at += int64_t(piece);
    }
    return true;
}

} // namespace

Mp3StreamLayout Mp3StreamLayout::examine(int fd, bool firstFrameOnly)
{
    Mp3StreamLayout layout;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return layout;
    layout.fileSize = info.st_size;
    WindowReader reader(fd);

    int64_t offset = 0;
    for (int64_t tag; (tag = id3v2Bytes(reader, offset)) > 0;)
        offset += tag;
    const unsigned char* bytes = reader.at(offset, 4);
    const std::optional<Mp3FrameHeader> first = bytes ? Mp3FrameHeader::parse(bytes) : std::nullopt;
    if (!first) {
        layout.tail = Tail::other;
        return layout;
    }
    layout.audioStart = offset;
    layout.first = *first;
    if (const unsigned char* frame = reader.at(offset, static_cast<size_t>(first->frameBytes))) {
        layout.info = Mp3InfoFrame::parse(frame, static_cast<size_t>(first->frameBytes));
        if (layout.info) {
            layout.infoFrameBytes = first->frameBytes;
            offset += first->frameBytes;
        }
    }
    if (firstFrameOnly)
        return layout;

    layout.tail = Tail::nothing;
    for (;;) {
        const int64_t left = layout.fileSize - offset;
        if (left <= 0)
            break;
        const unsigned char* head = reader.at(offset, static_cast<size_t>(std::min<int64_t>(left, 4)));
        const std::optional<Mp3FrameHeader> header
            = head && left >= 4 ? Mp3FrameHeader::parse(head) : std::nullopt;
        if (header && header->sameStreamAs(*first)) {
            if (header->frameBytes <= left) {
                ++layout.audioFrames;
                offset += header->frameBytes;
                continue;
            }
            layout.tail = Tail::cutFrame;
            layout.missingBytes = static_cast<int>(header->frameBytes - left);
        } else if (left < 4 && head && head[0] == 0xFF && (left < 2 || (head[1] & 0xE0) == 0xE0)) {
            layout.tail = Tail::cutFrame; // not even its header is whole
        } else {
            layout.tail = onlyTagsBetween(reader, offset, layout.fileSize) ? Tail::tags : Tail::other;
        }
        break;
    }
    layout.streamEnd = offset;
    return layout;
}

bool Mp3StreamLayout::infoDelaysFit() const
{
    if (!info || !info->frames)
        return false;
    if (!info->hasTag)
        return true;
    // The decoder's own delay keeps the last samples after the stream's end;
    // padding that does not cover it points past the last decoded sample.
    const int64_t samples = int64_t(*info->frames) * first.samplesPerFrame;
    return info->padding >= Mp3InfoFrame::kDecoderDelay && int64_t(info->delay) + info->padding <= samples;
}

bool Mp3StreamLayout::infoAgreesWithStream() const
{
    if (!infoDelaysFit() || *info->frames != audioFrames)
        return false;
    if (tail != Tail::nothing && tail != Tail::tags)
        return false;
    if (info->bytes) {
        // Writers count the stream from the Info frame, some with the tags
        // around it.
        const int64_t bytes = *info->bytes;
        if (bytes != streamEnd - audioStart && bytes != streamEnd && bytes != fileSize
            && bytes != fileSize - audioStart)
            return false;
    }
    return true;
}
