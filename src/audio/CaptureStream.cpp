#include "audio/CaptureStream.h"

#include "common/SerialQueue.h"
#include "platform/pulse/PulseRecordStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Ids of the streams every capture opens, unique in the process.
std::atomic<uint64_t> lastStreamId{0};

// How long a stream being replaced waits for the new one's first piece.
constexpr auto takeOverWait = std::chrono::milliseconds(400);

CapturedBuffer bufferOf(uint64_t streamId, const PulseRecordStream::Delivery& delivery, double arrivalSeconds)
{
    const QByteArray& interleavedFloats = delivery.interleavedFloats;
    CapturedBuffer buffer;
    buffer.sampleRate = PulseRecordStream::sampleRate;
    buffer.isFloat = true;
    buffer.isNonInterleaved = false;
    buffer.channelsPerFrame = PulseRecordStream::channels;
    buffer.frameCount = int(interleavedFloats.size() / qsizetype(sizeof(float) * PulseRecordStream::channels));
    buffer.buffers = {interleavedFloats};
    buffer.timing.streamId = streamId;
    buffer.timing.firstFrame = delivery.firstFrame;
    buffer.timing.arrivalSeconds = arrivalSeconds;
    buffer.timing.placedWhereHeard = delivery.reportsWhereHeard;
    buffer.timing.reports.reserve(delivery.reports.size());
    for (const PulseRecordStream::TimingReport& report : delivery.reports)
        buffer.timing.reports.push_back({report.frame, report.seconds});
    return buffer;
}

// Tells the opener when a new stream has delivered for the first time.
class FirstDelivery {
public:
    void arrived()
    {
        if (m_arrived.exchange(true))
            return;
        std::lock_guard lock(m_mutex);
        m_condition.notify_all();
    }
    void waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait_for(lock, limit, [this] { return m_arrived.load(); });
    }

private:
    std::atomic<bool> m_arrived{false};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

} // namespace

CaptureStream::CaptureStream(SerialQueue& queue, QString streamName, BufferHandler onBuffer, EndHandler onEnded)
    : m_queue(queue)
    , m_streamName(std::move(streamName))
    , m_onBuffer(std::move(onBuffer))
    , m_onEnded(std::move(onEnded))
{
}

CaptureStream::~CaptureStream() = default;

void CaptureStream::drainDeliveries()
{
    if (m_deliveryQueue && m_deliveryQueue != &m_queue)
        m_deliveryQueue->sync([] {});
}

void CaptureStream::open(const QString& sourceName)
{
    const int generation = ++m_lastGeneration;
    const uint64_t streamId = ++lastStreamId;
    SerialQueue* deliveryQueue = m_deliveryQueue ? m_deliveryQueue : &m_queue;
    PulseRecordStream::Options options;
    options.sourceName = sourceName;
    options.streamName = m_streamName;
    options.dontMove = true;
    auto firstDelivery = std::make_shared<FirstDelivery>();
    auto stream = std::make_unique<PulseRecordStream>(
        options,
        [this, streamId, deliveryQueue, firstDelivery](const PulseRecordStream::Delivery& delivery) {
            firstDelivery->arrived();
            // Both streams deliver while one takes over from the other: each
            // piece says which stream it comes from and where it lies in it,
            // and the receiver places both by when they were captured.
            const double arrival = PulseRecordStream::steadySeconds();
            deliveryQueue->post(
                [this, streamId, delivery, arrival] { m_onBuffer(bufferOf(streamId, delivery, arrival)); });
        },
        [this, generation](const Error& error) {
            m_queue.post([this, generation, error] {
                if (generation == m_openGeneration)
                    m_onEnded(error);
            });
        });
    stream->open();
    // The stream being replaced goes on until the new one has handed over
    // its first piece: what the old one captured just before closing is still
    // on its way, and the new one may not have captured it.
    if (m_stream)
        firstDelivery->waitFor(takeOverWait);
    close();
    m_stream = std::move(stream);
    m_openGeneration = generation;
    m_isOpen = true;
}

void CaptureStream::close()
{
    if (!m_stream)
        return;
    // Its last few frames still count: a stream that takes over has not
    // necessarily captured them.
    m_stream->deliverPending();
    m_stream->close();
    m_stream.reset();
    m_isOpen = false;
    m_openGeneration = 0; // an end already on its way is no longer news
}

void CaptureStream::deliverPending()
{
    if (m_stream)
        m_stream->deliverPending();
}

QString CaptureStream::sourceName() const
{
    return m_stream ? m_stream->sourceName() : QString();
}
