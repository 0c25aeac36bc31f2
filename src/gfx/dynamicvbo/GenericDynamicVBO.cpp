/*
 * Hands out device-buffer memory for chunks of vertices and indices that are rebuilt each frame,
 * and draws from it. A chunk's record has to exist first; the two allocate calls then choose a
 * buffer and open it for writing, CommitChunk notes where the data landed and moves the write
 * position on, and DrawChunkRanges turns byte offsets into element numbers. Vertices and indices
 * run through the same code with one Space each. A chunk must be committed before the next one is
 * allocated, because its offsets are read from the Space's current write position. SetFrame
 * rewinds both spaces and empties two of the three record arrays.
 */
#include "gfx/dynamicvbo/GenericDynamicVBO.h"

#include <algorithm>
#include <bit>

#include "core/logging/Log.h"
#include "core/threads/Mutex.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/mesh/MeshBuffers.h"

namespace
{
// The chunk records of the process: main side by frame parity, then the render side.
constexpr int kRecordArrayCount = 3;
// Index of the render side's array in gRecords; 0 and 1 are the main side's, chosen by the lowest
// bit of the frame number.
constexpr int kRenderSideRecords = 2;
dynamic_array<DynamicVBOChunkInfo>* gRecords[kRecordArrayCount] = {};
// Number of live GenericDynamicVBO objects. The first one creates the record arrays and the last
// one deletes them, both under RecordsMutex.
int gRecordUsers = 0;

Mutex& RecordsMutex()
{
    // A function-local static is constructed on first call, so the mutex is ready however early an
    // object is made.
    static Mutex mutex;
    return mutex;
}

uint32_t RoundUpTo(uint32_t value, uint32_t multiple)
{
    // Division instead of a bit mask, because a vertex stride need not be a power of two: 50
    // rounded to 12 gives 61 / 12 = 5, then 60. The 64-bit sum cannot wrap near the top of the
    // range, and a multiple of 0 leaves the value as it is.
    return multiple == 0 ? value : uint32_t((uint64_t(value) + multiple - 1) / multiple * multiple);
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_VertexBuffers(m_Vertex.buffers), m_IndexBuffers(m_Index.buffers)
{
    m_Vertex.buffers.reserve(8);
    m_Index.buffers.reserve(8);
    m_Vertex.minSize = minVertexBufferSize;
    m_Index.minSize = minIndexBufferSize;
    m_Vertex.target = kGfxBufferTargetVertex;
    m_Index.target = kGfxBufferTargetIndex;
    Mutex::AutoLock lock(RecordsMutex());
    if (gRecordUsers++ == 0)
    {
        for (dynamic_array<DynamicVBOChunkInfo>*& records : gRecords)
        {
            records = TOLVA_NEW(dynamic_array<DynamicVBOChunkInfo>, kMemRenderer)(kMemRenderer);
            records->reserve(64);
        }
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (Space* space : {&m_Vertex, &m_Index})
    {
        for (GfxBuffer* buffer : space->buffers)
        {
            // Slots can be null: EnsureBuffer stores whatever the device returned, even when
            // creation failed.
            if (buffer != nullptr)
                m_Device.DeleteBuffer(buffer);
        }
        space->buffers.clear_dealloc();
    }
    Mutex::AutoLock lock(RecordsMutex());
    if (--gRecordUsers == 0)
    {
        for (dynamic_array<DynamicVBOChunkInfo>*& records : gRecords)
            TOLVA_DELETE(records, kMemRenderer);
    }
}

void GenericDynamicVBO::SetFrame(uint32_t frameIndex)
{
    // The base class takes the new frame number before the records and buffers are reset.
    DynamicVBO::SetFrame(frameIndex);
    // The finished frame's main-side records and the render side's go; buffers rewind.
    gRecords[frameIndex & 1]->clear();
    // The render side has a single array, so its records last only until the next SetFrame.
    gRecords[kRenderSideRecords]->clear();
    for (Space* space : {&m_Vertex, &m_Index})
    {
        // Mode 1 steps to the next buffer before each chunk: the frame's first chunk must
        // land in buffer 0 again.
        if (m_BufferMode == kBufferModeExactPerChunk)
            space->current = -1;
        else if (space->current != -1)
            space->current = 0;
        // Only the position is rewound. The buffers stay allocated and are filled again from the
        // start.
        space->writeOffset = 0;
    }
}

// Finds a chunk's record from its handle: the frame stamp selects the array, the chunk index the
// entry. Returns null for a negative index, or for a record that does not exist yet when create is
// false. The pointer leads into a growable array, so a later call that creates records may
// invalidate it.
DynamicVBOChunkInfo* GenericDynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkIndex < 0)
        return nullptr;
    const int which = (handle.frameStamp & kRenderSideStampBit) != 0 ? kRenderSideRecords : int(handle.frameStamp & 1);
    dynamic_array<DynamicVBOChunkInfo>& records = *gRecords[which];
    const size_t index = size_t(handle.chunkIndex);
    if (index >= records.size())
    {
        if (!create)
            return nullptr;
        // Fills any gap with default records, so chunks may be created out of order: index 5 in an
        // empty array makes records 0 to 5.
        records.resize_initialized(index + 1, DynamicVBOChunkInfo());
    }
    return &records[index];
}

// Returns the buffer in slot `number` with room for `size` bytes, creating or replacing it when
// needed. Packed mode keeps any buffer that is large enough, while exact mode also replaces one
// that is too large. `number` may be at most one past the last slot, since a new buffer is
// appended.
GfxBuffer* GenericDynamicVBO::EnsureBuffer(Space& space, size_t number, uint64_t size)
{
    // Packed sizes go up to a power of two, so 5000 bytes make a buffer of 8192 and slightly
    // larger requests later can reuse it.
    const uint64_t makeSize = m_BufferMode == kBufferModePacked ? std::bit_ceil(size) : size;
    GfxBuffer* buffer = number < space.buffers.size() ? space.buffers[number] : nullptr;
    if (buffer != nullptr)
    {
        const uint64_t existing = buffer->GetDesc().size;
        if ((m_BufferMode == kBufferModeExactPerChunk && existing != size) || existing < size)
        {
            m_Device.DeleteBuffer(buffer);
            buffer = nullptr;
            // The slot is emptied at once, so it holds no deleted buffer if the creation below
            // fails.
            space.buffers[number] = nullptr;
        }
    }
    if (buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = makeSize;
        desc.target = space.target;
        desc.usage = uint32_t(m_BufferMode);
        desc.format = space.target == kGfxBufferTargetIndex ? uint32_t(kGfxIndexFormat16) : 0u;
        buffer = m_Device.CreateBuffer(desc, nullptr);
        if (number < space.buffers.size())
            space.buffers[number] = buffer;
        else
            space.buffers.push_back(buffer);
    }
    // A failed or undersized buffer is reported as null, though the slot keeps it for the next
    // attempt or the destructor.
    if (buffer == nullptr || buffer->GetDesc().size < size)
        return nullptr;
    return buffer;
}

// Chooses the buffer and offset for the next chunk and opens that range for writing. The write
// position is not moved past the chunk here; CommitChunk does that once the used size is known.
void* GenericDynamicVBO::AllocateSpace(Space& space, uint32_t bytes, uint32_t alignment, GfxBuffer*& outBuffer)
{
    if (m_BufferMode == kBufferModeExactPerChunk)
    {
        ++space.current;
        space.writeOffset = 0;
    }
    else if (space.current == -1)
    {
        space.current = 0;
    }
    else
    {
        // The offset must be a whole number of elements, because the draw addresses the chunk by
        // element number from the start of the buffer.
        space.writeOffset = RoundUpTo(space.writeOffset, alignment);
        const size_t current = size_t(space.current);
        const uint64_t size =
            current < space.buffers.size() && space.buffers[current] != nullptr ? space.buffers[current]->GetDesc().size : 0;
        // A chunk that would end exactly at the buffer's end also moves on: offset 960 plus 64
        // bytes in a buffer of 1024 goes to the next one. A missing buffer counts as size 0 and is
        // passed over too.
        if (uint64_t(space.writeOffset) + bytes >= size)
        {
            ++space.current;
            space.writeOffset = 0;
        }
    }
    GfxBuffer* buffer = EnsureBuffer(space, size_t(space.current), std::max<uint64_t>(space.minSize, bytes));
    // Stored even when null, so the chunk's record never keeps a buffer from an earlier allocation
    // and CommitChunk knows there is no write to end.
    outBuffer = buffer;
    if (buffer == nullptr)
        return nullptr;
    return m_Device.BeginBufferWrite(buffer, space.writeOffset, bytes);
}

void* GenericDynamicVBO::AllocateVertexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr)
        return nullptr;
    // Aligned to the stride in the record, which therefore has to be set before this call.
    return AllocateSpace(m_Vertex, bytes, info->stride, info->vertexBuffer);
}

void* GenericDynamicVBO::AllocateIndexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr)
        return nullptr;
    // Index space is aligned to the index size, so every chunk's first index is whole.
    return AllocateSpace(m_Index, bytes, info->indexSize != 0 ? info->indexSize : 2, info->indexBuffer);
}

// Closes the writes of a chunk. The counts are what was really written and may be below what was
// allocated; the next chunk then starts right after the used bytes, apart from alignment.
void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr)
        return;
    const uint32_t vertexBytes = info->stride * vertices;
    const uint32_t indexBytes = info->indexSize * indices;
    // The offset is taken before the position advances, so it is the chunk's start.
    info->vertexOffset = m_Vertex.writeOffset;
    m_Vertex.writeOffset += vertexBytes;
    info->indexOffset = m_Index.writeOffset;
    m_Index.writeOffset += indexBytes;
    if (info->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(info->vertexBuffer, vertexBytes);
    if (info->indexBuffer != nullptr)
        m_Device.EndBufferWrite(info->indexBuffer, indexBytes);
}

// Draws parts of a committed chunk. The ranges arrive with byte offsets relative to the chunk and
// are converted in a scratch copy, as the caller's array is const.
void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels,
                                        uint32_t formatChannels, VertexDeclaration* declaration,
                                        const DrawBuffersRange* ranges, int count, uint32_t stride, uint32_t indexStride)
{
    const DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr || stride == 0 || ranges == nullptr || count <= 0)
        return;
    VertexStreamSource streams[kMaxVertexStreams];
    int32_t streamCount = 1;
    streams[0] = VertexStreamSource{info->vertexBuffer, stride};
    const bool indexed = info->indexBuffer != nullptr;
    const uint32_t indexSize = indexStride != 0 ? indexStride : 2;
    ChunkDrawRangeScratch scratch(count);
    DrawBuffersRange* converted = scratch.data();
    std::copy(ranges, ranges + count, converted);
    uint64_t vertexEnd = 0;
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& r = converted[i];
        // Byte offsets within the chunk become numbers within the buffer.
        if (indexed)
        {
            // With the chunk at index byte 96 and a range at byte 12, 2-byte indices give (12 +
            // 96) / 2 = 54.
            r.firstIndex = (r.firstIndex + info->indexOffset) / indexSize;
            // Rounds up to a whole vertex: stride 20 and chunk offset 100 give (19 + 100 + 0) / 20
            // = 5.
            r.baseVertex = (stride - 1 + info->vertexOffset + r.baseVertex) / stride;
        }
        else
        {
            r.firstVertex = (stride - 1 + info->vertexOffset + r.firstVertex) / stride;
        }
        // One past the highest vertex that the ranges can reach, which tells the default streams
        // how many vertices to cover.
        vertexEnd = std::max<uint64_t>(vertexEnd, uint64_t(r.firstVertex) + r.baseVertex + r.vertexCount);
    }
    if (!AddDefaultVertexStreams(m_Device, streams, streamCount, uint32_t(vertexEnd), shaderChannels, formatChannels))
        return;
    const uint32_t indexFormat = !indexed ? kGfxIndexFormatNone : indexSize == 4 ? kGfxIndexFormat32 : kGfxIndexFormat16;
    m_Device.DrawBuffers(indexed ? info->indexBuffer : nullptr, indexFormat, streams, streamCount, converted, count, declaration);
}
