#include "platform/media/Mp3Finisher.h"

#include "platform/media/Mp3FrameHeader.h"
#include "platform/media/Mp3FrameScan.h"
#include "platform/media/Mp3InfoFrame.h"
#include "platform/media/Mp3StreamLayout.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The encoder completes a last frame short of under four bytes (what shine
// still held) with one bits; a frame missing more is cut off.
constexpr int kMostBytesCompleted = 4;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Mp3Finisher::Result failure(const char* what)
{
    return {Mp3Finisher::Outcome::failed, QString::fromUtf8(what) + QString::fromLocal8Bit(std::strerror(errno))};
}

bool writeAt(int fd, const unsigned char* data, size_t count, int64_t offset)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// CRC-16 of [from, to), as the Info frame's music CRC.
bool crcOf(int fd, int64_t from, int64_t to, uint16_t& crc)
{
    std::vector<unsigned char> buffer(64 * 1024);
    crc = 0;
    for (int64_t at = from; at < to;) {
        const auto wanted = static_cast<size_t>(std::min<int64_t>(to - at, int64_t(buffer.size())));
        const ssize_t got = ::pread(fd, buffer.data(), wanted, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        crc = Mp3InfoFrame::crc16(buffer.data(), static_cast<size_t>(got), crc);
        at += got;
    }
    return true;
}

// Whether `bytes` hold, after their first, a whole frame that other readers
// (ffmpeg) would find: one that ends where they end or where a frame like it
// begins. Bytes of a frame cut short, being coded audio, seldom look so.
bool holdsWholeFrame(const std::vector<unsigned char>& bytes)
{
    for (size_t at = 1; at + 4 <= bytes.size(); ++at) {
        const std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(bytes.data() + at);
        if (!header)
            continue;
        const size_t end = at + size_t(header->frameBytes);
        if (end == bytes.size())
            return true;
        if (end + 4 <= bytes.size()) {
            const std::optional<Mp3FrameHeader> next = Mp3FrameHeader::parse(bytes.data() + end);
            if (next && next->sameStreamAs(*header))
                return true;
        }
    }
    return false;
}

} // namespace

Mp3Finisher::Result Mp3Finisher::finish(const QString& path)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return failure("Could not open the file: ");
    const Mp3StreamLayout layout = Mp3StreamLayout::examine(fd.get());
    if (!layout.hasFrames() || !layout.info)
        return {Outcome::notOurs, {}};
    if (!layout.info->unfinished)
        return {layout.infoAgreesWithStream() ? Outcome::alreadyFinished : Outcome::notOurs, {}};

    if (layout.tail == Mp3StreamLayout::Tail::other)
        return {Outcome::notOurs, {}};
    // libmpg123 must find the very frames the walk found: bytes after the
    // last whole frame that it reads as audio (junk that only looks like the
    // start of a frame) are not ours to cut, and frames it reads otherwise
    // would make the count written wrong.
    const int64_t musicStart = layout.audioStart + layout.infoFrameBytes;
    const int samplesPerFrame = layout.first.samplesPerFrame;
    const auto readAsWalked = [&](int64_t frames, int64_t end) {
        const Mp3FrameScan scan = Mp3FrameScan::of(fd.get());
        if (frames == 0)
            return scan.frames == 0;
        return scan.frames == frames && scan.contiguous && scan.firstFrameAt == musicStart && scan.end == end
            && scan.samples == frames * samplesPerFrame;
    };
    if (!readAsWalked(layout.audioFrames, layout.streamEnd))
        return {Outcome::notOurs, {}};

    int64_t streamEnd = layout.streamEnd;
    int64_t fileSize = layout.fileSize;
    int64_t frames = layout.audioFrames;
    if (layout.tail == Mp3StreamLayout::Tail::cutFrame) {
        std::vector<unsigned char> cut(static_cast<size_t>(layout.fileSize - streamEnd));
        if (::pread(fd.get(), cut.data(), cut.size(), static_cast<off_t>(streamEnd)) != ssize_t(cut.size()))
            return failure("Could not read the file: ");
        // A whole frame inside it is audio that other readers (ffmpeg) find:
        // no frame cut short, and not ours to complete or cut.
        if (holdsWholeFrame(cut))
            return {Outcome::notOurs, {}};
        const int missing = layout.missingBytes;
        const unsigned char ones[kMostBytesCompleted] = {0xFF, 0xFF, 0xFF, 0xFF};
        if (missing > 0 && missing <= kMostBytesCompleted
            && writeAt(fd.get(), ones, static_cast<size_t>(missing), layout.fileSize)
            && readAsWalked(frames + 1, layout.fileSize + missing)) {
            streamEnd = fileSize = layout.fileSize + missing;
            ++frames;
        } else {
            // Cut off: libmpg123 read no frame in it, so the file reads as
            // before; should it read otherwise without, the bytes go back.
            if (::ftruncate(fd.get(), static_cast<off_t>(streamEnd)) != 0)
                return failure("Could not cut the file's last frame: ");
            if (!readAsWalked(frames, streamEnd)) {
                if (!writeAt(fd.get(), cut.data(), cut.size(), streamEnd))
                    return failure("Could not write the file: ");
                return {Outcome::notOurs, {}};
            }
            fileSize = streamEnd;
        }
    }
    // The frames are whole on disk before the Info frame speaks of them.
    if (::fdatasync(fd.get()) != 0 && errno != EINVAL)
        return failure("Could not write the file: ");

    const int delay = layout.info->delay;
    const int64_t samples = frames * layout.first.samplesPerFrame;
    // Too little audio for its own delay: it reads whole, with no Info frame's word.
    if (samples < int64_t(delay) + Mp3InfoFrame::kDecoderDelay)
        return {Outcome::finished, {}};

    Mp3InfoFrame::Stream stream;
    stream.frames = static_cast<uint32_t>(std::min<int64_t>(frames, UINT32_MAX));
    stream.bytes = static_cast<uint32_t>(std::min<int64_t>(fileSize - layout.audioStart, UINT32_MAX));
    if (!crcOf(fd.get(), musicStart, streamEnd, stream.musicCrc))
        return failure("Could not read the file: ");
    // Every sample decoded is audio that was handed in: the writer's padding
    // never reached the file, only the decoder's own delay follows the audio.
    stream.delay = delay;
    stream.padding = Mp3InfoFrame::kDecoderDelay;

    unsigned char header[4];
    if (::pread(fd.get(), header, sizeof header, static_cast<off_t>(layout.audioStart)) != sizeof header)
        return failure("Could not read the file: ");
    const std::vector<unsigned char> frame
        = Mp3InfoFrame::finished(header, static_cast<int>(layout.infoFrameBytes), stream);
    if (frame.empty())
        return {Outcome::notOurs, {}};
    if (!writeAt(fd.get(), frame.data(), frame.size(), layout.audioStart))
        return failure("Could not write the file: ");
    if (::fdatasync(fd.get()) != 0 && errno != EINVAL)
        return failure("Could not write the file: ");
    return {Outcome::finished, {}};
}
