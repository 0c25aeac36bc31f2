// The device client's resource handles: buffers, render surfaces, vertex declarations, skin
// pose buffers, compute programs and constant buffers, and geometry jobs. The client hands
// the engine its own handle at once; the real object is made by the worker from the recorded
// command, or by the client itself on the direct path, and stored into the handle.
#include <algorithm>
#include <cstring>
#include <vector>
#include <iterator>
#include <utility>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/SkinMeshInfo.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include "gfx/threaded/ThreadedVertexDeclarationCache.h"

namespace
{
constexpr size_t kHandleAlignment = 16;
constexpr size_t kStagingAlignment = 32;
}

// ---- Handle conversions

GfxBuffer* GfxDeviceClient::RealBuffer(GfxBuffer* buffer) const
{
    // When the client records, realBuffer is filled in later by the worker, so this conversion
    // belongs on the direct path. Recorded commands carry the client handle itself and leave the
    // lookup to the replay.
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->realBuffer : nullptr;
}

// Looks the real declaration up on first use and keeps it in the handle, so later draws with it
// cost one null test. It calls the real device, and only the direct paths here use it; recorded
// commands carry the client's declaration.
VertexDeclaration* GfxDeviceClient::RealDeclaration(VertexDeclaration* declaration) const
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* client = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (client->realDeclaration == nullptr)
        client->realDeclaration = m_RealDevice->GetVertexDeclaration(client->channels);
    return client->realDeclaration;
}

GfxComputeProgram* GfxDeviceClient::RealProgram(GfxComputeProgram* program) const
{
    return program != nullptr ? AsClientComputeProgram(program)->realProgram : nullptr;
}

// ---- Buffers

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    // The handle is made and linked before the gate is tested, so both paths return the same kind
    // of pointer. On the recorded path the real buffer doesn't exist yet when this returns; the
    // worker finds the handle through the address in the command.
    ThreadedBuffer* buffer = TOLVA_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, kHandleAlignment)(desc);
    LinkBuffer(buffer);
    if (!IsGateOpen(kGfxCmdCreateBuffer))
    {
        buffer->realBuffer = m_RealDevice->CreateBuffer(desc, initialData);
        return buffer;
    }
    GfxCommandWriter& writer = BeginCommand(kGfxCmdCreateBuffer);
    writer.Write(static_cast<const void*>(buffer));
    // The flag tells the reader whether desc.size bytes of data follow, as the command has no
    // other mark for a null initialData.
    writer.Write(GfxCmdBool{uint8_t(initialData != nullptr ? 1 : 0)});
    if (initialData != nullptr)
        writer.WriteBufferData(initialData, desc.size, false);
    EndCommand(kGfxCmdCreateBuffer);
    return buffer;
}

// A null data pointer is passed on, not dropped: the recorded form then holds a flag of 0 and no
// bytes. Otherwise the full size from the buffer's description is read, so the caller has to
// supply that many bytes.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    ThreadedBuffer* client = static_cast<ThreadedBuffer*>(buffer);
    if (!IsGateOpen(kGfxCmdUpdateBuffer))
        return m_RealDevice->UpdateBuffer(client->realBuffer, data);
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUpdateBuffer);
    writer.Write(GfxCmdBufferUpdate{client, uint32_t(data != nullptr ? 1 : 0)});
    if (data != nullptr)
        writer.WriteBufferData(data, client->GetDesc().size, false);
    EndCommand(kGfxCmdUpdateBuffer);
}

// While serializing, the engine writes into a staging block that belongs to the handle, and
// EndBufferWrite hands those bytes to the command writer. Begin and end have to run under the same
// m_Serializing value, because a block staged here is picked up only by an end that serializes
// too.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* client = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
        return m_RealDevice->BeginBufferWrite(client->realBuffer, offset, size);
    // Offset 0 with size 0 stands for the whole buffer. Size 0 at another offset stays 0: one byte
    // is still allocated so that there is a block to return, and the end then cuts the write down
    // to nothing.
    if (offset == 0 && size == 0)
        size = client->GetDesc().size;
    // An earlier write left open gives its block back first.
    if (client->stagingBlock != nullptr)
        MemoryFree(client->stagingBlock, kMemGfxThread);
    client->stagingBlock = static_cast<uint8_t*>(
        MemoryAllocate(size > 0 ? size : 1, kStagingAlignment, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__));
    client->stagingOffset = offset;
    client->stagingSize = size;
    return client->stagingBlock;
}

// Turns the staged bytes into one command and frees the block, so a second end without a new begin
// finds no block and returns. With 256 bytes staged, a bytesWritten of 300 is cut to 256; a value
// of 0 records no command but still gives the block back.
void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* client = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
        return m_RealDevice->EndBufferWrite(client->realBuffer, bytesWritten);
    if (client->stagingBlock == nullptr)
        return;
    // Never more than was staged.
    if (bytesWritten > client->stagingSize)
        bytesWritten = client->stagingSize;
    if (bytesWritten != 0)
    {
        // Offset and length travel in the command, because the staging fields are cleared just
        // below and may describe another write by the time the worker reads this one.
        GfxCommandWriter& writer = BeginCommand(kGfxCmdEndBufferWrite);
        writer.Write(GfxCmdBufferWrite{client, client->stagingOffset, bytesWritten});
        writer.WriteBufferData(client->stagingBlock, bytesWritten, false);
        EndCommand(kGfxCmdEndBufferWrite);
    }
    MemoryFree(client->stagingBlock, kMemGfxThread);
    client->stagingBlock = nullptr;
    client->stagingOffset = 0;
    client->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* client = static_cast<ThreadedBuffer*>(buffer);
    // Unlinking comes first on both paths. Once the delete is recorded the worker may free the
    // handle at any moment, so the client has to be finished with it by then. An open staging
    // block is freed here for the same reason, and its bytes are dropped.
    UnlinkBuffer(client);
    if (client->stagingBlock != nullptr)
    {
        MemoryFree(client->stagingBlock, kMemGfxThread);
        client->stagingBlock = nullptr;
    }
    if (IsGateOpen(kGfxCmdDeleteBuffer))
    {
        // The worker deletes the real buffer and the handle.
        RecordCommand(kGfxCmdDeleteBuffer, static_cast<const void*>(client));
        return;
    }
    // The real buffer goes before the handle, since its pointer is read from there.
    if (client->realBuffer != nullptr)
        m_RealDevice->DeleteBuffer(client->realBuffer);
    DeleteLabelled(client, kMemGfxThread);
}

// Asks the real device for its default vertex buffer of each of the two kinds and wraps it in a
// client handle, so that RealBuffer works on it as on other buffers. The old wrappers go first,
// which lets this run again; a kind without a real buffer keeps the null left by that delete.
void GfxDeviceClient::WrapDefaultVertexBuffers()
{
    DeleteDefaultBufferWrappers();
    for (int32_t kind = 0; kind < 2; ++kind)
    {
        uint32_t stride = 0;
        GfxBuffer* real = m_RealDevice->GetDefaultVertexBuffer(kind, 1, &stride);
        if (real != nullptr)
            m_DefaultVertexBuffers[kind] = TOLVA_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, kHandleAlignment)(real->GetDesc(), real);
    }
}

void GfxDeviceClient::DeleteDefaultBufferWrappers()
{
    // The real buffers stay with the real device.
    for (GfxBuffer*& wrapper : m_DefaultVertexBuffers)
    {
        if (wrapper != nullptr)
            DeleteLabelled(static_cast<ThreadedBuffer*>(wrapper), kMemGfxThread);
        wrapper = nullptr;
    }
}

// The handle comes from the client's own cache, with no gate and no command. The real declaration
// is looked up only when a direct draw or the worker needs it.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations->FindOrCreateDeclaration(layout);
}

// ---- Draws

bool GfxDeviceClient::CollectRealStreams(const VertexStreamSource* streams, int32_t count,
                                         VertexStreamSource* real) const
{
    // The bound is checked before the loop because the callers pass a stack array of
    // kMaxDrawVertexStreams entries. A count equal to the limit passes; a larger one writes
    // nothing to real, and the caller then drops the draw.
    if (count > kMaxDrawVertexStreams)
    {
        ErrorStringMsg("GfxDevice: a draw of %d vertex streams is refused (at most %d)", count, kMaxDrawVertexStreams);
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        real[i] = VertexStreamSource{RealBuffer(streams[i].buffer), streams[i].stride};
    return true;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams,
                                  int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                  VertexDeclaration* declaration)
{
    // Negative counts become 0 before the cast, as -1 taken straight to size_t would be an
    // enormous length for WriteArray.
    const size_t n = streamCount > 0 ? size_t(streamCount) : 0;
    const size_t m = rangeCount > 0 ? size_t(rangeCount) : 0;
    if (!IsGateOpen(kGfxCmdDrawBuffers))
    {
        VertexStreamSource real[kMaxDrawVertexStreams];
        if (!CollectRealStreams(streams, int32_t(n), real))
            return;
        return m_RealDevice->DrawBuffers(RealBuffer(indexBuffer), indexFormat, real, streamCount, ranges,
                                         rangeCount, RealDeclaration(declaration));
    }
    GfxCommandWriter& writer = BeginCommand(kGfxCmdDrawBuffers);
    // The command keeps the client's handles for the index buffer, the streams and the
    // declaration, since their real objects may not exist yet while the draw is being recorded.
    // The counts in the header are the clamped ones and match the two arrays that follow.
    writer.Write(GfxCmdDrawBuffers{indexBuffer, indexFormat, int32_t(n), int32_t(m), declaration});
    writer.WriteArray(streams, n);
    writer.WriteArray(ranges, m);
    EndCommand(kGfxCmdDrawBuffers);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                          int32_t streamCount, VertexDeclaration* declaration,
                                          GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset)
{
    const size_t n = streamCount > 0 ? size_t(streamCount) : 0;
    if (!IsGateOpen(kGfxCmdDrawBuffersIndirect))
    {
        VertexStreamSource real[kMaxDrawVertexStreams];
        if (!CollectRealStreams(streams, int32_t(n), real))
            return;
        return m_RealDevice->DrawBuffersIndirect(RealBuffer(indexBuffer), real, streamCount,
                                                 RealDeclaration(declaration), topology, arguments, offset);
    }
    GfxCommandWriter& writer = BeginCommand(kGfxCmdDrawBuffersIndirect);
    // The draw's counts stay in the arguments buffer, so only that buffer's ID and the offset are
    // recorded.
    writer.Write(GfxCmdDrawBuffersIndirect{indexBuffer, int32_t(n), declaration, topology, arguments.m_ID, offset});
    writer.WriteArray(streams, n);
    EndCommand(kGfxCmdDrawBuffersIndirect);
}

// ---- Geometry jobs and shared data

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count)
{
    // The recorded branch writes the instructions as they are, with client buffers in them. The
    // direct branch below has to put real buffers into a copy, because the caller's array is const
    // and still names the client's handles.
    if (IsGateOpen(kGfxCmdScheduleGeometryJobs))
    {
        GfxCommandWriter& writer = BeginCommand(kGfxCmdScheduleGeometryJobs);
        writer.Write(reinterpret_cast<const void*>(function));
        writer.Write(count);
        writer.WriteArray(instructions, count);
        EndCommand(kGfxCmdScheduleGeometryJobs);
        return;
    }
    // The real device's slots carry the same indices as the client's handles.
    dynamic_array<GeometryJobInstruction> real(kMemTempAlloc);
    real.assign(instructions, instructions + count);
    for (GeometryJobInstruction& instruction : real)
    {
        instruction.vertexBuffer = RealBuffer(instruction.vertexBuffer);
        instruction.indexBuffer = RealBuffer(instruction.indexBuffer);
    }
    m_RealDevice->ScheduleGeometryJobs(function, real.data(), count);
}

// Reserves the output space on the client before a command is written, so the caller has its chunk
// handle at once and the command takes the same chunk to the worker. On the direct path the real
// device picks the chunk itself.
void GfxDeviceClient::ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled,
                                                  void* scheduledUserData, const GeometryJobInstruction* instructions,
                                                  uint32_t count, GfxPrimitiveType renderMode,
                                                  DynamicVBOChunkHandle* outChunk)
{
    if (!IsGateOpen(kGfxCmdScheduleDynamicGeometryJobs))
    {
        return m_RealDevice->ScheduleDynamicGeometryJobs(function, scheduled, scheduledUserData, instructions, count,
                                                         renderMode, outChunk);
    }
    // The chunk comes from the client's own dynamic buffer.
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each job's vertices start at a multiple of that job's stride. With strides 12 and 16 and
        // sizes 36 and 32, the second start is rounded up from 36 to 48 and the total becomes 80.
        // A stride of 0 counts as 1, which keeps the division valid.
        const uint32_t stride = instructions[i].vertexStride > 1 ? instructions[i].vertexStride : 1;
        vertexBytes = (vertexBytes + stride - 1) / stride * stride + instructions[i].vertexSize;
        // Sizes are rounded up to even, so each job's indices start on a whole 16-bit index. Sizes
        // 6 and 5 take 6 + 6 = 12 bytes, which the request below turns into 6 indices.
        indexBytes += (instructions[i].indexSize + 1) & ~1u;
    }
    DynamicVBOChunkHandle chunk;
    // The vertex space is asked for in units of one byte, because the jobs may differ in stride
    // and no single stride would describe them all.
    const bool granted = GetDynamicVBO().GetChunkWithIndexSize(1, vertexBytes, 2, indexBytes / 2, renderMode, &chunk);
    if (outChunk != nullptr)
        *outChunk = chunk;
    if (!granted)
    {
        // Nothing to draw into: no job is recorded, and the caller's records go now, as the
        // real device lets them go when it has no chunk.
        if (scheduled != nullptr)
            scheduled(JobWaitHandle(), scheduledUserData);
        return;
    }
    GfxCommandWriter& writer = BeginCommand(kGfxCmdScheduleDynamicGeometryJobs);
    writer.Write(GfxCmdDynamicGeometryJobs{function, scheduled, scheduledUserData, count, renderMode});
    writer.WriteArray(instructions, count);
    writer.Write(chunk);
    EndCommand(kGfxCmdScheduleDynamicGeometryJobs);
}

// The handle is retired in the client's table at once, and only its slot index goes on to the
// device. A stale or repeated handle stops at the table, so it can't complete another job that has
// since taken the same slot.
void GfxDeviceClient::ReleaseGeometryJobHandle(uint32_t handle)
{
    // Only a handle live in the client's table names a job.
    if (!ReleaseGeometryJobHandleEntry(handle))
        return;
    const uint32_t index = GenerationalIndexAllocator::IndexOf(handle);
    if (!IsGateOpen(kGfxCmdReleaseGeometryJobHandle))
        return m_RealDevice->CompleteGeometryJobSlotAt(index);
    RecordCommand(kGfxCmdReleaseGeometryJobHandle, index);
}

// The client's handles are released before the gate is tested, so on both paths the ones given out
// earlier no longer name a job. The null test lets the direct path run without a real device.
void GfxDeviceClient::CompleteGeometryJobs()
{
    ReleaseAllGeometryJobHandles();
    if (!IsGateOpen(kGfxCmdCompleteGeometryJobs))
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->CompleteGeometryJobs();
        return;
    }
    RecordCommand(kGfxCmdCompleteGeometryJobs);
}

void GfxDeviceClient::AddSetPassCallStat()
{
    if (!IsGateOpen(kGfxCmdAddSetPassCallStat))
        return m_RealDevice->AddSetPassCallStat();
    RecordCommand(kGfxCmdAddSetPassCallStat);
}

// The release is recorded like a draw, so it takes its turn behind earlier commands that may still
// use the data. The two releases below follow the same rule.
void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!IsGateOpen(kGfxCmdReleaseSharedMeshData))
        return m_RealDevice->ReleaseSharedMeshData(data);
    RecordCommand(kGfxCmdReleaseSharedMeshData, static_cast<const void*>(data));
}

void GfxDeviceClient::ReleaseSharedTextureData(GfxSharedObject* data)
{
    if (!IsGateOpen(kGfxCmdReleaseSharedTextureData))
        return m_RealDevice->ReleaseSharedTextureData(data);
    RecordCommand(kGfxCmdReleaseSharedTextureData, static_cast<const void*>(data));
}

void GfxDeviceClient::ReleaseSharedObject(GfxSharedObject* object)
{
    if (!IsGateOpen(kGfxCmdReleaseSharedObject))
        return m_RealDevice->ReleaseSharedObject(object);
    RecordCommand(kGfxCmdReleaseSharedObject, static_cast<const void*>(object));
}

// The engine gets a dynamic buffer built on the client instead of the real device's own, so that
// its chunks and draws can go through WriteDynamicVBOChunk and WriteDynamicVBODraw.
DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return TOLVA_NEW(ThreadedDynamicVBO, GetMemoryLabel())(*this);
}

// ---- Dynamic batching

void GfxDeviceClient::BeginDynamicBatching(uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                                           VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                                           int32_t topology)
{
    // A batch is this call, then DynamicBatchMesh for its meshes, then EndDynamicBatching. The
    // direct call needs the real declaration, which RealDeclaration looks up on demand; the
    // command carries the client's.
    if (!IsGateOpen(kGfxCmdBeginDynamicBatching))
    {
        return m_RealDevice->BeginDynamicBatching(drawChannels, transformChannels, vertexStride,
                                                  RealDeclaration(declaration), maxVertices, maxIndices, topology);
    }
    RecordCommand(kGfxCmdBeginDynamicBatching, GfxCmdBeginDynamicBatching{drawChannels, transformChannels, vertexStride,
                                                                          maxVertices, maxIndices, topology, declaration});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const MeshChannelLayout& layout, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint64_t options)
{
    if (!IsGateOpen(kGfxCmdDynamicBatchMesh))
        return m_RealDevice->DynamicBatchMesh(matrix, layout, firstVertex, vertexCount, indices, indexCount, options);
    // The indices go into the command as an address with no index data behind it, so the array has
    // to stay in place until the worker has replayed the call.
    RecordCommand(kGfxCmdDynamicBatchMesh,
                  GfxCmdDynamicBatchMesh{matrix, layout, indices, firstVertex, vertexCount, indexCount, options});
}

void GfxDeviceClient::EndDynamicBatching(int32_t transformType)
{
    if (!IsGateOpen(kGfxCmdEndDynamicBatching))
        return m_RealDevice->EndDynamicBatching(transformType);
    RecordCommand(kGfxCmdEndDynamicBatching, transformType);
}

// ---- GPU skinning

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // As with buffers, the handle comes first and its address goes into the command, which gives
    // the worker a place to store the real pose buffer.
    ThreadedGPUSkinPoseBuffer* buffer = TOLVA_NEW_ALIGNED(ThreadedGPUSkinPoseBuffer, kMemGfxThread, kHandleAlignment)();
    if (!IsGateOpen(kGfxCmdCreateGPUSkinPoseBuffer))
    {
        buffer->realBuffer = m_RealDevice->CreateGPUSkinPoseBuffer();
        return buffer;
    }
    RecordCommand(kGfxCmdCreateGPUSkinPoseBuffer, static_cast<const void*>(buffer));
    return buffer;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* client = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // Once the delete is recorded the handle belongs to the worker, and the client may not read
    // boneCount or realBuffer through it again. On the direct path the real buffer goes first,
    // because its pointer is read from the handle.
    if (IsGateOpen(kGfxCmdDeleteGPUSkinPoseBuffer))
    {
        // The worker deletes the real buffer and the handle.
        RecordCommand(kGfxCmdDeleteGPUSkinPoseBuffer, static_cast<const void*>(client));
        return;
    }
    if (client->realBuffer != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(client->realBuffer);
    DeleteLabelled(client, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const SkinMeshInfo* info)
{
    ThreadedGPUSkinPoseBuffer* client = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // The handle answers its bone count at once, whenever the real buffer takes the bones.
    if (client != nullptr && info != nullptr)
        client->boneCount = info->boneCount;
    // A null buffer is allowed and reaches the real device as null; the tests on client here and
    // above keep the handle's fields from being read in that case.
    if (!IsGateOpen(kGfxCmdUpdateSkinPoseBuffer))
        return m_RealDevice->UpdateSkinPoseBuffer(client != nullptr ? client->realBuffer : nullptr, info);
    // Only the address of info is recorded, here and in the two skinning calls below, so the
    // structure has to stay in place until the command has been replayed.
    RecordCommand(kGfxCmdUpdateSkinPoseBuffer, static_cast<const void*>(client), static_cast<const void*>(info));
}

void GfxDeviceClient::SkinOnGPUTransformFeedback(const SkinMeshInfo* info)
{
    if (!IsGateOpen(kGfxCmdSkinOnGPUTransformFeedback))
        return m_RealDevice->SkinOnGPUTransformFeedback(info);
    RecordCommand(kGfxCmdSkinOnGPUTransformFeedback, static_cast<const void*>(info));
}

void GfxDeviceClient::UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info)
{
    if (!IsGateOpen(kGfxCmdUpdateComputeSkinPoseBuffer))
        return m_RealDevice->UpdateComputeSkinPoseBuffer(RealBuffer(pose), info);
    RecordCommand(kGfxCmdUpdateComputeSkinPoseBuffer, static_cast<const void*>(pose), static_cast<const void*>(info));
}

// ---- Render surfaces

ClientRenderSurface* GfxDeviceClient::NewSurfaceRecord(bool color, bool backBuffer)
{
    // The record is zeroed as raw memory and then constructed in place. DeallocRenderSurface gives
    // it back with MemoryFree and runs no destructor, so ClientRenderSurface must not gain a
    // member that needs one.
    void* memory = MemoryAllocate(sizeof(ClientRenderSurface), kHandleAlignment, kMemGfxThread, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* surface = new (memory) ClientRenderSurface();
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    surface->backBuffer = backBuffer ? 1 : 0;
    return surface;
}

// The engine fills in the returned record itself. The real surface takes that description over
// later, when storage is created through RecordOrCallOnRealSurface.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ClientRenderSurface* surface = NewSurfaceRecord(color, false);
    if (!IsGateOpen(kGfxCmdAllocRenderSurface))
    {
        surface->realSurface = m_RealDevice->AllocRenderSurface(color);
        return surface;
    }
    RecordCommand(kGfxCmdAllocRenderSurface, static_cast<const void*>(surface), GfxCmdBool{uint8_t(color ? 1 : 0)});
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (IsGateOpen(kGfxCmdDeallocRenderSurface))
    {
        // The worker frees the real surface and the record.
        RecordCommand(kGfxCmdDeallocRenderSurface, static_cast<const void*>(surface));
        return;
    }
    // The real surface is found through the record, so it has to be freed before the record's
    // memory is. A record without a real surface is simply freed.
    if (RenderSurfaceBase* real = RealSurfaceOf(surface))
        m_RealDevice->DeallocRenderSurface(real);
    MemoryFree(surface, kMemGfxThread);
}

// The client's copy is made at once on both paths, so the engine can read the new description
// without waiting for the worker. The casts to RenderSurfaceBase limit the assignment to the base
// part, which leaves the destination's realSurface alone.
void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    ClientRenderSurface* target = AsClientSurface(destination);
    const ClientRenderSurface* from = static_cast<const ClientRenderSurface*>(source);
    // The description and what travels with it; the destination keeps its own real surface.
    static_cast<RenderSurfaceBase&>(*target) = static_cast<const RenderSurfaceBase&>(*from);
    target->loadTracking = from->loadTracking;
    target->discardMarker = from->discardMarker;
    if (!IsGateOpen(kGfxCmdCopyRenderSurfaceDesc))
    {
        // If either side has no real surface there is nothing to copy on the device; the client's
        // record has already taken the description.
        if (target->realSurface != nullptr && from->realSurface != nullptr)
            m_RealDevice->CopyRenderSurfaceDesc(target->realSurface, from->realSurface);
        return;
    }
    RecordCommand(kGfxCmdCopyRenderSurfaceDesc, static_cast<const void*>(target), static_cast<const void*>(from));
}

// Shared route for calls that take a surface and one 32-bit value. On the recorded path true means
// only that the command was written, not that the storage exists. On the direct path the result
// comes from the callback, or is false when the record has no real surface.
bool GfxDeviceClient::RecordOrCallOnRealSurface(GfxCommandId id, RenderSurfaceBase* surface,
                                                bool (*call)(GfxDevice&, RenderSurfaceBase*, int32_t), int32_t value)
{
    if (IsGateOpen(id))
    {
        RecordCommand(id, static_cast<const void*>(surface), value);
        return true;
    }
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real == nullptr)
        return false;
    // The real surface takes the description the engine filled in on the client's record.
    const uint8_t backBuffer = real->backBuffer;
    *real = *surface;
    // The assignment above replaced the whole description, but this flag states the real surface's
    // own role, so its earlier value is put back.
    real->backBuffer = backBuffer;
    return call(*m_RealDevice, real, value);
}

bool GfxDeviceClient::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t format)
{
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // helper takes. That is why the format travels as the separate value argument.
    return RecordOrCallOnRealSurface(kGfxCmdCreateColorSurfaceStorage, surface,
                                     [](GfxDevice& real, RenderSurfaceBase* s, int32_t f) {
                                         return real.CreateColorSurfaceStorage(s, f);
                                     },
                                     format);
}

bool GfxDeviceClient::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat)
{
    return RecordOrCallOnRealSurface(kGfxCmdCreateDepthSurfaceStorage, surface,
                                     [](GfxDevice& real, RenderSurfaceBase* s, int32_t f) {
                                         return real.CreateDepthSurfaceStorage(s, f);
                                     },
                                     depthFormat);
}

void GfxDeviceClient::UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID source)
{
    // The texture's ID goes through the helper's int32_t value and is wrapped in a TextureID again
    // for the real device. The lambda returns true only to fit the helper's signature, and the
    // result isn't used.
    RecordOrCallOnRealSurface(kGfxCmdUpdateSurfaceTexture, surface,
                              [](GfxDevice& real, RenderSurfaceBase* s, int32_t texture) {
                                  real.UpdateSurfaceTexture(s, TextureID(texture));
                                  return true;
                              },
                              source.m_ID);
}

void GfxDeviceClient::ColorSurfaceHook(RenderSurfaceBase* surface)
{
    // The surface hooks from here to SurfaceResetHook change nothing on the client. The direct
    // path turns the record into its real surface first; the recorded path stores the record's
    // address and leaves that conversion to the replay.
    if (!IsGateOpen(kGfxCmdColorSurfaceHook))
        return m_RealDevice->ColorSurfaceHook(RealSurfaceOf(surface));
    RecordCommand(kGfxCmdColorSurfaceHook, static_cast<const void*>(surface));
}

void GfxDeviceClient::DepthSurfaceHook(RenderSurfaceBase* surface)
{
    if (!IsGateOpen(kGfxCmdDepthSurfaceHook))
        return m_RealDevice->DepthSurfaceHook(RealSurfaceOf(surface));
    RecordCommand(kGfxCmdDepthSurfaceHook, static_cast<const void*>(surface));
}

void GfxDeviceClient::SurfaceUpdateHook(RenderSurfaceBase* surface)
{
    if (!IsGateOpen(kGfxCmdSurfaceUpdateHook))
        return m_RealDevice->SurfaceUpdateHook(RealSurfaceOf(surface));
    RecordCommand(kGfxCmdSurfaceUpdateHook, static_cast<const void*>(surface));
}

void GfxDeviceClient::SurfaceRegionHook(RenderSurfaceBase* surface)
{
    if (!IsGateOpen(kGfxCmdSurfaceRegionHook))
        return m_RealDevice->SurfaceRegionHook(RealSurfaceOf(surface));
    RecordCommand(kGfxCmdSurfaceRegionHook, static_cast<const void*>(surface));
}

void GfxDeviceClient::SurfaceResetHook(RenderSurfaceBase* surface, int32_t flag, float widthScale, float heightScale)
{
    if (!IsGateOpen(kGfxCmdSurfaceResetHook))
        return m_RealDevice->SurfaceResetHook(RealSurfaceOf(surface), flag, widthScale, heightScale);
    RecordCommand(kGfxCmdSurfaceResetHook, static_cast<const void*>(surface), flag, widthScale, heightScale);
}

// This ends the storage, not the surface: the client's record and the real surface object stay
// until DeallocRenderSurface. A record without a real surface is skipped on the direct path.
void GfxDeviceClient::DestroyRenderSurfaceStorage(RenderSurfaceBase* surface)
{
    if (!IsGateOpen(kGfxCmdDestroyRenderSurfaceStorage))
    {
        if (RenderSurfaceBase* real = RealSurfaceOf(surface))
            m_RealDevice->DestroyRenderSurfaceStorage(real);
        return;
    }
    RecordCommand(kGfxCmdDestroyRenderSurfaceStorage, static_cast<const void*>(surface));
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!IsGateOpen(kGfxCmdResolveColorSurface))
        return m_RealDevice->ResolveColorSurface(RealSurfaceOf(source), RealSurfaceOf(destination));
    // Source goes first and destination second. Both are plain addresses in the stream, so a
    // reader that swapped them would get no type error; the depth resolve below uses the same
    // order.
    RecordCommand(kGfxCmdResolveColorSurface, static_cast<const void*>(source), static_cast<const void*>(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!IsGateOpen(kGfxCmdResolveDepthIntoTexture))
        return m_RealDevice->ResolveDepthIntoTexture(RealSurfaceOf(source), RealSurfaceOf(destination));
    RecordCommand(kGfxCmdResolveDepthIntoTexture, static_cast<const void*>(source),
                  static_cast<const void*>(destination));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* client = AsClientSurface(surface);
    // The client's bookkeeping changes before the gate is tested, so the record shows the discard
    // as soon as the call returns. Later drawing can mark the surface again, as ImmediateEnd does
    // for the bound surfaces with kSurfaceLoadDrawn.
    client->loadTracking = kSurfaceLoadNone;
    client->discardMarker = ClientRenderSurface::kDiscarded;
    if (!IsGateOpen(kGfxCmdDiscardContents))
        return m_RealDevice->DiscardContents(client->realSurface);
    RecordCommand(kGfxCmdDiscardContents, static_cast<const void*>(surface));
}

void GfxDeviceClient::PrepareRenderSurface(RenderSurfaceBase* surface, uint32_t flags)
{
    if (!IsGateOpen(kGfxCmdPrepareRenderSurface))
        return m_RealDevice->PrepareRenderSurface(RealSurfaceOf(surface), flags);
    RecordCommand(kGfxCmdPrepareRenderSurface, GfxCmdSurfaceFlags{surface, flags});
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (!IsGateOpen(kGfxCmdGenerateMips))
        return m_RealDevice->GenerateMips(RealSurfaceOf(surface));
    RecordCommand(kGfxCmdGenerateMips, static_cast<const void*>(surface));
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The client's back-buffer records take the descriptions; their real surfaces follow the
    // real device's.
    for (auto [record, source] : {std::pair{m_BackBufferColor, color}, std::pair{m_BackBufferDepth, depth}})
    {
        // A null argument leaves that record as it was, so color and depth can be replaced
        // separately.
        if (source == nullptr)
            continue;
        RenderSurfaceBase* real = RealSurfaceOf(record);
        static_cast<RenderSurfaceBase&>(*record) = *source;
        // The source may be an ordinary surface, which NewSurfaceRecord creates with this flag at
        // 0, so the copy above can't be relied on to leave it set.
        record->backBuffer = 1;
        AsClientSurface(record)->realSurface = real;
    }
    if (!IsGateOpen(kGfxCmdSetBackBufferColorDepthSurface))
    {
        // After the real device has taken the surfaces, the client's records are refreshed so that
        // they follow its back buffers. The recorded path can't do that here, because the real
        // call hasn't run yet.
        m_RealDevice->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
        RefreshBackBufferRecords();
        return;
    }
    RecordCommand(kGfxCmdSetBackBufferColorDepthSurface, static_cast<const void*>(color),
                  static_cast<const void*>(depth));
}

void GfxDeviceClient::TargetSetupHook(const ScaleRecord& record)
{
    if (!IsGateOpen(kGfxCmdTargetSetupHook))
        return m_RealDevice->TargetSetupHook(record);
    RecordCommand(kGfxCmdTargetSetupHook, record);
}

// ---- Compute programs and constant buffers

bool GfxDeviceClient::CheckComputeBufferCount(uint32_t count)
{
    // The limit is also the size of the stack arrays that the direct paths fill, so the
    // multi-buffer calls check it before they fill one. A count equal to
    // kMaxComputeConstantBuffers passes.
    if (count <= kMaxComputeConstantBuffers)
        return true;
    ErrorStringMsg("GfxDevice: %u compute constant buffers in one call are refused (at most %u)", count,
                   kMaxComputeConstantBuffers);
    return false;
}

bool GfxDeviceClient::CollectRealComputeBuffers(uint32_t count, GfxComputeConstantBuffer** buffers,
                                                GfxComputeConstantBuffer** real) const
{
    if (!CheckComputeBufferCount(count))
        return false;
    // Entries keep their positions, null ones included, because the arrays passed alongside are
    // matched to the buffers by index.
    for (uint32_t i = 0; i < count; ++i)
        real[i] = buffers[i] != nullptr ? AsClientComputeConstantBuffer(buffers[i])->realBuffer : nullptr;
    return true;
}

// The pointer returned to the engine is a ClientComputeProgram cell under another type. It has to
// go through AsClientComputeProgram or RealProgram before use, and can't be given to the real
// device as it is.
GfxComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ClientComputeProgram* cell = TOLVA_NEW_ALIGNED(ClientComputeProgram, kMemGfxThread, kHandleAlignment)();
    if (!IsGateOpen(kGfxCmdCreateComputeProgram))
    {
        cell->realProgram = m_RealDevice->CreateComputeProgram(code, size);
    }
    else
    {
        // A program made inside a recording cannot be part of a list replayed later.
        MarkRecordingInvalid();
        // The cell goes first so that the worker knows where to store the real program, and the
        // size in front of the code tells it how many bytes follow.
        GfxCommandWriter& writer = BeginCommand(kGfxCmdCreateComputeProgram);
        writer.Write(static_cast<const void*>(cell));
        writer.Write(uint64_t(size));
        writer.WriteStreamed(code, size);
        EndCommand(kGfxCmdCreateComputeProgram);
    }
    return reinterpret_cast<GfxComputeProgram*>(cell);
}

// The program is taken by reference and cleared, so the caller's variable no longer points at a
// cell that has been given up. A second destroy through the same variable finds null and does
// nothing.
void GfxDeviceClient::DestroyComputeProgram(GfxComputeProgram*& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* cell = AsClientComputeProgram(program);
    program = nullptr;
    if (IsGateOpen(kGfxCmdDestroyComputeProgram))
    {
        // The worker destroys the real program and frees the cell.
        RecordCommand(kGfxCmdDestroyComputeProgram, static_cast<const void*>(cell));
        return;
    }
    GfxComputeProgram* real = cell->realProgram;
    m_RealDevice->DestroyComputeProgram(real);
    DeleteLabelled(cell, kMemGfxThread);
}

// Null is ignored on both paths, so this call can't be used to unbind the current program.
void GfxDeviceClient::SetComputeProgram(GfxComputeProgram* program)
{
    if (program == nullptr)
        return;
    if (!IsGateOpen(kGfxCmdSetComputeProgram))
        return m_RealDevice->SetComputeProgram(RealProgram(program));
    RecordCommand(kGfxCmdSetComputeProgram, static_cast<const void*>(program));
}

void GfxDeviceClient::UpdateComputeResources(const GfxComputeResources& r)
{
    if (!IsGateOpen(kGfxCmdUpdateComputeResources))
        return m_RealDevice->UpdateComputeResources(r);
    // Each list goes as a count and its entries, the arrays of one resource side by side.
    std::vector<GfxCmdComputeTextureEntry> textures(size_t(std::max(r.textureCount, 0)));
    // Parallel arrays become one entry per resource: with two textures, entry 1 holds
    // textureIDs[1], textureMips[1] and textureBindPoints[1]. A negative count gives an empty
    // list, and its arrays aren't read.
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i] = {r.textureIDs[i], r.textureMips[i], r.textureBindPoints[i]};
    std::vector<GfxCmdComputeBufferBinding> buffers(size_t(std::max(r.bufferCount, 0)));
    for (size_t i = 0; i < buffers.size(); ++i)
        buffers[i] = {r.bufferValues[i], r.bufferBindings[i], r.bufferCounters[i], r.bufferCounterOffsets[i]};
    std::vector<GfxCmdComputeRandomWrite> writes(size_t(std::max(r.randomWriteCount, 0)));
    for (size_t i = 0; i < writes.size(); ++i)
        writes[i] = {r.randomWriteBufferValues[i], r.randomWriteTextureIDs[i], r.randomWriteMips[i], r.randomWriteFlags[i],
                     int64_t(r.randomWriteSlots[i])};
    // Samplers have a single array, so it is written as it stands, with no repacking.
    const int32_t samplerCount = std::max(r.samplerCount, 0);
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUpdateComputeResources);
    // The reader has to take the lists in this order: textures, samplers, buffers, random writes.
    // A count is written even when it is 0, since nothing else marks where one list ends and the
    // next begins.
    writer.Write(int32_t(textures.size()));
    writer.WriteArray(textures.data(), textures.size(), 4);
    writer.Write(samplerCount);
    writer.WriteArray(r.samplerSlots, size_t(samplerCount), 4);
    writer.Write(int32_t(buffers.size()));
    writer.WriteArray(buffers.data(), buffers.size(), 4);
    writer.Write(int32_t(writes.size()));
    writer.WriteArray(writes.data(), writes.size(), 4);
    EndCommand(kGfxCmdUpdateComputeResources);
}

void GfxDeviceClient::ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                     std::vector<ComputeShaderCB>& constantBuffers,
                                                     std::vector<ComputeShaderParam>& uniforms, bool update)
{
    if (program == nullptr)
        return;
    if (!IsGateOpen(kGfxCmdResolveComputeProgramResources))
        return m_RealDevice->ResolveComputeProgramResources(RealProgram(program), kernel, constantBuffers, uniforms, update);
    // The kernel and both vectors are recorded by address, so whatever the replay writes lands in
    // the caller's own objects. They have to stay alive and in place until the command has run,
    // and can't be taken as resolved before that.
    RecordCommand(kGfxCmdResolveComputeProgramResources,
                  GfxCmdResolveCompute{program, &kernel, &constantBuffers, &uniforms, update});
}

void GfxDeviceClient::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program == nullptr)
        return;
    if (!IsGateOpen(kGfxCmdDispatchComputeProgram))
        return m_RealDevice->DispatchComputeProgram(RealProgram(program), x, y, z);
    // The cell is recorded, not the real program, which may still be waiting for its own create
    // command at this point.
    RecordCommand(kGfxCmdDispatchComputeProgram, static_cast<const void*>(program), x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments,
                                                     uint32_t offset)
{
    if (program == nullptr)
        return;
    if (!IsGateOpen(kGfxCmdDispatchComputeProgramIndirect))
        return m_RealDevice->DispatchComputeProgramIndirect(RealProgram(program), arguments, offset);
    // Unlike the plain dispatch, the group counts stay in the arguments buffer; the command names
    // that buffer and the offset to read from.
    RecordCommand(kGfxCmdDispatchComputeProgramIndirect, static_cast<const void*>(program), arguments, offset);
}

void GfxDeviceClient::CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes,
                                                   GfxComputeConstantBuffer** outBuffers)
{
    if (count == 0)
        return;
    if (!CheckComputeBufferCount(count))
    {
        // A refused call still clears the caller's array, so none of its entries is left with an
        // uninitialised pointer.
        for (uint32_t i = 0; i < count; ++i)
            outBuffers[i] = nullptr;
        return;
    }
    // The cells are made before the gate is tested, so outBuffers holds usable handles on return
    // from either path, even if the real buffers come later.
    for (uint32_t i = 0; i < count; ++i)
    {
        ClientComputeConstantBuffer* cell =
            TOLVA_NEW_ALIGNED(ClientComputeConstantBuffer, kMemGfxThread, kHandleAlignment)();
        // The size is kept in the cell because the command below writes only the cells' addresses
        // and not the sizes array.
        cell->size = sizes[i];
        outBuffers[i] = reinterpret_cast<GfxComputeConstantBuffer*>(cell);
    }
    if (IsGateOpen(kGfxCmdCreateComputeConstantBuffers))
    {
        GfxCommandWriter& writer = BeginCommand(kGfxCmdCreateComputeConstantBuffers);
        writer.Write(count);
        writer.WriteArray(outBuffers, count);
        EndCommand(kGfxCmdCreateComputeConstantBuffers);
        return;
    }
    // The real buffers arrive in a local array, since outBuffers already holds the client's cells.
    // Each is then stored into the cell with the same index.
    GfxComputeConstantBuffer* real[kMaxComputeConstantBuffers] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    for (uint32_t i = 0; i < count; ++i)
        AsClientComputeConstantBuffer(outBuffers[i])->realBuffer = real[i];
}

// Once the count is accepted, all entries of buffers are null on return, whichever path ran. A
// refused count returns early and leaves the array and its cells as they were.
void GfxDeviceClient::DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers)
{
    if (count == 0 || !CheckComputeBufferCount(count))
        return;
    if (IsGateOpen(kGfxCmdDestroyComputeConstantBuffers))
    {
        // The worker frees the cells.
        GfxCommandWriter& writer = BeginCommand(kGfxCmdDestroyComputeConstantBuffers);
        writer.Write(count);
        writer.WriteArray(buffers, count);
        EndCommand(kGfxCmdDestroyComputeConstantBuffers);
    }
    else
    {
        GfxComputeConstantBuffer* real[kMaxComputeConstantBuffers] = {};
        // The real pointers are collected first because they are read from the cells that the next
        // loop deletes. The count has already passed the check, so the result needs no test here.
        CollectRealComputeBuffers(count, buffers, real);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (buffers[i] != nullptr)
                DeleteLabelled(AsClientComputeConstantBuffer(buffers[i]), kMemGfxThread);
        }
        m_RealDevice->DestroyComputeConstantBuffers(count, real);
    }
    // Clearing waits until the array has been written to the command or collected. Done any
    // sooner, only nulls would be passed on.
    for (uint32_t i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers,
                                                   uint32_t bindMask, const uint32_t* offsets, const uint32_t* sizes,
                                                   const int32_t* bindPoints, const uint8_t* data, size_t dataSize)
{
    // As in the other calls, the count is checked ahead of the gate, so an oversized update is
    // refused in the same way whether it would be recorded or run directly.
    if (count == 0 || !CheckComputeBufferCount(count))
        return;
    if (!IsGateOpen(kGfxCmdUpdateComputeConstantBuffers))
    {
        GfxComputeConstantBuffer* real[kMaxComputeConstantBuffers] = {};
        CollectRealComputeBuffers(count, buffers, real);
        return m_RealDevice->UpdateComputeConstantBuffers(count, real, bindMask, offsets, sizes, bindPoints, data,
                                                          dataSize);
    }
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUpdateComputeConstantBuffers);
    writer.Write(GfxCmdComputeBuffersHeader{count, bindMask});
    // The entries are built directly in the stream's memory, entry i joining buffers[i],
    // offsets[i], sizes[i] and bindPoints[i]. The alignment of 8 suits the pointer in each entry,
    // and the loop is skipped if the stream returns no memory.
    GfxCmdComputeBufferEntry* entries = static_cast<GfxCmdComputeBufferEntry*>(
        writer.GetStream()->GetWritePointer(sizeof(GfxCmdComputeBufferEntry) * count, 8));
    for (uint32_t i = 0; entries != nullptr && i < count; ++i)
        entries[i] = GfxCmdComputeBufferEntry{buffers[i], offsets[i], sizes[i], bindPoints[i]};
    // One block of data serves all the entries, so its total size is written once, just ahead of
    // the bytes.
    writer.Write(uint64_t(dataSize));
    writer.WriteStreamed(data, dataSize);
    EndCommand(kGfxCmdUpdateComputeConstantBuffers);
}
