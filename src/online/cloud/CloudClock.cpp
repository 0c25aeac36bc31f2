#include "online/cloud/CloudClock.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<CloudWallClockFunc> gClock{nullptr};
}

void SetCloudWallClock(CloudWallClockFunc clock) { gClock.store(clock, std::memory_order_release); }

uint32_t GetCloudWallClockSeconds()
{
    if (CloudWallClockFunc clock = gClock.load(std::memory_order_acquire))
        return clock();
    return uint32_t(time(nullptr));
}
