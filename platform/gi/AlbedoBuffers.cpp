#include "gi/AlbedoBuffers.h"

#include <cstring>
#include <new>

#include "core/math/FloatToHalf.h"

namespace Enlighten
{
namespace
{
constexpr size_t kHeaderSize = 64;
bool ValidSize(const InputWorkspace* workspace, int32_t width, int32_t height)
{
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
    if (buffer == nullptr || rgba8 == nullptr || width != buffer->width || height != buffer->height)
        return false;
    std::memcpy(buffer->texels, rgba8, size_t(width) * size_t(height) * 4);
    buffer->initialised = true;
    return true;
}

bool InitialiseEmissiveBufferFromTexture(const uint16_t* rgbaHalf, int32_t width, int32_t height, EmissiveBuffer* buffer)
{
    if (buffer == nullptr || rgbaHalf == nullptr || width != buffer->width || height != buffer->height)
        return false;
    const size_t count = size_t(width) * size_t(height) * 4;
    for (size_t i = 0; i < count; ++i)
        buffer->texels[i] = HalfToFloat(rgbaHalf[i]);
    buffer->initialised = true;
    return true;
}
} // namespace Enlighten
