#pragma once

#include "platform/media/Mp3Decoder.h"
#include "support/TestEnvironment.h"

#include <QFuture>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

// Steps that tests of a recorder on a real sound server share.
namespace RecorderTestSteps {

// The whole file as interleaved 44,100 Hz stereo; empty when it cannot be opened.
inline std::vector<int16_t> decode(const QString& path)
{
    Mp3Decoder decoder;
    if (!decoder.open(path, Mp3Decoder::SampleFormat::Int16, Mp3Decoder::Channels::Stereo))
        return {};
    std::vector<int16_t> samples;
    std::vector<int16_t> block(4096 * 2);
    for (;;) {
        const int64_t frames = decoder.read(block.data(), 4096);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + frames * 2);
    }
    return samples;
}

// Spins the event loop for `ms` milliseconds, so main-thread reports arrive.
inline void runFor(int ms)
{
    TestEnvironment::waitUntil([] { return false; }, ms);
}

// The future's result, with the event loop running meanwhile (up to 15 s).
template <typename T>
T await(QFuture<T> future)
{
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return future.isFinished(); }, 15000));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace RecorderTestSteps
