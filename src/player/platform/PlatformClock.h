#pragma once
// The engine's real-time clock: seconds since start-up as a double. Every platform time the
// player reads goes through this one seam, so tests drive time by hand.
//
// GetTimeSinceStartup may be called from any thread; the clock is swapped only while no
// other thread reads it (start-up, tests).
#include <atomic>
#include <cstdint>

class PlatformClock
{
public:
    virtual ~PlatformClock() = default;
    virtual double GetTimeSinceStartup() = 0;
};

// The default: the monotonic clock. The first call stores the base and answers exactly 0;
// later calls answer the seconds since that base.
class SteadyPlatformClock : public PlatformClock
{
public:
    double GetTimeSinceStartup() override;

private:
    std::atomic<int64_t> m_BaseNanoseconds{INT64_MIN};
};

// A clock that moves only when told to (tests).
class ManualPlatformClock : public PlatformClock
{
public:
    explicit ManualPlatformClock(double seconds = 0.0) : m_Seconds(seconds) {}
    double GetTimeSinceStartup() override { return m_Seconds.load(std::memory_order_acquire); }
    void Set(double seconds) { m_Seconds.store(seconds, std::memory_order_release); }
    void Advance(double seconds) { Set(GetTimeSinceStartup() + seconds); }

private:
    std::atomic<double> m_Seconds;
};

// Seconds from the installed clock.
double GetTimeSinceStartup();
// Null restores the steady clock.
void SetPlatformClock(PlatformClock* clock);
