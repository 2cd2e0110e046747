#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// Reads a recording's audio for the view model's workers: interleaved 16-bit
// samples at the file's own rate. `open` may be called from any thread; each
// reader stays on the thread that opened it.
class DecoderService {
public:
    class Reader {
    public:
        virtual ~Reader() = default;
        virtual int channelCount() const = 0;
        // Up to `maxFrames` frames into `samples`; 0 at the end of the file,
        // negative on a decoding error.
        virtual int64_t read(int16_t* samples, int64_t maxFrames) = 0;
    };

    virtual ~DecoderService() = default;

    // Null when the file cannot be opened as audio.
    virtual std::unique_ptr<Reader> open(const QString& path) const = 0;
};
