/*
 * Gives a buffer GL storage borrowed from the recycler and hands it back on destruction. The
 * description's target flags pick a usage index, which is also the pool the storage comes from.
 * Construction fills the slots through EnsureBuffer, which may put a different data buffer behind
 * a slot whenever it is called. Compute buffers are also registered with the device by ID until
 * they are destroyed.
 */
#include "gles/BufferGLES.h"

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/DeviceServicesGLES.h"

namespace
{
bool IsCompute(const GfxBufferDesc& desc)
{
    return (desc.target & kGfxBufferTargetComputeMask) != 0;
}
} // namespace

// The order of the tests settles combined targets: compute wins over index, and index over vertex.
// The results are computed from desc.usage, so the two enums must keep matching order.
int32_t BufferGLES::UsageOf(const GfxBufferDesc& desc)
{
    if (IsCompute(desc))
        return kDataBufferCompute;
    if (desc.target & kGfxBufferTargetIndex)
        return desc.usage <= kGfxBufferUsageStream ? kDataBufferIndexStatic + int32_t(desc.usage) : kDataBufferIndexDynamic;
    if (desc.target & kGfxBufferTargetVertex)
        return desc.usage <= kGfxBufferUsageGPUWritten ? int32_t(desc.usage) : kDataBufferVertexDynamic;
    return kDataBufferVertexStatic;
}

BufferGLES::BufferGLES(DeviceServicesGLES& device, BufferManagerGLES& manager, const GfxBufferDesc& desc, const void* initialData)
    : GfxBuffer(desc), shadowData(kMemDynamicArray), m_Device(device), m_Manager(manager)
{
    const bool compute = IsCompute(desc);
    // Without compute support a compute buffer stays without storage.
    if (compute && (GetGraphicsCaps().featureFlags & kGfxFeatureCompute) == 0)
        return;
    // Must be set before the first EnsureBuffer call, which reads this member as well as its
    // argument.
    usage = UsageOf(desc);
    if (desc.target & (kGfxBufferTargetAppend | kGfxBufferTargetCounter))
        EnsureBuffer(counterBuffer, 4, kDataBufferCompute);
    if (initialData != nullptr)
    {
        EnsureBuffer(dataBuffer, desc.size, usage);
        dataBuffer->Upload(0, desc.size, initialData);
    }
    if (compute)
    {
        computeState = TOLVA_NEW(ComputeBufferStateGLES, kMemGfxDevice)();
        m_Device.AddComputeBuffer(desc.bufferID, this);
    }
}

BufferGLES::~BufferGLES()
{
    if (dataBuffer != nullptr)
        dataBuffer->Release();
    if (counterBuffer != nullptr)
        counterBuffer->Release();
    const uint32_t bufferID = GetDesc().bufferID;
    if (bufferID != 0)
    {
        // Unregister before freeing the ID, or a reused ID could still lead to this object.
        m_Device.RemoveComputeBuffer(bufferID);
        m_Device.FreeBufferID(bufferID);
    }
    if (computeState != nullptr)
    {
        if (computeState->counterSlot != -1)
            m_Device.ReleaseCounterSlot(computeState->counterSlot, this);
        if (computeState->textureID != 0)
            m_Device.DeleteTexture(computeState->textureID);
        TOLVA_DELETE(computeState, kMemGfxDevice);
    }
}

// Contents are not carried over in a swap, so the caller must write them again. An idle 1000-byte
// slot is kept for a request of 800 bytes and replaced for 1200.
void BufferGLES::EnsureBuffer(DataBufferGLES*& slot, uint64_t size, int32_t usageIndex)
{
    // Never wait for the GPU: a buffer it may still read is swapped for another.
    if (slot != nullptr && (slot->size < size || slot->IsInFlight()))
    {
        slot->Release();
        slot = nullptr;
    }
    if (slot == nullptr)
        slot = m_Manager.AcquireBuffer(size, usageIndex, IsCompute(GetDesc()));
    if (usage == kDataBufferVertexGPUWritten)
        slot->EnsureStorage(size);
}
