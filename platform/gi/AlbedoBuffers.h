#pragma once
// The run-time buffers a system's surface inputs live in: the material workspace of its
// material data, and the albedo and emissive buffers of its input workspace, at the system's
// output resolution. The buffers are filled from the meta-pass textures (RGBA8 albedo, four
// half floats of emission per texel).
//
// Dynamic emission: an instance (named by its 16-byte instance hash) made dynamic in the
// material workspace gets its emission colour at run time. The material data holds no
// per-texel material table, so a system's materials cover its whole output: the emissive
// buffer is the emission texture plus the colours of the system's dynamic instances.
#include <cstddef>
#include <cstdint>

#include "gi/Chunks.h"

namespace Enlighten
{
inline constexpr int32_t kMaxDynamicEmissiveInstances = 16;

struct DynamicEmissiveInstance
{
    Geo::GeoGuid instance;
    float colour[4] = {0, 0, 0, 0};
};

struct DynamicMaterialWorkspace
{
    Geo::GeoGuid systemGuid;
    int32_t dynamicCount = 0;
    DynamicEmissiveInstance dynamic[kMaxDynamicEmissiveInstances];
};

// Where the last instance lookup of the material functions found its entry (-1: none).
struct MaterialGuidsLookup
{
    int32_t index = -1;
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

// Copy a texture of the buffer's size into it; false for another size or no buffer. The
// emissive buffer adds the workspace's dynamic colours (none without a workspace).
bool InitialiseAlbedoBufferFromTexture(const uint8_t* rgba8, int32_t width, int32_t height, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const uint16_t* rgbaHalf, int32_t width, int32_t height, EmissiveBuffer* buffer);

// The lookup memory the two material functions below take (at least this large, aligned to
// 16); 0 without material data.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
// Makes the instance's emission dynamic (its colour starts black; an instance already dynamic
// keeps its colour). An instance matches where its hash and the given one agree on the mask's
// bits. False without a workspace, material data or lookup memory, for material data of
// another system, or when the workspace holds kMaxDynamicEmissiveInstances already.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instance, const Geo::GeoGuid& mask, void* lookupMemory);
// Sets the colour (linear RGBA) of every dynamic instance that matches; false when none does.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& instance, const Geo::GeoGuid& mask, const float colour[4],
                               void* lookupMemory);
// Ready a buffer for the hand-over to the update manager: false without one of the inputs,
// for inputs of different systems, or for a buffer never filled from a texture (the kit
// would light the system with nothing).
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* buffer);
} // namespace Enlighten
