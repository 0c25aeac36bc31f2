/*
 * Lays out material workspaces and albedo and emissive buffers in memory the caller supplies, and
 * fills the buffers from textures. Each size function pairs with a creator that applies the same
 * checks, so a size of 0 goes with a null result. Dynamic emission colours are kept in the
 * material workspace and reach the emissive texels only while a texture is being copied in. The
 * system GUID copied into each object at creation ties them together, and the functions that
 * combine objects compare it.
 */
#include "gi/AlbedoBuffers.h"

#include <cstring>
#include <new>

#include "core/math/FloatToHalf.h"

namespace Enlighten
{
namespace
{
// Texels start this many bytes into the buffer's memory, so the buffer structs must fit within it.
// As a multiple of 16 it also keeps the texels aligned to 16 when the memory is. A 4 by 2 albedo
// buffer takes 64 + 4 * 2 * 4 = 96 bytes, an emissive one 64 + 4 * 2 * 16 = 192.
constexpr size_t kHeaderSize = 64;
bool ValidSize(const InputWorkspace* workspace, int32_t width, int32_t height)
{
    // The product is taken in 64 bits so that it cannot overflow before it is compared with the
    // texel limit.
    return workspace != nullptr && width > 0 && height > 0 && width <= kMaxOutputSide && height <= kMaxOutputSide &&
           int64_t(width) * height <= kMaxOutputTexels;
}

} // namespace

size_t CalcMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return materialData != nullptr ? sizeof(DynamicMaterialWorkspace) : 0;
}

DynamicMaterialWorkspace* InitialiseMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory)
{
    if (materialData == nullptr || memory == nullptr)
        return nullptr;
    // Constructed in place: the workspace lives in the caller's memory, which must outlast it, and
    // starts with no dynamic instances.
    DynamicMaterialWorkspace* workspace = new (memory) DynamicMaterialWorkspace();
    workspace->systemGuid = materialData->systemGuid;
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace, int32_t width, int32_t height)
{
    return ValidSize(workspace, width, height) ? kHeaderSize + size_t(width) * size_t(height) * 4 : 0;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, int32_t width, int32_t height, void* memory)
{
    if (!ValidSize(workspace, width, height) || memory == nullptr)
        return nullptr;
    AlbedoBuffer* buffer = new (memory) AlbedoBuffer();
    buffer->systemGuid = workspace->systemGuid;
    buffer->width = width;
    buffer->height = height;
    buffer->texels = static_cast<uint8_t*>(memory) + kHeaderSize;
    // The texels are zeroed but initialised stays false, so UpdateAlbedoBuffer refuses the buffer
    // until a texture has been copied in.
    std::memset(buffer->texels, 0, size_t(width) * size_t(height) * 4);
    return buffer;
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace, int32_t width, int32_t height)
{
    return ValidSize(workspace, width, height) ? kHeaderSize + size_t(width) * size_t(height) * 16 : 0;
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, int32_t width, int32_t height, void* memory)
{
    if (!ValidSize(workspace, width, height) || memory == nullptr)
        return nullptr;
    EmissiveBuffer* buffer = new (memory) EmissiveBuffer();
    buffer->systemGuid = workspace->systemGuid;
    buffer->width = width;
    buffer->height = height;
    buffer->texels = reinterpret_cast<float*>(static_cast<uint8_t*>(memory) + kHeaderSize);
    std::memset(buffer->texels, 0, size_t(width) * size_t(height) * 16);
    return buffer;
}

bool InitialiseAlbedoBufferFromTexture(const uint8_t* rgba8, int32_t width, int32_t height, AlbedoBuffer* buffer)
{
    // The size must match exactly because nothing is rescaled; the source is read as tightly
    // packed rows.
    if (buffer == nullptr || rgba8 == nullptr || width != buffer->width || height != buffer->height)
        return false;
    std::memcpy(buffer->texels, rgba8, size_t(width) * size_t(height) * 4);
    buffer->initialised = true;
    return true;
}

bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const uint16_t* rgbaHalf, int32_t width, int32_t height, EmissiveBuffer* buffer)
{
    if (buffer == nullptr || rgbaHalf == nullptr || width != buffer->width || height != buffer->height)
        return false;
    float dynamic[3] = {0, 0, 0};
    // A missing or foreign workspace is not an error here: the sum stays zero and the texture
    // alone fills the buffer. Otherwise the RGB of all dynamic instances is added up.
    if (workspace != nullptr && materialData != nullptr && workspace->systemGuid == materialData->systemGuid)
        for (int32_t i = 0; i < workspace->dynamicCount; ++i)
            for (int k = 0; k < 3; ++k)
                dynamic[k] += workspace->dynamic[i].colour[k];
    const size_t count = size_t(width) * size_t(height) * 4;
    // i % 4 is the channel: value 6 is the blue of texel 1 and gets dynamic[2], while value 7 is
    // its alpha and comes from the texture unchanged. The sum is baked in, so a colour set
    // afterwards shows only after another fill.
    for (size_t i = 0; i < count; ++i)
        buffer->texels[i] = HalfToFloat(rgbaHalf[i]) + (i % 4 < 3 ? dynamic[i % 4] : 0.0f);
    buffer->initialised = true;
    return true;
}

namespace
{
bool Matches(const Geo::GeoGuid& a, const Geo::GeoGuid& b, const Geo::GeoGuid& mask)
{
    // XOR leaves the differing bits and the mask drops those that don't count. Bytes 0x5A and 0x5F
    // differ by 0x05, so they match under mask 0xF0 but not under 0x0F.
    for (size_t i = 0; i < sizeof(a.bytes); ++i)
        if (((a.bytes[i] ^ b.bytes[i]) & mask.bytes[i]) != 0)
            return false;
    return true;
}

bool SameSystem(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return workspace != nullptr && materialData != nullptr && workspace->systemGuid == materialData->systemGuid;
}

// The first dynamic entry of the instance, or -1; recorded in the lookup memory.
int32_t FindDynamic(const DynamicMaterialWorkspace& workspace, const Geo::GeoGuid& instance, const Geo::GeoGuid& mask,
                    void* lookupMemory)
{
    // A fresh record resets the index to -1, which both keeps the loop running and serves as the
    // result when nothing matches.
    MaterialGuidsLookup* lookup = new (lookupMemory) MaterialGuidsLookup();
    for (int32_t i = 0; i < workspace.dynamicCount && lookup->index < 0; ++i)
        if (Matches(workspace.dynamic[i].instance, instance, mask))
            lookup->index = i;
    return lookup->index;
}
} // namespace

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return materialData != nullptr ? sizeof(MaterialGuidsLookup) : 0;
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instance, const Geo::GeoGuid& mask, void* lookupMemory)
{
    if (!SameSystem(workspace, materialData) || lookupMemory == nullptr)
        return false;
    // Looked up before the capacity test, so an instance that is already dynamic succeeds even in
    // a full workspace and keeps its colour.
    if (FindDynamic(*workspace, instance, mask, lookupMemory) >= 0)
        return true;
    if (workspace->dynamicCount >= kMaxDynamicEmissiveInstances)
        return false;
    // Entries are appended and the ones below dynamicCount are in use: with a count of 3, this
    // writes entry 3 and leaves the count at 4.
    workspace->dynamic[workspace->dynamicCount++] = DynamicEmissiveInstance{instance, {0, 0, 0, 0}};
    return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& instance, const Geo::GeoGuid& mask, const float colour[4],
                               void* lookupMemory)
{
    if (!SameSystem(workspace, materialData) || lookupMemory == nullptr || colour == nullptr)
        return false;
    // The lookup only settles whether there is a match at all. The loop below scans again because
    // a partial mask can select several entries, and each of them takes the colour.
    if (FindDynamic(*workspace, instance, mask, lookupMemory) < 0)
        return false;
    for (int32_t i = 0; i < workspace->dynamicCount; ++i)
        if (Matches(workspace->dynamic[i].instance, instance, mask))
            std::memcpy(workspace->dynamic[i].colour, colour, sizeof(workspace->dynamic[i].colour));
    return true;
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* buffer)
{
    // Only checks, leaving the texels as the last fill left them. The null tests come first
    // because the GUID comparison dereferences both pointers.
    return SameSystem(workspace, materialData) && buffer != nullptr && buffer->systemGuid == workspace->systemGuid &&
           buffer->initialised;
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* buffer)
{
    return SameSystem(workspace, materialData) && buffer != nullptr && buffer->systemGuid == workspace->systemGuid &&
           buffer->initialised;
}
} // namespace Enlighten
