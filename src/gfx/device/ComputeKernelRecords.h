#pragma once
// What a compute kernel binds, as reading a compute shader asset fills it and as the device
// completes it from a program's reflection (GfxDevice::ResolveComputeProgramResources): the
// parameter layouts of one kernel and the constant buffers of a variant.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxDevice.h"

// One parameter-layout entry of a kernel: the first field is the name ID.
struct ComputeKernelParam
{
    int32_t fields[5] = {-1, -1, -1, -1, -1};
};

struct ComputeShaderKernel
{
    int32_t nameID = -1;
    dynamic_array<ComputeKernelParam> constantBuffers{kMemDynamicArray};
    dynamic_array<ComputeKernelParam> textures{kMemDynamicArray};
    // One per texture parameter, same index: (sampler, unit).
    dynamic_array<std::pair<int32_t, int32_t>> samplers{kMemDynamicArray};
    dynamic_array<ComputeKernelParam> buffers{kMemDynamicArray};
    dynamic_array<ComputeKernelParam> randomWrites{kMemDynamicArray};
    int32_t threadGroupSize[3] = {1, 1, 1};
};

struct ComputeShaderCB
{
    int32_t nameID = -1;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

