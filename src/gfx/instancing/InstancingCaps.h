#pragma once
// What instanced drawing may do on this device, computed whenever the graphics capabilities
// are ready, and the two pools the intermediate renderers of instanced and indirect mesh draw
// requests come from.
#include <cstdint>

class MemoryPool;
struct GraphicsCaps;

enum InstancingCapsFlags : uint32_t
{
    kInstancingSupported = 1,
    // Instance arrays are sized at draw time from the maximum constant-buffer size.
    kInstancingRuntimeSized = 2,
    // With runtime sizing, instance counts are raised to a multiple of 32 for sizing.
    kInstancingRoundTo32 = 4,
    // With runtime sizing, constant-buffer sizes are exact instead of multiples of 2048.
    kInstancingExactBufferSizes = 8,
};

// The flags for a capability record on a renderer, and the constant-buffer limit instancing uses.
uint32_t ComputeInstancingCaps(const GraphicsCaps& caps, int32_t renderer, int32_t* outMaxConstantBufferSize);
// Recomputes the flags from the global record and the current device's renderer.
void InitInstancingCaps();
uint32_t GetInstancingCaps();
// min(65536, the device's maximum constant-buffer size).
int32_t GetInstancingMaxConstantBufferSize();
bool InstancingAvailable();
bool HasRuntimeSizedArraysRounded();

// Runtime initialisation and clean-up: the caps-ready registration and the two pools.
void InitializeInstancing();
void CleanupInstancing();
// Null outside the runtime initialisation window.
MemoryPool* GetInstancedMeshIntermediateRendererPool();
MemoryPool* GetIndirectMeshIntermediateRendererPool();
