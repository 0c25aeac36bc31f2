#pragma once
// The wall clock of the cloud service: seconds since 1970, for block ids and the archive
// expiry. Tests install their own so block ages are driven without sleeping; the engine
// clock (GetTimeSinceStartup) times the per-frame timers.
#include <cstdint>

typedef uint32_t (*CloudWallClockFunc)();
// Null restores the system clock.
void SetCloudWallClock(CloudWallClockFunc clock);
uint32_t GetCloudWallClockSeconds();
