#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/EncoderHeadroom.h"
#include "common/Error.h"

struct shine_global_flags;

// Writes one MP3 file from interleaved signed 16-bit samples handed in pieces
// of any length. Samples are buffered into whole encoder passes; each pass's
// bytes reach the file at once, so an interrupted process leaves every whole
// pass on disk. Safe to call from several threads.
//
// What it writes decodes at the level it was given, with peaks held at
// `EncoderHeadroom::kCeiling` (see there), and lines up with it to the
// sample in players that honour the Info frame at its start (libmpg123 with
// gapless decoding, ffmpeg): that frame holds the encoder's delay and the
// padding after the audio, filled in by `finish`.
class MP3Encoder {
public:
    // Creates the folder, replaces any file at `outputPath` and starts the
    // encoder. Throws `Error` ("MP3Encoder", 1) when shine refuses the settings,
    // or a file-system error.
    MP3Encoder(const QString& outputPath, int sampleRate = 44100, int bitrate = 192, int channels = 2);
    ~MP3Encoder();
    MP3Encoder(const MP3Encoder&) = delete;
    MP3Encoder& operator=(const MP3Encoder&) = delete;

    // Throws `Error` ("MP3Encoder", 2) when the file cannot be written (a full
    // disk, a removed file system); the file then ends with the last whole
    // frame written before, so it still plays, and every later call throws the
    // same error.
    void encode(const int16_t* interleavedSamples, size_t count);
    void encode(const std::vector<int16_t>& interleavedSamples)
    {
        encode(interleavedSamples.data(), interleavedSamples.size());
    }
    // Adds silence until the decoded stream holds all the audio given (the
    // delays of the limiter and of shine, in whole passes), flushes, fills in
    // the Info frame, syncs and closes. A second call does nothing; so does
    // `encode` afterwards. Throws like `encode`; the file is then finished as
    // far as it was written (see Mp3Finisher), so players read it at the
    // length of the audio it holds.
    void finish();

    // Samples by which shine's decoded output lags its input.
    static constexpr int kShineDelay = 1057;

    // Frames (samples per channel) handed in so far: what the finished file
    // decodes to in players that honour its Info frame.
    uint64_t framesEncoded() const;

    int samplesPerPass() const { return m_samplesPerPass; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

private:
    // Samples of the decoded stream before the first one handed in, the
    // decoder's own not counted.
    int delay() const;
    void finishLocked();
    void writeBytes(const unsigned char* data, int count);
    void trackFrames(const unsigned char* data, size_t count);
    void completeLastFrame();
    void cutToWholeFrames();
    void encodePass(int16_t* samples);
    void take(const int16_t* samples, size_t count);
    void writeInfoFrame(const unsigned char* streamHeader);
    void completeInfoFrame();
    void throwIfFailed() const;

    shine_global_flags* m_shine = nullptr;
    int m_fd = -1;
    QString m_path;
    int m_sampleRate;
    int m_channels;
    int m_bitrate;
    // Shaped samples of the pass under way.
    std::vector<int16_t> m_pcmBuffer;
    EncoderHeadroom m_headroom;
    // The first samples of a frame split between calls.
    int16_t m_partialFrame[2] = {};
    int m_partialCount = 0;
    uint64_t m_framesIn = 0;   // frames handed in by the caller
    uint64_t m_passes = 0;     // passes encoded
    std::vector<unsigned char> m_infoHeader; // the stream's frame header, once the Info frame is written
    uint16_t m_musicCrc = 0;
    int m_samplesPerPass = 0;
    std::optional<Error> m_writeError;
    // Frame boundaries of what was written, to complete the last frame.
    uint64_t m_bytesWritten = 0;
    uint64_t m_nextFrameStart = 0;
    uint64_t m_frameInProgressStart = 0; // of the last frame whose header was seen
    int m_frameBytes = 0; // without the padding byte
    unsigned char m_header[3] = {};
    int m_headerFill = 0;
    bool m_framesTracked = true;
    mutable std::mutex m_lock;
};
