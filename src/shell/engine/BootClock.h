#pragma once
// The engine's clocks on this platform. Time since boot comes from the monotonic clock that
// keeps counting while the machine sleeps, so setting the wall clock never moves it; the
// time since start-up is measured from the first reading of it.
#include <atomic>

#include "player/platform/PlatformClock.h"

// Seconds since the system booted.
double GetTimeSinceBoot();

// The player's clock seam over the boot clock: the first reading stores the base and
// answers exactly 0; later readings answer the seconds since that base.
class BootPlatformClock : public PlatformClock
{
public:
    double GetTimeSinceStartup() override;

private:
    static constexpr double kNoBase = -1.0;
    std::atomic<double> m_Base{kNoBase};
};

// The process's boot clock, which InstallShellPlatformServices installs.
BootPlatformClock& GetBootPlatformClock();
// The process entry's first act: the first reading of the start-up clock.
void StartStartupClock();
