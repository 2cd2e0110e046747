/*
 * Implements the test clock. repeat stores each timer as an entry holding its interval, next due
 * time and tick, and returns a FakeTimer that shares the entry's alive flag, so destroying the
 * timer silences the entry. advance fires due entries in time order up to the target. Before each
 * tick it sets now to that entry's due time, and after each tick it settles events. It then lands
 * on the target.
 */
#include "FakeMeetingClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

class FakeTimer : public MeetingClock::RepeatingTimer {
public:
    explicit FakeTimer(std::shared_ptr<bool> alive)
        : m_alive(std::move(alive))
    {
    }
    ~FakeTimer() override { *m_alive = false; }

private:
    std::shared_ptr<bool> m_alive;
};

} // namespace

FakeMeetingClock::FakeMeetingClock(Date start)
    : m_now(start)
{
}

std::unique_ptr<MeetingClock::RepeatingTimer> FakeMeetingClock::repeat(std::chrono::milliseconds interval,
                                                                      std::function<void()> tick)
{
    auto alive = std::make_shared<bool>(true);
    const double seconds = interval.count() / 1000.0;
    m_entries.append(std::make_shared<Entry>(Entry{seconds, m_now.referenceSeconds() + seconds, std::move(tick), alive}));
    return std::make_unique<FakeTimer>(alive);
}

void FakeMeetingClock::advance(double seconds)
{
    const double target = m_now.referenceSeconds() + seconds;
    settle();
    for (;;) {
        // This drops entries whose timer was destroyed, including one destroyed by the tick that
        // just ran, before the next one is chosen.
        m_entries.removeIf([](const auto& entry) { return !*entry->alive; });
        std::shared_ptr<Entry> due;
        for (const auto& entry : m_entries) {
            // The strict comparison makes entries due at the same time fire in the order they were
            // added.
            if (entry->next <= target && (!due || entry->next < due->next))
                due = entry;
        }
        if (!due)
            break;
        m_now = Date::fromReferenceSeconds(due->next);
        // The next time is bumped before the tick runs, so a timer due twice within the advance
        // fires twice. For example, a 1 s timer advanced by 2.5 s fires at +1 and +2.
        due->next += due->interval;
        due->tick();
        settle();
    }
    m_now = Date::fromReferenceSeconds(target);
}

int FakeMeetingClock::activeTimers() const
{
    int count = 0;
    for (const auto& entry : m_entries)
        count += *entry->alive ? 1 : 0;
    return count;
}

void FakeMeetingClock::settle()
{
    QCoreApplication::processEvents();
    const QDeadlineTimer deadline(10000);
    while (m_busy && m_busy() && !deadline.hasExpired()) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
}
