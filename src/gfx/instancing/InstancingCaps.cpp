/*
 * Derives the instancing flags and the constant-buffer limit from the capability record and the
 * renderer number, and keeps them in file-level variables that the getters read.
 * InitializeInstancing registers the computation as a callback and creates the two pools, and
 * CleanupInstancing undoes both. Until InitInstancingCaps runs, flags and limit are zero, so
 * instancing reads as unavailable.
 */
#include "gfx/instancing/InstancingCaps.h"

#include <algorithm>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
constexpr int32_t kMaxInstancingConstantBufferSize = 65536;
constexpr int kPoolBlockSize = 360;
constexpr int kPoolBubbleSize = 23040;

uint32_t gFlags = 0;
int32_t gMaxConstantBufferSize = 0;
MemoryPool* gInstancedPool = nullptr;
MemoryPool* gIndirectPool = nullptr;
}

uint32_t ComputeInstancingCaps(const GraphicsCaps& caps, int32_t renderer, int32_t* outMaxConstantBufferSize)
{
    *outMaxConstantBufferSize = 0;
    if (!caps.hasInstancing)
        return 0;
    // Support alone survives a zero limit; the sizing flags need room in a constant buffer. A
    // reported size of 131072 is cut to 65536, 16384 stays as it is, and a negative one becomes 0.
    uint32_t flags = kInstancingSupported;
    *outMaxConstantBufferSize = std::min(kMaxInstancingConstantBufferSize, std::max(caps.maxConstantBufferSize, 0));
    if (*outMaxConstantBufferSize == 0)
        return flags;
    switch (renderer)
    {
        case 11:
        case 17: return flags | kInstancingRuntimeSized | kInstancingRoundTo32;
        case 16:
        case 21: return flags | kInstancingRuntimeSized | kInstancingExactBufferSizes;
        case 2:
        case 13:
        case 14:
        case 18:
        case 23: return flags | kInstancingRuntimeSized;
        default: return flags;
    }
}

void InitInstancingCaps()
{
    // The record can be ready without a device; the null renderer's number then selects the case.
    const int32_t renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : int32_t(kGfxRendererNull);
    gFlags = ComputeInstancingCaps(GetGraphicsCaps(), renderer, &gMaxConstantBufferSize);
}

uint32_t GetInstancingCaps()
{
    return gFlags;
}

int32_t GetInstancingMaxConstantBufferSize()
{
    return gMaxConstantBufferSize;
}

bool InstancingAvailable()
{
    return (gFlags & kInstancingSupported) != 0;
}

bool HasRuntimeSizedArraysRounded()
{
    const uint32_t both = kInstancingRuntimeSized | kInstancingRoundTo32;
    // Compared with the whole mask because a plain non-zero test would also accept runtime sizing
    // without rounding.
    return (gFlags & both) == both;
}

void InitializeInstancing()
{
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(&InitInstancingCaps);
    // The null checks let a repeated call keep the existing pools.
    if (gInstancedPool == nullptr)
        gInstancedPool = TOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "InstancedMeshIntermediateRenderer", kPoolBlockSize,
                                                               kPoolBubbleSize, 16);
    if (gIndirectPool == nullptr)
        gIndirectPool = TOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "IndirectMeshIntermediateRenderer", kPoolBlockSize,
                                                              kPoolBubbleSize, 16);
}

void CleanupInstancing()
{
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&InitInstancingCaps);
    TOLVA_DELETE(gInstancedPool, kMemPoolAlloc);
    TOLVA_DELETE(gIndirectPool, kMemPoolAlloc);
}

MemoryPool* GetInstancedMeshIntermediateRendererPool()
{
    return gInstancedPool;
}

MemoryPool* GetIndirectMeshIntermediateRendererPool()
{
    return gIndirectPool;
}
