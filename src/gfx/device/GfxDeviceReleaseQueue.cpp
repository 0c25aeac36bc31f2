/*
 * Recycles reference-counted nodes through three lock-free stacks, one of free nodes and two of
 * pending ones. Enqueue parks a node on the pending stack that m_Current selects, and Update
 * drains that stack into Release or the opposite stack before it flips the index. The last Release
 * puts the node back on the free stack.
 */
#include "gfx/device/GfxDeviceReleaseQueue.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicStack.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
GfxDeviceReleaseQueue* gQueue = nullptr;

GfxDeviceReleaseNode* NewNode()
{
    return TOLVA_NEW(GfxDeviceReleaseNode, kMemGfxDevice)();
}

void FreeChain(AtomicNode* node)
{
    // The link is read before the delete, because it lives inside the node being freed.
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        GfxDeviceReleaseNode* release = static_cast<GfxDeviceReleaseNode*>(node);
        TOLVA_DELETE(release, kMemGfxDevice);
        node = next;
    }
}
} // namespace

void GfxDeviceReleaseQueue::Create()
{
    if (gQueue == nullptr)
        gQueue = TOLVA_NEW(GfxDeviceReleaseQueue, kMemGfxDevice)();
}

void GfxDeviceReleaseQueue::Destroy()
{
    if (gQueue != nullptr)
        TOLVA_DELETE(gQueue, kMemGfxDevice);
}

GfxDeviceReleaseQueue* GfxDeviceReleaseQueue::Get() { return gQueue; }

GfxDeviceReleaseQueue::GfxDeviceReleaseQueue()
{
    m_Free = AtomicStack::Create();
    m_Pending[0] = AtomicStack::Create();
    m_Pending[1] = AtomicStack::Create();
    for (int i = 0; i < kInitialPoolSize; ++i)
        m_Free->Push(NewNode());
    m_FreeCount.store(kInitialPoolSize, std::memory_order_relaxed);
}

GfxDeviceReleaseQueue::~GfxDeviceReleaseQueue()
{
    FreeChain(m_Free->PopAll());
    FreeChain(m_Pending[0]->PopAll());
    FreeChain(m_Pending[1]->PopAll());
    AtomicStack::Destroy(m_Free);
    AtomicStack::Destroy(m_Pending[0]);
    AtomicStack::Destroy(m_Pending[1]);
}

GfxDeviceReleaseNode* GfxDeviceReleaseQueue::AcquireNode(GfxGpuRequestHandle handle)
{
    GfxDeviceReleaseNode* node = static_cast<GfxDeviceReleaseNode*>(m_Free->Pop());
    // A node made here is not subtracted, yet its last Release adds it, so the pool grows: 33
    // nodes out at once take the count from 32 to 0, and it reads 33 when all are back.
    if (node != nullptr)
        m_FreeCount.fetch_sub(1, std::memory_order_relaxed);
    else
        node = NewNode();
    node->handle = handle;
    node->completion.store(1, std::memory_order_relaxed);
    node->refCount.store(1, std::memory_order_release);
    return node;
}

void GfxDeviceReleaseQueue::Enqueue(GfxDeviceReleaseNode* node)
{
    m_Pending[m_Current.load(std::memory_order_acquire)]->Push(node);
}

void GfxDeviceReleaseQueue::Release(GfxDeviceReleaseNode* node)
{
    // fetch_sub returns the old value: with two references the first caller sees 2 and leaves, the
    // second sees 1 and goes on. The acquire fence then makes the other holders' writes visible
    // before the node is recycled.
    if (node->refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (IsRealGfxDevice())
        GetRealGfxDevice().ReleaseGpuRequest(node->handle);
    node->handle = 0;
    m_Free->Push(node);
    m_FreeCount.fetch_add(1, std::memory_order_relaxed);
}

void GfxDeviceReleaseQueue::Update()
{
    const int32_t current = m_Current.load(std::memory_order_acquire);
    AtomicStack* pending = m_Pending[current];
    AtomicStack* other = m_Pending[1 - current];
    const bool hasDevice = IsRealGfxDevice();
    // Unfinished nodes go to the other stack, so the loop ends instead of popping them again. An
    // Enqueue that read the old index may push here after the loop; its node waits one update
    // longer.
    while (AtomicNode* popped = pending->Pop())
    {
        GfxDeviceReleaseNode* node = static_cast<GfxDeviceReleaseNode*>(popped);
        if (hasDevice && GetRealGfxDevice().IsGpuRequestComplete(node->handle))
        {
            node->completion.fetch_add(1, std::memory_order_relaxed);
            Release(node);
        }
        else
            other->Push(node);
    }
    m_Current.store(1 - current, std::memory_order_release);
}
