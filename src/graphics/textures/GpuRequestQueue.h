#pragma once
// The texture side's deferred GPU requests: device handles whose work the GPU has not
// finished yet. One pass asks the real device about each handle and releases the finished
// ones; the others wait for the next pass. The queue exists from the graphics start-up (when
// the capabilities ask for it) until the device is destroyed.
#include <mutex>
#include <vector>

#include "gfx/device/GfxDeviceTypes.h"

class GpuRequestQueue
{
public:
    static void Create();
    static void Release();
    // The queue while it exists; null otherwise.
    static GpuRequestQueue* Get();

    // The handle waits until the real device reports it complete.
    void Enqueue(GfxGpuRequestHandle handle);
    // Each waiting handle once: complete ones are released on the real device. Without a real
    // device every handle keeps waiting.
    void Process();
    size_t GetPendingCount() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<GfxGpuRequestHandle> m_Pending;
};
