#pragma once
// The records of a command buffer's byte stream. Each record starts at a 4-byte boundary with
// its 32-bit kind; the payload follows at the next 4-byte boundary, or the next 8-byte one for
// the kinds whose payload holds pointers (compute buffers, GPU fences, plug-in callbacks and
// their data). Objects are otherwise named by instance ID or by an index into the buffer's
// reference lists. Submesh and pass share one 32-bit word: submesh low, pass high.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/rendertextures/RenderTextureDesc.h"

class GfxBuffer;

enum RenderCommandKind : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeParam = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyCounterValue = 10,
    kRenderCommandSetRenderTarget = 11,
    kRenderCommandSetRenderTargets = 12,
    kRenderCommandSetRandomWriteTarget = 13,
    kRenderCommandSetRandomWriteTargetBuffer = 14,
    kRenderCommandClearRandomWriteTargets = 15,
    kRenderCommandSetViewport = 16,
    kRenderCommandCopyTexture = 17,
    kRenderCommandBlit = 18,
    kRenderCommandClearRenderTarget = 19,
    kRenderCommandGetTemporaryRT = 20,
    kRenderCommandReleaseTemporaryRT = 21,
    kRenderCommandSetGlobalFloat = 22,
    kRenderCommandSetGlobalVector = 23,
    kRenderCommandSetGlobalMatrix = 24,
    kRenderCommandSetGlobalTexture = 25,
    kRenderCommandSetGlobalBuffer = 26,
    kRenderCommandSetGlobalFloatArray = 27,
    kRenderCommandSetGlobalVectorArray = 28,
    kRenderCommandSetGlobalMatrixArray = 29,
    kRenderCommandSetShaderKeyword = 30,
    kRenderCommandSetViewProjectionMatrices = 31,
    kRenderCommandSetGlobalDepthBias = 32,
    kRenderCommandSetShadowSamplingMode = 33,
    kRenderCommandIssuePluginEvent = 34,
    kRenderCommandNoOperationA = 35,
    kRenderCommandNoOperationB = 36,
    kRenderCommandInsertGPUFence = 37,
    kRenderCommandWaitOnGPUFence = 38,
    kRenderCommandGenerateMips = 39,
    kRenderCommandIssuePluginEventAndData = 40,
    kRenderCommandIssuePluginCustomBlit = 41,
    kRenderCommandIssuePluginCustomTextureUpdate = 42,
    kRenderCommandKindCount = 43,
};

// A compute buffer as command buffers name it: the device buffer behind it, its device-level
// handle and its type bits (append 0x2, counter 0x4). The records hold the pointer; the
// recorder keeps the object alive until the buffer is cleared.
struct CommandBufferComputeBuffer
{
    GfxBuffer* buffer = nullptr;
    ComputeBufferID handle;
    uint32_t typeBits = 0;
};

// A GPU fence: counted (atomically), shared by the buffers that name it; made with one
// reference, the last release frees it. Neither graphics back end inserts or waits on fences.
class GPUFence
{
public:
    static GPUFence* Create();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Only Release destroys a fence.
    GPUFence() = default;
    ~GPUFence() = default;
    GPUFence(const GPUFence&) = delete;
    GPUFence& operator=(const GPUFence&) = delete;

private:
    std::atomic<int32_t> m_RefCount{1};
};

typedef void (*PluginCustomBlitCallback)(int32_t eventID, void* data);

struct RenderTargetIdentifier
{
    int32_t builtinType = 0;
    int32_t nameID = -1;
    int32_t instanceID = 0;
};

namespace RenderCommand
{
struct DrawRenderer
{
    uint32_t material;
    int16_t subMesh;
    int16_t pass;
    uint32_t drawSource;
};
struct DrawMesh
{
    Matrix4x4f matrix;
    uint32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertySheet;
    uint32_t drawSource;
};
struct DrawProcedural
{
    Matrix4x4f matrix;
    uint32_t material;
    int32_t pass;
    uint32_t topology;
    uint32_t vertexCount;
    uint32_t instanceCount;
    int32_t propertySheet;
};
struct DrawProceduralIndirect
{
    Matrix4x4f matrix;
    uint32_t material;
    int32_t pass;
    uint32_t topology;
    int32_t arguments;
    uint32_t argumentsOffset;
    int32_t propertySheet;
};
struct DrawMeshInstanced
{
    uint32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertySheet;
    uint32_t drawSource;
};
struct DrawMeshInstancedIndirect
{
    uint32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t arguments;
    int32_t argumentsOffset;
    int32_t propertySheet;
    uint32_t drawSource;
};
// Followed by byteCount value bytes.
struct SetComputeParam
{
    int32_t shader;
    int32_t nameID;
    int32_t byteCount;
};
struct SetComputeTextureParam
{
    int32_t shader;
    uint32_t kernel;
    int32_t nameID;
    int32_t texture;
    int32_t builtinType;
    int32_t textureNameID;
};
struct SetComputeBufferParam
{
    int32_t shader;
    uint32_t kernel;
    int32_t nameID;
    int32_t buffer;
};
struct DispatchCompute
{
    int32_t shader;
    uint32_t kernel;
    uint32_t x, y, z;
    int32_t arguments;
    uint32_t argumentsOffset;
};
struct CopyCounterValue
{
    CommandBufferComputeBuffer* source;
    CommandBufferComputeBuffer* destination;
    uint32_t destinationOffset;
    uint32_t padding;
};
struct SetRenderTarget
{
    uint32_t renderTexture;
    int32_t builtinType;
    int32_t nameID;
    int32_t mip;
    int32_t face;
    int32_t slice;
};
struct SetRenderTargets
{
    static constexpr int kMaxColors = 8;
    int32_t colorCount;
    uint32_t colorRenderTextures[kMaxColors];
    int32_t colorBuiltinTypes[kMaxColors];
    int32_t colorNameIDs[kMaxColors];
    uint32_t depthRenderTexture;
    int32_t depthBuiltinType;
    int32_t depthNameID;
    int32_t mip;
    int32_t face;
    int32_t slice;
};
struct SetRandomWriteTarget
{
    int32_t slot;
    uint32_t renderTexture;
};
struct SetRandomWriteTargetBuffer
{
    int32_t slot;
    uint8_t preserveCounter;
    uint8_t padding[3];
    CommandBufferComputeBuffer* buffer;
};
struct SetViewport
{
    RectInt rect;
};
struct CopyTexture
{
    uint32_t source;
    int32_t sourceBuiltinType;
    int32_t sourceNameID;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    uint32_t destination;
    int32_t destinationBuiltinType;
    int32_t destinationNameID;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationX, destinationY;
    int32_t mode;
};
struct Blit
{
    uint32_t source;
    int32_t sourceBuiltinType;
    int32_t sourceNameID;
    uint32_t destination;
    int32_t destinationBuiltinType;
    int32_t destinationNameID;
    uint32_t material;
    int16_t pass;
    int16_t padding;
    float scale[2];
    float offset[2];
};
struct ClearRenderTarget
{
    float color[4];
    uint32_t flags;
    float depth;
    uint32_t stencil;
};
struct GetTemporaryRT
{
    int32_t nameID;
    RenderTextureDesc desc;
    int32_t filterMode;
    uint8_t stereoUsage;
    uint8_t padding[3];
};
struct ReleaseTemporaryRT
{
    int32_t nameID;
};
struct SetGlobalFloat
{
    int32_t nameID;
    float value;
};
struct SetGlobalVector
{
    int32_t nameID;
    float value[4];
};
struct SetGlobalMatrix
{
    int32_t nameID;
    Matrix4x4f value;
};
struct SetGlobalTexture
{
    int32_t nameID;
    uint32_t texture;
    int32_t builtinType;
    int32_t textureNameID;
};
struct SetGlobalBuffer
{
    int32_t nameID;
    int32_t buffer;
};
// Followed by count floats, vectors or matrices.
struct SetGlobalArray
{
    int32_t nameID;
    int32_t count;
};
struct SetShaderKeyword
{
    int32_t keyword;
    uint8_t enable;
    uint8_t padding[3];
};
struct SetViewProjectionMatrices
{
    Matrix4x4f view;
    Matrix4x4f projection;
    uint8_t hasView;
    uint8_t hasProjection;
    uint8_t padding[2];
};
struct SetGlobalDepthBias
{
    float bias;
    float slopeBias;
};
struct SetShadowSamplingMode
{
    uint32_t renderTexture;
    int32_t builtinType;
    int32_t nameID;
    int32_t mode;
};
struct IssuePluginEvent
{
    GfxPluginCallback callback;
    uint32_t eventID;
    uint32_t padding;
};
struct NoOperation
{
    uint64_t value;
};
struct GPUFenceCommand
{
    GPUFence* fence;
    uint32_t stage;
    uint32_t padding;
};
struct GenerateMips
{
    int32_t renderTexture;
};
struct IssuePluginEventAndData
{
    GfxPluginCallback callback;
    uint32_t eventID;
    uint32_t padding;
    void* data;
};
struct IssuePluginCustomBlit
{
    PluginCustomBlitCallback callback;
    uint32_t command;
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    uint32_t argument1;
    uint32_t argument2;
    uint32_t padding;
};
struct IssuePluginCustomTextureUpdate
{
    GfxTextureUpdateCallback callback;
    uint32_t textureID;
    uint32_t userData;
};
} // namespace RenderCommand

// The fixed payload of a kind: its size in bytes (the part before any trailing values) and
// the boundary it starts at. Kinds outside 0..42 answer {0, 0}.
struct RenderCommandLayout
{
    uint32_t size;
    uint32_t align;
};
RenderCommandLayout GetRenderCommandLayout(int32_t kind);
// Record offsets are 4- or 8-byte aligned.
inline uint32_t AlignRenderCommandOffset(uint32_t offset, uint32_t align)
{
    return (offset + align - 1) & ~(align - 1);
}
