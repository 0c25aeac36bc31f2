/*
 * Keeps device request handles in a mutex-guarded list and, on each pass, releases those the real
 * device reports complete. Process takes the whole list out first, so the device is queried
 * without the lock and other threads can enqueue meanwhile.
 */
#include "graphics/textures/GpuRequestQueue.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
GpuRequestQueue* gQueue = nullptr;
}

void GpuRequestQueue::Create()
{
    if (gQueue == nullptr)
        gQueue = TOLVA_NEW(GpuRequestQueue, kMemGfxDevice)();
}

void GpuRequestQueue::Release()
{
    DeleteLabelled(gQueue, kMemGfxDevice);
    gQueue = nullptr;
}

GpuRequestQueue* GpuRequestQueue::Get()
{
    return gQueue;
}

void GpuRequestQueue::Enqueue(GfxGpuRequestHandle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.push_back(handle);
}

void GpuRequestQueue::Process()
{
    std::vector<GfxGpuRequestHandle> pending;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pending.swap(m_Pending);
    }
    std::vector<GfxGpuRequestHandle> waiting;
    for (GfxGpuRequestHandle handle : pending)
    {
        if (IsGpuRequestCompleteOnRealDevice(handle))
            ReleaseGpuRequestOnRealDevice(handle);
        else
            waiting.push_back(handle);
    }
    // Handles enqueued during the pass wait behind the ones still pending.
    std::lock_guard<std::mutex> lock(m_Mutex);
    // With A, B and C taken out, B complete and D enqueued meanwhile, the list becomes A, C, D.
    waiting.insert(waiting.end(), m_Pending.begin(), m_Pending.end());
    m_Pending.swap(waiting);
}

// Handles that a running Process has taken out are not counted.
size_t GpuRequestQueue::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.size();
}
