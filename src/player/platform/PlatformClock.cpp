#include "player/platform/PlatformClock.h"

#include <chrono>

namespace
{
SteadyPlatformClock gSteadyClock;
std::atomic<PlatformClock*> gClock{&gSteadyClock};
} // namespace

double SteadyPlatformClock::GetTimeSinceStartup()
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    int64_t base = INT64_MIN;
    if (m_BaseNanoseconds.compare_exchange_strong(base, now, std::memory_order_acq_rel))
        return 0.0;
    // A thread that read the clock just before another stored the base sees 0, not less.
    return now > base ? double(now - base) * 1e-9 : 0.0;
}

double GetTimeSinceStartup()
{
    return gClock.load(std::memory_order_acquire)->GetTimeSinceStartup();
}

void SetPlatformClock(PlatformClock* clock)
{
    gClock.store(clock != nullptr ? clock : &gSteadyClock, std::memory_order_release);
}
