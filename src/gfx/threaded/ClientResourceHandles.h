#pragma once
// The objects the device client hands the engine at once when it creates a resource, although
// the real object is made later on the render worker. Each holds the real object's address,
// null until the worker (threaded) or the client itself (direct) sets it; commands carry the
// handle and the worker takes the real object out of it. Handles are allocated with the
// graphics thread's label and live from their create call to their delete command.
#include <cstdint>

#include "gfx/device/GPUSkinPoseBuffer.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxStates.h"
#include "gfx/device/RenderPassSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/device/VertexDeclaration.h"

struct GfxComputeConstantBuffer;
struct GfxComputeProgram;

// A buffer: its description, the staging block of an open BeginBufferWrite and the real
// buffer.
class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(const GfxBufferDesc& desc, GfxBuffer* real = nullptr) : GfxBuffer(desc), realBuffer(real) {}

    uint8_t* stagingBlock = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    GfxBuffer* realBuffer;
};

// Values of ClientRenderSurface::loadTracking while frame statistics are collected.
enum SurfaceLoadTracking : int32_t
{
    kSurfaceLoadNone = 0,
    kSurfaceLoadCleared = 1,
    kSurfaceLoadDrawn = 2,
    // Unbound after being cleared or drawn into.
    kSurfaceLoadResolved = 3,
};

// A render surface record: the description the engine reads and writes, the real surface, how
// the surface was used this frame and the discard marker.
struct ClientRenderSurface : RenderSurfaceBase
{
    static constexpr uint8_t kDiscarded = 2;

    RenderSurfaceBase* realSurface = nullptr;
    int32_t loadTracking = kSurfaceLoadNone;
    uint8_t discardMarker = 0;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client's render surface record is 48 bytes");

inline ClientRenderSurface* AsClientSurface(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}
inline RenderSurfaceBase* RealSurfaceOf(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->realSurface : nullptr;
}

// A render pass's attachments as the real device knows them.
inline void ToRealSurfaces(RenderPassSetup& pass)
{
    for (RenderPassAttachment& attachment : pass.attachments)
        attachment.surface = RealSurfaceOf(attachment.surface);
}

// An async data record of the client: a copy of the caller's 32-byte data description, the
// data's address, the description's word at byte 24 and a value (0: the device's preparation
// takes none). A new record reads 1 and 2 in the description's words 4 and 6.
struct ClientAsyncDataRecord
{
    uint32_t description[8];
    const void* data;
    uint32_t descriptionWord24;
    uint32_t value;
};
static_assert(sizeof(ClientAsyncDataRecord) == 48, "the client's async data record is 48 bytes");

// A GPU skinning pose buffer: its bone count and the real buffer.
class ThreadedGPUSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    int32_t GetBoneCount() const override { return boneCount; }

    int32_t boneCount = 0;
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

// A compute program: one cell holding the real program. The engine holds the cell's address as
// its program handle.
struct ClientComputeProgram
{
    GfxComputeProgram* realProgram = nullptr;
};
inline ClientComputeProgram* AsClientComputeProgram(GfxComputeProgram* program)
{
    return reinterpret_cast<ClientComputeProgram*>(program);
}

// A compute constant buffer: the real buffer and its size.
struct ClientComputeConstantBuffer
{
    GfxComputeConstantBuffer* realBuffer = nullptr;
    uint32_t size = 0;
};
inline ClientComputeConstantBuffer* AsClientComputeConstantBuffer(GfxComputeConstantBuffer* buffer)
{
    return reinterpret_cast<ClientComputeConstantBuffer*>(buffer);
}

// A vertex declaration: the channel layout it stands for and the real declaration, made on
// first use by whichever side draws with it.
class ThreadedVertexDeclaration final : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsLayout& layout) : channels(layout) {}

    VertexDeclaration* realDeclaration = nullptr;
    VertexChannelsLayout channels;
};

// The client's state objects: the description the engine passed, then the real state object.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* realState = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* realState = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* realState = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* realState = nullptr;
};
