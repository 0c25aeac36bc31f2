#pragma once
// The process-wide provider of per-frame CPU and GPU timing records. This platform collects
// nothing: start-up creates one manager, shutdown destroys it, and every query answers zero.
#include <cstdint>

struct FrameTiming
{
    uint64_t cpuTime = 0;
    uint64_t gpuTime = 0;
};
static_assert(sizeof(FrameTiming) == 16, "a timing record is 16 bytes");

class FrameTimingManager
{
public:
    FrameTimingManager() = default;
    virtual ~FrameTimingManager() = default;
    FrameTimingManager(const FrameTimingManager&) = delete;
    FrameTimingManager& operator=(const FrameTimingManager&) = delete;

    virtual void FrameStartNotification() {}
    virtual void FrameEndNotification() {}
    virtual FrameTiming GetLatestTiming() const { return FrameTiming(); }
    virtual uint64_t GetCpuTimerFrequency() const { return 0; }
    virtual uint64_t GetGpuTimerFrequency() const { return 0; }
};

// Makes the manager and keeps it as the current one.
FrameTimingManager* CreateFrameTimingManager();
// Deletes the current manager, if any, and forgets it.
void DestroyFrameTimingManager();
FrameTimingManager* GetFrameTimingManager();

// The runtime (initialise, clean up) pair of the graphics library that makes the manager at
// start-up and deletes it at shutdown.
void InitializeFrameTimingManager(void* userData);
void CleanupFrameTimingManager(void* userData);
