#include "gfx/timing/GpuSampleRecorder.h"

#include <atomic>

namespace
{
// Installed on the main thread, read on the device's thread.
std::atomic<GpuSampleRecorder*> gRecorder{nullptr};
}

GpuSampleRecorder* SetGpuSampleRecorder(GpuSampleRecorder* recorder)
{
    return gRecorder.exchange(recorder, std::memory_order_acq_rel);
}

GpuSampleRecorder* GetGpuSampleRecorder()
{
    return gRecorder.load(std::memory_order_acquire);
}
