#pragma once
// The records that commands of the threaded command stream carry whole, shared by the device
// client that writes them and the render worker that reads them. Each is written as one
// reservation at its own alignment (8 when it holds a pointer or a 64-bit value, else 4).
// Handles inside them are the addresses of the client's objects.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/batching/MeshChannelLayout.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/threaded/ClientResourceHandles.h"

// A bool item: a 4-byte slot whose first byte is 0 or 1 (the other three mean nothing).
struct GfxCmdBool
{
    uint8_t value;
};

// Clear: flags, colour, depth, stencil.
struct GfxCmdClear
{
    uint32_t clearFlags;
    ColorRGBAf color;
    float depth;
    uint32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "Clear carries 28 bytes");

// Both eyes' scissor rectangles, left first.
struct GfxCmdStereoScissor
{
    RectInt left;
    RectInt right;
};

// The shader stage and the element count of SetTextures and SetTexturesHook.
struct GfxCmdTexturesHeader
{
    int32_t stage;
    int32_t count;
};

struct GfxCmdTextureParams
{
    int32_t texture;
    GfxTextureParams params;
};

// The programs and parameter sets of the six shader stages (null for an empty stage).
struct GfxCmdShaders
{
    const GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParamSet* params[kShaderTypeCount];
};
static_assert(sizeof(GfxCmdShaders) == 96, "the shader-set record is 96 bytes");

// UpdateConstantBuffer: the buffer's key and the byte count of the data that follows (0
// without data).
struct GfxCmdConstantBufferUpdate
{
    ConstantBufferKey key;
    uint64_t size;
};

// UpdateConstantBuffersAfterFence: the job fence the worker waits for and the block count.
struct GfxCmdConstantBuffersAfterFence
{
    JobWaitHandle fence;
    uint64_t count;
};

// ImmediateBegin: the primitive type and the channel mask (-1: all channels).
struct GfxCmdImmediateBegin
{
    int32_t primitiveType;
    int32_t channelMask;
};

struct GfxCmdConstantBufferRange
{
    int32_t values[4];
};

// ScheduleDynamicGeometryJobs: the functions, the jobs and the chunk they share.
struct GfxCmdDynamicGeometryJobs
{
    JobForEachFunc function;
    GeometryJobsScheduledCallback scheduled;
    void* scheduledUserData;
    uint32_t count;
    int32_t renderMode;
};

// PrepareRenderSurface: the surface and its flags.
struct GfxCmdSurfaceFlags
{
    void* surface;
    uint32_t flags;
};

struct GfxCmdNativeTexture
{
    int32_t texture;
    intptr_t nativeTexture;
};

// The texture uploads: the texture and the whole upload description; its data pointer means
// nothing on the worker unless the data travels in pointer form.
struct GfxCmdTextureUpload
{
    int32_t texture;
    TextureUploadDesc upload;
};

// GetTextureInfo: the texture and where the worker writes the width and height (two 32-bit
// words, both 1 until written).
struct GfxCmdTextureInfo
{
    int32_t texture;
    int32_t* result;
};

// UploadTextureLevel: texture, mip level, width, height, format and the byte count that follows.
struct GfxCmdTextureLevel
{
    int32_t texture;
    int32_t mipLevel;
    int32_t width;
    int32_t height;
    int32_t format;
    uint64_t dataSize;
};

struct GfxCmdCopyTextureElement
{
    int32_t values[6];
};

struct GfxCmdCopyTextureRegion
{
    int32_t values[12];
};

// PresentFrameForEye: whether the worker signals the present, the eye (-1 none) and the
// number of the present.
struct GfxCmdPresent
{
    uint8_t signal;
    uint8_t unused[3];
    int32_t eye;
    int32_t presentNumber;
};
static_assert(sizeof(GfxCmdPresent) == 12, "a present carries 12 bytes");

// CaptureScreenshot: the rectangle, the RGBA8 destination and the result byte.
struct GfxCmdScreenshot
{
    int32_t rect[4];
    uint8_t* destination;
    bool* result;
};

// AsyncResourceUpload: the time slice (ms), the buffer size (MB) and the texture ID to stop
// after (0 for none).
struct GfxCmdAsyncUpload
{
    int32_t timeSliceMs;
    int32_t bufferSizeMB;
    int32_t waitFor;
};

// WaitOnAsyncUpload: the request and its generation (the fence), the texture and the buffer
// size (MB).
struct GfxCmdWaitOnAsyncUpload
{
    void* request;
    uint32_t generation;
    int32_t texture;
    int32_t bufferSizeMB;
};

// ReadbackImage: the image, the rectangle and destination position, and the result byte.
struct GfxCmdReadback
{
    ImageReference* image;
    int32_t values[6];
    bool* result;
};

// GrabIntoRenderTexture: the surface handle and the rectangle.
struct GfxCmdGrab
{
    void* surface;
    int32_t rect[4];
};

// UpdateBuffer: the buffer handle and whether its whole contents follow.
struct GfxCmdBufferUpdate
{
    void* buffer;
    uint32_t dataGiven;
};

// EndBufferWrite: the buffer handle, where the bytes go and how many follow.
struct GfxCmdBufferWrite
{
    void* buffer;
    uint64_t offset;
    uint64_t bytesWritten;
};

// DrawBuffers: the index buffer handle (or null), its format, the stream and range counts that
// follow and the vertex declaration handle.
struct GfxCmdDrawBuffers
{
    void* indexBuffer;
    uint32_t indexFormat;
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
};

struct GfxCmdDrawBuffersIndirect
{
    void* indexBuffer;
    int32_t streamCount;
    VertexDeclaration* declaration;
    int32_t topology;
    uint32_t argumentsBuffer;
    uint32_t argumentsOffset;
};

// ResolveComputeProgramResources: program handle, the kernel, the constant-buffer and
// uniform lists it completes, and the update flag.
struct GfxCmdResolveCompute
{
    void* program;
    ComputeShaderKernel* kernel;
    std::vector<ComputeShaderCB>* constantBuffers;
    std::vector<ComputeShaderParam>* uniforms;
    bool update;
};

// UpdateComputeConstantBuffers: the buffer count and the bind mask, then one entry per buffer.
struct GfxCmdComputeBuffersHeader
{
    uint32_t count;
    uint32_t bindMask;
};
// UpdateComputeResources: four counted lists, each entry one resource's values.
struct GfxCmdComputeTextureEntry
{
    int32_t textureID;
    int32_t mip;
    int32_t bindPoint;
};
struct GfxCmdComputeBufferBinding
{
    int32_t value;
    int32_t binding;
    // The counter binding and its byte offset, as one 8-byte value.
    int32_t counter;
    int32_t counterOffset;
};
struct GfxCmdComputeRandomWrite
{
    int32_t bufferValue;
    int32_t textureID;
    int32_t mip;
    uint32_t flags;
    // The slot, as an 8-byte value.
    int64_t slot;
};
static_assert(sizeof(GfxCmdComputeRandomWrite) == 24, "four words and an 8-byte value");

struct GfxCmdComputeBufferEntry
{
    void* buffer;
    uint32_t offset;
    uint32_t size;
    int32_t bindPoint;
};

// SetTextureName: the texture and the length word of the name that follows (length + 1).
struct GfxCmdTextureName
{
    int32_t texture;
    uint32_t lengthWord;
};

// The other naming operations: the named object and the name's length word.
struct GfxCmdObjectName
{
    const void* object;
    uint32_t lengthWord;
};

// A released chunk of the threaded dynamic buffer: the counts and layout of the bytes that
// follow as streamed data (vertices, then indices when there are any) and the client's chunk
// record.
struct GfxCmdDynamicVBORelease
{
    uint32_t vertexStride;
    uint32_t indexSize;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t renderMode;
    uint32_t unused;
    DynamicVBOChunkHandle chunk;
};
static_assert(sizeof(GfxCmdDynamicVBORelease) == 48, "a chunk release carries 48 bytes");

// A draw of the threaded dynamic buffer's chunk: the two draw values passed through, the
// vertex declaration handle, the chunk record and the number of ranges that follow.
struct GfxCmdDynamicVBODraw
{
    uint32_t shaderChannels;
    uint32_t formatChannels;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle chunk;
    uint32_t rangeCount;
    uint32_t unused;
};
static_assert(sizeof(GfxCmdDynamicVBODraw) == 48, "a chunk draw carries 48 bytes");

// BeginDynamicBatching: the channels, the limits, the topology and the declaration handle.
struct GfxCmdBeginDynamicBatching
{
    uint32_t drawChannels;
    uint32_t transformChannels;
    uint32_t vertexStride;
    uint32_t maxVertices;
    uint32_t maxIndices;
    int32_t topology;
    VertexDeclaration* declaration;
};

// DynamicBatchMesh: the matrix, the mesh's channel layout (its data stays the caller's until
// the batch ends), the vertex range and the caller's indices.
struct GfxCmdDynamicBatchMesh
{
    Matrix4x4f matrix;
    MeshChannelLayout layout;
    const uint16_t* indices;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint64_t options;
};

// UpdateTextureFromPlugin and InvokePluginCallbackFixed: the caller's 32-byte parameter record,
// copied. The caller's record is often on its stack and gone before the worker runs the
// callback, which gets the worker's copy.
struct alignas(8) GfxCmdPluginRecord
{
    uint8_t bytes[32];
};
static_assert(sizeof(GfxCmdPluginRecord) == 32, "the plug-in parameter record is 32 bytes");
static_assert(sizeof(GfxTextureUpdateParams) <= sizeof(GfxCmdPluginRecord), "texture updates fit the record");
static_assert(sizeof(PluginCustomBlitParams) <= sizeof(GfxCmdPluginRecord), "custom blits fit the record");

// A custom blit's record names the client's surface record as its destination; the callback
// gets the real surface that record holds.
inline void WithRealBlitDestination(GfxCmdPluginRecord& record)
{
    PluginCustomBlitParams params;
    std::memcpy(&params, record.bytes, sizeof(params));
    params.destination = RealSurfaceOf(params.destination);
    std::memcpy(record.bytes, &params, sizeof(params));
}

// ForwardToVRDevice: its two values.
struct GfxCmdVRDeviceValues
{
    int32_t first;
    int32_t second;
};
static_assert(sizeof(GfxCmdVRDeviceValues) == 8 && alignof(GfxCmdVRDeviceValues) == 4, "two values at 4-byte alignment");

// FlushGpuSamples: the record the recorder completes and its sample count.
struct GfxCmdGpuSampleRecord
{
    void* record;
    uint64_t count;
};
static_assert(sizeof(GfxCmdGpuSampleRecord) == 16 && alignof(GfxCmdGpuSampleRecord) == 8, "two 8-byte values");
