#pragma once
// The run-time buffers a system's surface inputs live in: the material workspace of its
// material data, and the albedo and emissive buffers of its input workspace, at the system's
// output resolution. The buffers are filled from the meta-pass textures (RGBA8 albedo, four
// half floats of emission per texel).
#include <cstddef>
#include <cstdint>

#include "gi/Chunks.h"

namespace Enlighten
{
struct DynamicMaterialWorkspace
{
    Geo::GeoGuid systemGuid;
    float emissiveColour[4] = {0, 0, 0, 0};
};

struct AlbedoBuffer
{
    Geo::GeoGuid systemGuid;
    int32_t width = 0;
    int32_t height = 0;
    bool initialised = false;
    uint8_t* texels = nullptr; // width × height RGBA8, inside the buffer's own memory
};

struct EmissiveBuffer
{
    Geo::GeoGuid systemGuid;
    int32_t width = 0;
    int32_t height = 0;
    bool initialised = false;
    float* texels = nullptr; // width × height × 4 floats, inside the buffer's own memory
};

// Sizes in bytes, 0 when the input is missing or the size is out of range. The memory given
// to the initialisers is at least that large and aligned to 16.
size_t CalcMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
DynamicMaterialWorkspace* InitialiseMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace, int32_t outputWidth, int32_t outputHeight);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, int32_t outputWidth, int32_t outputHeight, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace, int32_t outputWidth, int32_t outputHeight);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, int32_t outputWidth, int32_t outputHeight, void* memory);

// Copy a texture of the buffer's size into it; false for another size or no buffer.
bool InitialiseAlbedoBufferFromTexture(const uint8_t* rgba8, int32_t width, int32_t height, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(const uint16_t* rgbaHalf, int32_t width, int32_t height, EmissiveBuffer* buffer);
} // namespace Enlighten
