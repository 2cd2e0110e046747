#include "platform/media/Mp3Finisher.h"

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

    int64_t streamEnd = layout.streamEnd;
    int64_t fileSize = layout.fileSize;
    int64_t frames = layout.audioFrames;
    switch (layout.tail) {
    case Mp3StreamLayout::Tail::nothing:
    case Mp3StreamLayout::Tail::tags:
        break;
    case Mp3StreamLayout::Tail::cutFrame: {
        const int missing = layout.missingBytes;
        const unsigned char ones[kMostBytesCompleted] = {0xFF, 0xFF, 0xFF, 0xFF};
        if (missing > 0 && missing <= kMostBytesCompleted
            && writeAt(fd.get(), ones, static_cast<size_t>(missing), layout.fileSize)) {
            streamEnd = fileSize = layout.fileSize + missing;
            ++frames;
        } else if (::ftruncate(fd.get(), static_cast<off_t>(streamEnd)) != 0) {
            return failure("Could not cut the file's last frame: ");
        } else {
            fileSize = streamEnd;
        }
        break;
    }
    case Mp3StreamLayout::Tail::other:
        return {Outcome::notOurs, {}};
    }
    // The frames are whole on disk before the Info frame speaks of them.
    if (::fdatasync(fd.get()) != 0 && errno != EINVAL)
        return failure("Could not write the file: ");

    const int delay = layout.info->delay;
    const int64_t samples = frames * layout.first.samplesPerFrame;
    // Too little audio for its own delay: it reads whole, with no Info frame's word.
    if (samples < int64_t(delay) + Mp3InfoFrame::kDecoderDelay)
        return {Outcome::finished, {}};

    const int64_t musicStart = layout.audioStart + layout.infoFrameBytes;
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
