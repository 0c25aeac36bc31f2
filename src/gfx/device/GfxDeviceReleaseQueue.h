#pragma once
// Device work items released once the device has finished with them. A node holds a device
// handle and a reference count; the last release asks the real device to release the handle
// and returns the node to a free pool. Pending nodes are examined once per update: a complete
// handle is released, the others wait for the next update. The stacks are lock-free, so the
// render thread may release while the main thread updates. One queue exists while the
// graphics device exists.
#include <atomic>
#include <cstdint>

#include "core/threads/AtomicNode.h"
#include "gfx/device/GfxDeviceTypes.h"

class AtomicStack;

struct GfxDeviceReleaseNode : AtomicNode
{
    GfxGpuRequestHandle handle = 0;
    std::atomic<int32_t> refCount{0};
    // Starts at 1; raised when the handle is found complete.
    std::atomic<int32_t> completion{1};
};

class GfxDeviceReleaseQueue
{
public:
    static constexpr int kInitialPoolSize = 32;

    // With the graphics device: a pool of 32 free nodes and two empty pending stacks.
    static void Create();
    static void Destroy();
    // The queue while the device exists; null otherwise.
    static GfxDeviceReleaseQueue* Get();

    // A node for the handle with one reference, from the pool (a new one when it is empty).
    GfxDeviceReleaseNode* AcquireNode(GfxGpuRequestHandle handle);
    // The node waits in the current pending stack until its handle is complete.
    void Enqueue(GfxDeviceReleaseNode* node);
    // Drops one reference; the last one releases the handle on the real device and returns
    // the node to the pool.
    void Release(GfxDeviceReleaseNode* node);
    // Each pending node once: complete handles are released, the rest move to the other stack,
    // which becomes current.
    void Update();

    int32_t GetFreeNodeCount() const { return m_FreeCount.load(std::memory_order_relaxed); }

    // Create and Destroy make and free the one queue.
    GfxDeviceReleaseQueue();
    ~GfxDeviceReleaseQueue();
    GfxDeviceReleaseQueue(const GfxDeviceReleaseQueue&) = delete;
    GfxDeviceReleaseQueue& operator=(const GfxDeviceReleaseQueue&) = delete;

private:

    AtomicStack* m_Free = nullptr;
    AtomicStack* m_Pending[2] = {};
    std::atomic<int32_t> m_Current{0};
    std::atomic<int32_t> m_FreeCount{0};
};
