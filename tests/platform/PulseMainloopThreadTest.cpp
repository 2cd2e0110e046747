#include "platform/pulse/PulseMainloopThread.h"

#include <gtest/gtest.h>

#include <pulse/timeval.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto interval = std::chrono::milliseconds(20);

// A pipe read one byte per turn of the loop, as libpulse reads one message
// from the server per turn; the turns are timed.
struct OneByteReader {
    int fds[2] = {-1, -1};
    std::vector<Clock::time_point> reads;

    OneByteReader()
    {
        EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    }
    // Turns that come more than 5 ms after the one before, from `from` on.
    int wakesBetween(Clock::time_point from, Clock::time_point to) const
    {
        int wakes = 0;
        for (size_t i = 0; i < reads.size(); ++i) {
            if (reads[i] >= from && reads[i] < to && (i == 0 || reads[i] - reads[i - 1] > std::chrono::milliseconds(5)))
                ++wakes;
        }
        return wakes;
    }
    ~OneByteReader()
    {
        close(fds[0]);
        close(fds[1]);
    }
    static void onReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata)
    {
        char byte = 0;
        if (read(fd, &byte, 1) == 1)
            static_cast<OneByteReader*>(userdata)->reads.push_back(Clock::now());
    }
};

} // namespace

TEST(PulseMainloopThread, TakesEverythingWaitingAtOnceAndWakesAtMostOnceAnInterval)
{
    PulseMainloopThread loop("test-loop", interval, interval);
    OneByteReader reader;
    loop.lock();
    pa_io_event* event = loop.api()->io_new(loop.api(), reader.fds[0], PA_IO_EVENT_INPUT, &OneByteReader::onReadable, &reader);
    loop.unlock();
    loop.start();

    // A byte every millisecond for a second: the loop wakes about fifty
    // times, and each wake takes every byte that is waiting.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(write(reader.fds[1], "x", 1), 1);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i + 1));
    }
    // Two hundred at once: all taken within one wake.
    const Clock::time_point burst = Clock::now();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(write(reader.fds[1], "x", 1), 1);
    std::this_thread::sleep_for(4 * interval);

    loop.lock();
    const std::vector<Clock::time_point> reads = reader.reads;
    loop.api()->io_free(event);
    loop.unlock();
    loop.stop();

    ASSERT_EQ(reads.size(), 1200u) << "every byte was read";
    int wakes = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        if (i == 0 || reads[i] - reads[i - 1] > std::chrono::milliseconds(5))
            ++wakes;
    }
    EXPECT_LE(wakes, 100) << "wakes during a second of a byte every millisecond (a thousand without the pause)";
    EXPECT_LT(reads.back() - burst, 2 * interval) << "the burst waited for one wake at most";
}

TEST(PulseMainloopThread, ATimerStillFiresOnTimeBetweenWakes)
{
    // A long pause, so that waiting it out could not pass for a busy machine.
    constexpr auto longInterval = std::chrono::milliseconds(300);
    PulseMainloopThread loop("test-loop", longInterval, longInterval);
    OneByteReader reader;
    std::atomic<int64_t> lateMicroseconds{-1};
    struct Due {
        std::atomic<int64_t>* late;
        timeval at;
    } due{&lateMicroseconds, {}};
    loop.start();
    // A wake just happened (a byte), and a timer is due 5 ms later.
    loop.lock();
    pa_io_event* event = loop.api()->io_new(loop.api(), reader.fds[0], PA_IO_EVENT_INPUT, &OneByteReader::onReadable, &reader);
    loop.unlock();
    ASSERT_EQ(write(reader.fds[1], "x", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    loop.lock();
    pa_gettimeofday(&due.at);
    pa_timeval_add(&due.at, 5000);
    pa_time_event* timer = loop.api()->time_new(
        loop.api(), &due.at,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* d = static_cast<Due*>(userdata);
            timeval now{};
            pa_gettimeofday(&now);
            d->late->store(pa_timeval_cmp(&now, &d->at) >= 0 ? int64_t(pa_timeval_diff(&now, &d->at)) : 0);
        },
        &due);
    loop.unlock();
    std::this_thread::sleep_for(2 * longInterval);
    loop.lock();
    loop.api()->time_free(timer);
    loop.api()->io_free(event);
    loop.unlock();
    loop.stop();
    ASSERT_GE(lateMicroseconds.load(), 0) << "the timer fired";
    EXPECT_LT(lateMicroseconds.load(), 100000) << "microseconds late (the rest of the pause is about 290,000)";
}

TEST(PulseMainloopThread, OthersTakeTheLockWhileItWaits)
{
    PulseMainloopThread loop("test-loop", interval, interval);
    loop.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(loop.isInThread());
    const Clock::time_point before = Clock::now();
    for (int i = 0; i < 20; ++i) {
        loop.lock();
        loop.unlock();
    }
    EXPECT_LT(Clock::now() - before, interval) << "the lock is free while the loop sleeps";
    std::atomic<bool> inThread{false};
    loop.lock();
    loop.api()->defer_new(
        loop.api(),
        [](pa_mainloop_api* api, pa_defer_event* event, void* userdata) {
            *static_cast<std::atomic<bool>*>(userdata) = true;
            api->defer_free(event);
        },
        &inThread);
    loop.unlock();
    std::this_thread::sleep_for(3 * interval);
    EXPECT_TRUE(inThread.load());
    loop.stop();
}

TEST(PulseMainloopThread, WakesAtTheSteadyPaceUnlessAskedOrHeldQuick)
{
    constexpr auto quick = std::chrono::milliseconds(20);
    constexpr auto steady = std::chrono::milliseconds(100);
    PulseMainloopThread loop("test-loop", quick, steady);
    OneByteReader reader;
    loop.lock();
    pa_io_event* event = loop.api()->io_new(loop.api(), reader.fds[0], PA_IO_EVENT_INPUT, &OneByteReader::onReadable, &reader);
    loop.unlock();
    loop.start();

    // A byte every millisecond throughout, as a recording's pieces come.
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; feeding; ++i) {
            if (write(reader.fds[1], "x", 1) != 1)
                break;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i + 1));
        }
    });
    // The request above (io_new) made it quick for a moment; then a second
    // of only the stream.
    std::this_thread::sleep_for(PulseMainloopThread::quickSpell + 2 * steady);
    const Clock::time_point steadyFrom = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A request from here: quick for a moment.
    const Clock::time_point askedAt = Clock::now();
    loop.lock();
    loop.unlock();
    std::this_thread::sleep_for(PulseMainloopThread::quickSpell);
    const Clock::time_point spellEnd = Clock::now();
    std::this_thread::sleep_for(2 * steady);
    // Held quick: quick until let go, with no request meanwhile.
    loop.holdQuickWakes();
    const Clock::time_point heldFrom = Clock::now() + steady;
    std::this_thread::sleep_for(steady + std::chrono::milliseconds(600));
    const Clock::time_point heldTo = Clock::now();
    loop.releaseQuickWakes();
    feeding = false;
    feeder.join();

    loop.lock();
    const int steadyWakes = reader.wakesBetween(steadyFrom, steadyFrom + std::chrono::seconds(1));
    const int askedWakes = reader.wakesBetween(askedAt, spellEnd);
    const int heldWakes = reader.wakesBetween(heldFrom, heldTo);
    loop.api()->io_free(event);
    loop.unlock();
    loop.stop();

    // A busy machine can only make wakes later, so fewer: the upper bound
    // is strict and the lower ones loose.
    EXPECT_LE(steadyWakes, 13) << "a second of the stream alone wakes about ten times";
    EXPECT_GE(askedWakes, 5) << "the moment after a request wakes about fifteen times";
    EXPECT_GE(heldWakes, 10) << "600 ms held quick wake about thirty times";
}
