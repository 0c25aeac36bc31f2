#pragma once
// GPU buffers as the device interface sees them: the creation description and the base of
// every back end's buffer, which carries the device's buffer-list links.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 0x1,
    kGfxBufferTargetIndex = 0x2,
    // 0x4 to 0x40 are the compute kinds; 0x10 and 0x20 are append and counter buffers.
    kGfxBufferTargetComputeMask = 0x7C,
    kGfxBufferTargetAppend = 0x10,
    kGfxBufferTargetCounter = 0x20,
};

enum GfxBufferUsage : uint32_t
{
    kGfxBufferUsageStatic = 0,
    kGfxBufferUsageDynamic = 1,
    kGfxBufferUsageStream = 2,
    kGfxBufferUsageGPUWritten = 3,
};

// Index format values a draw passes for its index buffer; 2 means the draw has none.
enum GfxIndexFormat : uint32_t
{
    kGfxIndexFormat16 = 0,
    kGfxIndexFormat32 = 1,
    kGfxIndexFormatNone = 2,
};

struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t target = 0;
    uint32_t usage = kGfxBufferUsageStatic;
    // The element format: an index buffer keeps its index format value here.
    uint32_t format = 0;
    uint32_t bufferID = 0;
};

class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    const GfxBufferDesc& GetDesc() const { return m_Desc; }

    // Links of the owning device's circular list of buffers (null outside it).
    GfxBuffer* m_ListPrev = nullptr;
    GfxBuffer* m_ListNext = nullptr;

protected:
    GfxBufferDesc m_Desc;
};

// One vertex stream of a draw: the buffer and its stride in bytes.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One range of a draw: topology, the indices (first index and count) or, without an index
// buffer, the vertices (first vertex and count), and the base vertex added to every index.
struct DrawBuffersRange
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 1;
};
