#pragma once
// The GL back end's vertex, index and compute buffer. Its storage is a data buffer from the
// recycler, swapped for another whenever the GPU may still be reading the current one.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxBuffer.h"

class BufferManagerGLES;
class DataBufferGLES;
class DeviceServicesGLES;

// The compute side of a buffer, read and written by the device's compute binding and
// barrier logic.
struct ComputeBufferStateGLES
{
    uint64_t gpuWriteStamp = 0;
    int32_t counterBinding = -1;
    uint32_t counterOffset = 0;
    // The 4-byte slot of the device's shared counter buffer holding this buffer's counter.
    int32_t counterSlot = -1;
    uint64_t counterStamp = 0;
    // The texture ID of the texture-buffer view; 0 = none.
    uint32_t textureID = 0;
    // The GL buffer the view reads (storage may be swapped under it).
    uint32_t textureBufferName = 0;
};

class BufferGLES : public GfxBuffer
{
public:
    // The capability bit that says compute is there.

    BufferGLES(DeviceServicesGLES& device, BufferManagerGLES& manager, const GfxBufferDesc& desc, const void* initialData);
    ~BufferGLES() override;

    // The usage index of a description: what the recycler files the storage under.
    static int32_t UsageOf(const GfxBufferDesc& desc);
    // Makes the slot (dataBuffer or counterBuffer) hold storage of at least size that the
    // GPU is not using.
    void EnsureBuffer(DataBufferGLES*& slot, uint64_t size, int32_t usageIndex);

    DataBufferGLES* dataBuffer = nullptr;
    DataBufferGLES* counterBuffer = nullptr;
    int32_t usage = 0;
    ComputeBufferStateGLES* computeState = nullptr;
    dynamic_array<uint8_t> shadowData;
    bool mappedThroughGL = false;
    uint64_t mappedOffset = 0;

private:
    DeviceServicesGLES& m_Device;
    BufferManagerGLES& m_Manager;
};
