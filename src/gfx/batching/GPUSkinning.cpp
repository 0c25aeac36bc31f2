/*
 * Skins a mesh on the GPU by picking a compute kernel, binding four buffers to it and dispatching
 * it over the vertices. The shader comes through a process-wide lookup pointer, resolved on the
 * first Skin call together with the property IDs. The lookup must be installed before that call,
 * because later calls reuse even a null result.
 */
#include "gfx/batching/GPUSkinning.h"

#include <atomic>

#include "gfx/batching/MeshChannelLayout.h"
#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
std::atomic<BuiltinComputeShaderLookup> gLookup{nullptr};
}

BuiltinComputeShaderLookup SetBuiltinComputeShaderLookup(BuiltinComputeShaderLookup lookup)
{
    return gLookup.exchange(lookup);
}

ComputeShader* FindBuiltinComputeShader(const char* name)
{
    // One load into a local keeps the null check and the call on the same pointer if another
    // thread swaps the lookup.
    const BuiltinComputeShaderLookup lookup = gLookup.load();
    return lookup != nullptr ? lookup(name) : nullptr;
}

bool GPUSkinning::CanSkinChannels(uint32_t channelMask)
{
    // With normal and tangent cleared, exactly position must remain: a mask with colour or without
    // position fails.
    return (channelMask & ~uint32_t(kShaderChannelMaskNormal | kShaderChannelMaskTangent)) == kShaderChannelMaskVertex;
}

uint32_t GPUSkinning::KernelIndex(uint32_t bonesPerVertex, uint32_t channelMask)
{
    // Four bones with normals and tangents give 2 * 4 + 1 + 2 = 11.
    return (bonesPerVertex / 2) * 4 + ((channelMask & kShaderChannelMaskNormal) != 0 ? 1 : 0) +
           ((channelMask & kShaderChannelMaskTangent) != 0 ? 2 : 0);
}

uint32_t GPUSkinning::ThreadGroupCount(uint32_t vertexCount)
{
    // Rounds up so that a partly filled group still runs: 65 vertices give 128 / 64 = 2, and 0
    // give 0.
    return (vertexCount + kThreadGroupSize - 1) / kThreadGroupSize;
}

void GPUSkinningState::Skin(GfxBuffer* source, GfxBuffer* skin, GfxBuffer* pose, GfxBuffer* destination,
                            uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask)
{
    if (!loaded)
    {
        // Looked up once: without the shader skinning stays off.
        loaded = true;
        shader = FindBuiltinComputeShader(GPUSkinning::kShaderName);
        bonesID = GetPropertyID("g_mBones");
        sourceID = GetPropertyID("g_SourceVBO");
        skinID = GetPropertyID("g_SourceSkin");
        outputID = GetPropertyID("g_MeshVertsOut");
        vertexCountID = GetPropertyID("g_VertCount");
    }
    if (shader == nullptr || !GPUSkinning::CanSkinChannels(channelMask))
        return;
    const int32_t count = int32_t(vertexCount);
    shader->SetValueParam(vertexCountID, sizeof(count), &count);
    const uint32_t kernel = GPUSkinning::KernelIndex(bonesPerVertex, channelMask);
    shader->SetBufferParam(kernel, bonesID, pose);
    shader->SetBufferParam(kernel, sourceID, source);
    shader->SetBufferParam(kernel, skinID, skin);
    shader->SetBufferParam(kernel, outputID, destination);
    shader->Dispatch(kernel, GPUSkinning::ThreadGroupCount(vertexCount), 1, 1);
}
