#pragma once
// GPU skinning through a compute shader: the device's default SkinOnGPU runs the built-in
// skinning shader's kernel for the bone count and the channels to skin. The shaders
// subsystem provides compute shaders and installs the lookup of built-in ones; without it
// (or without the shader) skinning does nothing.
#include <cstdint>

class GfxBuffer;

// What skinning uses of a compute shader.
class ComputeShader
{
public:
    virtual ~ComputeShader() = default;
    // A value property of size bytes (skinning sets one 4-byte integer).
    virtual void SetValueParam(int32_t nameID, uint32_t size, const void* value) = 0;
    virtual void SetBufferParam(uint32_t kernel, int32_t nameID, GfxBuffer* buffer) = 0;
    virtual void Dispatch(uint32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
};

// Finds a built-in compute shader by file name ("internalskinning.compute"); null when none.
typedef ComputeShader* (*BuiltinComputeShaderLookup)(const char* name);
// Null removes it; returns the previous one.
BuiltinComputeShaderLookup SetBuiltinComputeShaderLookup(BuiltinComputeShaderLookup lookup);
ComputeShader* FindBuiltinComputeShader(const char* name);

namespace GPUSkinning
{
inline constexpr const char* kShaderName = "internalskinning.compute";
inline constexpr uint32_t kThreadGroupSize = 64;

// Whether a channel mask can be skinned: position alone or with normals and/or tangents.
bool CanSkinChannels(uint32_t channelMask);
// Kernels come in groups of four per bone count (1, 2, 4 bones: groups 0, 1, 2), plus 1 with
// normals and 2 with tangents.
uint32_t KernelIndex(uint32_t bonesPerVertex, uint32_t channelMask);
uint32_t ThreadGroupCount(uint32_t vertexCount);
}

// The device's skinning shader and its property IDs, made on first use.
struct GPUSkinningState
{
    bool loaded = false;
    ComputeShader* shader = nullptr;
    int32_t bonesID = -1;
    int32_t sourceID = -1;
    int32_t skinID = -1;
    int32_t outputID = -1;
    int32_t vertexCountID = -1;

    // Binds the buffers and the vertex count and dispatches the kernel; nothing without the
    // shader or for channels that cannot be skinned.
    void Skin(GfxBuffer* source, GfxBuffer* skin, GfxBuffer* pose, GfxBuffer* destination, uint32_t vertexCount,
              uint32_t bonesPerVertex, uint32_t channelMask);
};
