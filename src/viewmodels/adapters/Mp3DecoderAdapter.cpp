/*
 * Opens a recording through an MP3 decoder asked for 16-bit integer samples and wraps it as the
 * decoder service's reader.
 */
#include "viewmodels/adapters/Mp3DecoderAdapter.h"

#include "platform/media/Mp3Decoder.h"

namespace {

class Mp3Reader : public DecoderService::Reader {
public:
    bool open(const QString& path) { return m_decoder.open(path, Mp3Decoder::SampleFormat::Int16); }
    int channelCount() const override { return m_decoder.channelCount(); }
    int64_t read(int16_t* samples, int64_t maxFrames) override { return m_decoder.read(samples, maxFrames); }

private:
    Mp3Decoder m_decoder;
};

} // namespace

std::unique_ptr<DecoderService::Reader> Mp3DecoderAdapter::open(const QString& path) const
{
    auto reader = std::make_unique<Mp3Reader>();
    // A file the decoder cannot open yields null, and the half-made reader is freed.
    if (!reader->open(path))
        return nullptr;
    return reader;
}
