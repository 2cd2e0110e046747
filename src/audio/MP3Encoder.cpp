#include "audio/MP3Encoder.h"

#include "platform/media/Mp3Finisher.h"
#include "platform/media/Mp3InfoFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <shine/layer3.h>
}

namespace {

Error fileError(const QString& what, int error)
{
    return Error(QStringLiteral("MP3Encoder"), 2, what + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

MP3Encoder::MP3Encoder(const QString& outputPath, int sampleRate, int bitrate, int channels)
    : m_path(outputPath)
    , m_sampleRate(sampleRate)
    , m_channels(channels == 1 ? 1 : 2)
    , m_bitrate(bitrate)
    , m_headroom(sampleRate, channels)
{
    const QString folder = QFileInfo(outputPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("FileManager"), EACCES, QStringLiteral("Could not create the folder ") + folder);
    const QByteArray path = QFile::encodeName(outputPath);
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        throw fileError(QStringLiteral("Could not replace the file: "), errno);
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw fileError(QStringLiteral("Could not create the file: "), errno);

    shine_config_t config{};
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.wave.channels = m_channels == 1 ? PCM_MONO : PCM_STEREO;
    config.wave.samplerate = sampleRate;
    config.mpeg.mode = m_channels == 1 ? MONO : STEREO;
    config.mpeg.bitr = bitrate;
    config.mpeg.emph = NONE;
    config.mpeg.copyright = 0;
    config.mpeg.original = 1;
    // shine leaves the check of its settings to the caller.
    const int version = shine_check_config(sampleRate, bitrate);
    if (version >= 0)
        m_shine = shine_initialise(&config);
    if (!m_shine) {
        ::close(m_fd);
        m_fd = -1;
        throw Error(QStringLiteral("MP3Encoder"), 1, QStringLiteral("Failed to initialize shine MP3 encoder."));
    }
    m_samplesPerPass = shine_samples_per_pass(m_shine);
    m_frameBytes = (version == MPEG_I ? 144 : 72) * bitrate * 1000 / sampleRate;
    m_pcmBuffer.reserve(static_cast<size_t>(m_samplesPerPass * m_channels));
}

MP3Encoder::~MP3Encoder()
{
    try {
        finishLocked();
    } catch (const Error&) {
        // Nobody is left to tell; the owner that cares calls finish() itself.
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void MP3Encoder::throwIfFailed() const
{
    if (m_writeError)
        throw *m_writeError;
}

void MP3Encoder::writeBytes(const unsigned char* data, int count)
{
    size_t remaining = count > 0 ? static_cast<size_t>(count) : 0;
    while (remaining > 0) {
        const ssize_t written = ::write(m_fd, data, remaining);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_writeError = fileError(QStringLiteral("Could not write the MP3 file: "), errno);
            cutToWholeFrames();
            throw *m_writeError;
        }
        trackFrames(data, static_cast<size_t>(written));
        if (!m_infoHeader.empty())
            m_musicCrc = Mp3InfoFrame::crc16(data, static_cast<size_t>(written), m_musicCrc);
        data += written;
        remaining -= static_cast<size_t>(written);
    }
}

void MP3Encoder::trackFrames(const unsigned char* data, size_t count)
{
    // The first three header bytes give a frame's length: fixed for our
    // settings, plus the padding bit.
    while (m_framesTracked && m_nextFrameStart + static_cast<uint64_t>(m_headerFill) < m_bytesWritten + count) {
        size_t at = static_cast<size_t>(m_nextFrameStart + static_cast<uint64_t>(m_headerFill) - m_bytesWritten);
        while (m_headerFill < 3 && at < count)
            m_header[m_headerFill++] = data[at++];
        if (m_headerFill < 3)
            break;
        if (m_header[0] != 0xFF || (m_header[1] & 0xE0) != 0xE0) {
            m_framesTracked = false; // not a layout we know; leave the file as it is
            break;
        }
        m_frameInProgressStart = m_nextFrameStart;
        m_nextFrameStart += static_cast<uint64_t>(m_frameBytes) + ((m_header[2] >> 1) & 1);
        m_headerFill = 0;
    }
    m_bytesWritten += count;
}

void MP3Encoder::cutToWholeFrames()
{
    // A frame cut short by a full disk would be the file's last, broken one;
    // without it every frame before decodes. Shrinking needs no free space.
    if (!m_framesTracked)
        return;
    uint64_t end = m_bytesWritten;
    if (m_headerFill > 0)
        end = m_nextFrameStart;
    else if (m_bytesWritten < m_nextFrameStart)
        end = m_frameInProgressStart;
    if (end < m_bytesWritten && ::ftruncate(m_fd, static_cast<off_t>(end)) == 0) {
        m_bytesWritten = end;
        m_nextFrameStart = end;
        m_headerFill = 0;
    }
}

void MP3Encoder::completeLastFrame()
{
    // shine's flush leaves the last frame's final bits (under four bytes) in
    // its bit cache, and a decoder drops a frame shorter than its header says.
    // One bits stand in for them: they decode as zero values or are stuffing.
    if (!m_framesTracked || m_headerFill != 0 || m_bytesWritten >= m_nextFrameStart)
        return;
    const uint64_t missing = m_nextFrameStart - m_bytesWritten;
    if (missing > 4)
        return;
    const unsigned char ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    writeBytes(ones, static_cast<int>(missing));
}

void MP3Encoder::encodePass(int16_t* samples)
{
    int written = 0;
    unsigned char* data = shine_encode_buffer_interleaved(m_shine, samples, &written);
    // The Info frame goes first, before the first audio frame or never.
    if (m_passes++ == 0 && data && written >= 4 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)
        writeInfoFrame(data);
    if (data && written >= 1)
        writeBytes(data, written);
}

int MP3Encoder::delay() const
{
    return static_cast<int>(m_headroom.latencyFrames()) + kShineDelay - Mp3InfoFrame::kDecoderDelay;
}

void MP3Encoder::writeInfoFrame(const unsigned char* streamHeader)
{
    // Its fields are filled in by finish(); until then it tells players
    // nothing, so an unfinished file reads as one without it, and holds
    // what it takes to finish it after a crash (see Mp3Finisher).
    const std::vector<unsigned char> frame = Mp3InfoFrame::unfinished(streamHeader, m_frameBytes, delay());
    if (frame.empty())
        return;
    writeBytes(frame.data(), static_cast<int>(frame.size()));
    m_infoHeader.assign(streamHeader, streamHeader + 4);
}

void MP3Encoder::completeInfoFrame()
{
    if (m_infoHeader.empty() || !m_framesTracked)
        return;
    Mp3InfoFrame::Stream stream;
    stream.frames = static_cast<uint32_t>(m_passes);
    stream.bytes = static_cast<uint32_t>(std::min<uint64_t>(m_bytesWritten, UINT32_MAX));
    stream.musicCrc = m_musicCrc;
    stream.delay = delay();
    stream.padding = static_cast<int>(m_passes * static_cast<uint64_t>(m_samplesPerPass) - m_framesIn)
        - stream.delay;
    const std::vector<unsigned char> frame = Mp3InfoFrame::finished(m_infoHeader.data(), m_frameBytes, stream);
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t written = ::pwrite(m_fd, frame.data() + done, frame.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_writeError = fileError(QStringLiteral("Could not write the MP3 file: "), errno);
            throw *m_writeError;
        }
        done += static_cast<size_t>(written);
    }
}

void MP3Encoder::take(const int16_t* samples, size_t count)
{
    // Shaped as they arrive, a pass at a time; shine gets whole passes.
    const size_t pass = static_cast<size_t>(m_samplesPerPass * m_channels);
    while (count > 0) {
        const size_t n = std::min(pass - m_pcmBuffer.size(), count);
        const size_t at = m_pcmBuffer.size();
        m_pcmBuffer.resize(at + n);
        m_headroom.process(samples, m_pcmBuffer.data() + at, n / static_cast<size_t>(m_channels));
        samples += n;
        count -= n;
        if (m_pcmBuffer.size() == pass) {
            encodePass(m_pcmBuffer.data());
            m_pcmBuffer.clear();
        }
    }
}

void MP3Encoder::encode(const int16_t* interleavedSamples, size_t count)
{
    std::lock_guard lock(m_lock);
    throwIfFailed();
    if (!m_shine || count == 0)
        return;
    const auto channels = static_cast<size_t>(m_channels);
    m_framesIn += (static_cast<size_t>(m_partialCount) + count) / channels;
    // A frame split between calls is put together first.
    if (m_partialCount > 0) {
        while (m_partialCount < m_channels && count > 0) {
            m_partialFrame[m_partialCount++] = *interleavedSamples++;
            --count;
        }
        if (m_partialCount < m_channels)
            return;
        take(m_partialFrame, channels);
        m_partialCount = 0;
    }
    const size_t whole = count - count % channels;
    take(interleavedSamples, whole);
    for (size_t i = whole; i < count; ++i)
        m_partialFrame[m_partialCount++] = interleavedSamples[i];
}

uint64_t MP3Encoder::framesEncoded() const
{
    std::lock_guard lock(m_lock);
    return m_framesIn;
}

void MP3Encoder::finish()
{
    std::lock_guard lock(m_lock);
    finishLocked();
}

void MP3Encoder::finishLocked()
{
    if (!m_shine) {
        throwIfFailed();
        return;
    }
    // After a failed write the rest is not written, but the encoder and the
    // file are still released before the error is reported.
    if (!m_writeError) {
        try {
            // Silence after the audio until the decoded stream holds all of
            // it: the limiter's delay and shine's, in whole passes.
            if (m_framesIn > 0) {
                const auto passFrames = static_cast<uint64_t>(m_samplesPerPass);
                const uint64_t needed = m_framesIn + m_headroom.latencyFrames() + kShineDelay;
                const uint64_t target = (needed + passFrames - 1) / passFrames * passFrames;
                const std::vector<int16_t> silence(static_cast<size_t>(m_samplesPerPass * m_channels), 0);
                for (uint64_t fed = m_passes * passFrames + m_pcmBuffer.size() / static_cast<size_t>(m_channels);
                     fed < target;) {
                    const uint64_t n = std::min<uint64_t>(target - fed, passFrames);
                    take(silence.data(), static_cast<size_t>(n) * static_cast<size_t>(m_channels));
                    fed += n;
                }
            }
            int written = 0;
            unsigned char* data = shine_flush(m_shine, &written);
            if (data && written >= 1)
                writeBytes(data, written);
            completeLastFrame();
            completeInfoFrame();
        } catch (const Error&) {
            // Kept in m_writeError.
        }
    }
    m_pcmBuffer.clear();
    shine_close(m_shine);
    m_shine = nullptr;

    // A file that never reached the disk is not a saved recording.
    const int syncResult = ::fsync(m_fd);
    const int syncError = errno;
    const int closeResult = ::close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (!m_writeError && syncResult != 0 && syncError != EINVAL && syncError != EROFS)
        m_writeError = fileError(QStringLiteral("Could not write the MP3 file: "), syncError);
    if (!m_writeError && closeResult != 0 && closeError != EINTR)
        m_writeError = fileError(QStringLiteral("Could not write the MP3 file: "), closeError);
    // What did reach the file is a recording of its own: it gets the Info
    // frame that describes it, in place, with no space needed.
    if (m_writeError && !m_infoHeader.empty())
        Mp3Finisher::finish(m_path);
    throwIfFailed();
}
