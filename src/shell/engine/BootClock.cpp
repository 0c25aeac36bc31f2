#include "shell/engine/BootClock.h"

#include <ctime>

double GetTimeSinceBoot()
{
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double BootPlatformClock::GetTimeSinceStartup()
{
    const double now = GetTimeSinceBoot();
    double base = kNoBase;
    if (m_Base.compare_exchange_strong(base, now, std::memory_order_acq_rel))
        return 0.0;
    // A thread that read the clock just before another stored the base sees 0, not less.
    return now > base ? now - base : 0.0;
}

BootPlatformClock& GetBootPlatformClock()
{
    static BootPlatformClock clock;
    return clock;
}

void StartStartupClock()
{
    GetBootPlatformClock().GetTimeSinceStartup();
}
