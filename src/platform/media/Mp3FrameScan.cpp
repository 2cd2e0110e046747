/*
 * Lets libmpg123 walk an open file frame by frame without decoding it, through reader callbacks
 * that use `pread` at a private position. It records where the first frame starts, how many frames
 * there are, their total samples, where the last one ends, and whether any gap lies between
 * frames. A failed `fstat` or handle creation returns the default scan: no frames, and both
 * offsets at -1.
 */
#include "platform/media/Mp3FrameScan.h"

#include <cerrno>
#include <mutex>

#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Source {
    int fd;
    int64_t size;
    int64_t position = 0;
};

mpg123_ssize_t readSource(void* handle, void* buffer, size_t bytes)
{
    auto* source = static_cast<Source*>(handle);
    for (;;) {
        // `pread` takes its offset from `source`, so the descriptor's own offset never moves.
        // Calls cut short by a signal are retried.
        const ssize_t got = ::pread(source->fd, buffer, bytes, static_cast<off_t>(source->position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            source->position += got;
        return got;
    }
}

off_t seekSource(void* handle, off_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    // `SEEK_END` counts from the size taken by `fstat` before the scan began.
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->position : source->size;
    if (base + offset < 0)
        return -1;
    source->position = base + offset;
    return static_cast<off_t>(source->position);
}

} // namespace

Mp3FrameScan Mp3FrameScan::of(int fd)
{
    static std::once_flag once;
    // `call_once` keeps library setup to one call, even when scans start on several threads.
    std::call_once(once, [] { mpg123_init(); });
    Mp3FrameScan scan;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return scan;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return scan;
    // As our reader reads a file whose Info frame it does not take at its
    // word: every frame of the one stream, untrimmed.
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN | MPG123_IGNORE_STREAMLENGTH, 0);
    Source source{fd, info.st_size};
    if (mpg123_replace_reader_handle(handle, readSource, seekSource, nullptr) == MPG123_OK
        && mpg123_open_handle(handle, &source) == MPG123_OK) {
        for (;;) {
            // Any other result, such as the end of the data or an error, ends the walk.
            const int result = mpg123_framebyframe_next(handle);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
            const int64_t at = mpg123_framepos(handle);
            mpg123_frameinfo frame{};
            mpg123_info(handle, &frame);
            if (scan.firstFrameAt < 0)
                scan.firstFrameAt = at;
            else if (at != scan.end)
                scan.contiguous = false;
            ++scan.frames;
            scan.samples += mpg123_spf(handle);
            scan.end = at + frame.framesize;
        }
        // The close only happens when the open succeeded; the handle is deleted on every path.
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return scan;
}
