// The OpenGL ES device's vertex, index and compute buffers and its draws.
#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "gles/BufferGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslGpuProgramGLES.h"

namespace
{
// Map flags of buffer writes: write, invalidate buffer, flush explicit, unsynchronized; the
// stream kind keeps what it does not overwrite.
constexpr uint32_t kMapWriteInvalidate = 0x3A;
// Lacks the 0x08 of the value above, GL's invalidate-buffer bit, so data written earlier to the
// same storage survives the mapping.
constexpr uint32_t kMapWriteKeep = 0x32;
// Size of the stream arrays on the stack; the draw methods clamp their stream count to it, and
// streams beyond the eighth are ignored.
constexpr int32_t kMaxDrawStreams = 8;
} // namespace

// ---- What buffers ask of the device

void GfxDeviceGLES::BufferServices::AddComputeBuffer(uint32_t bufferID, BufferGLES* buffer)
{
    // The map holds a plain pointer that ComputeBufferName follows, so the entry must be removed
    // before the buffer is destroyed. Adding an ID again replaces its entry.
    m_Device.m_ComputeBuffers[bufferID] = buffer;
}

void GfxDeviceGLES::BufferServices::RemoveComputeBuffer(uint32_t bufferID)
{
    m_Device.m_ComputeBuffers.erase(bufferID);
}

void GfxDeviceGLES::BufferServices::FreeBufferID(uint32_t bufferID)
{
    m_Device.FreeComputeBufferID(ComputeBufferID(bufferID));
}

void GfxDeviceGLES::BufferServices::DeleteTexture(uint32_t textureID)
{
    // A texture-buffer view: its record, its GL texture and its ID.
    const TextureID texture{int32_t(textureID)};
    // The ID is released last, so that it cannot be handed out again while the old texture still
    // uses it.
    m_Device.DeleteTexture(texture);
    m_Device.FreeTextureID(texture);
}

BufferGLES* GfxDeviceGLES::BufferServices::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t& stride)
{
    // Names the base class explicitly to get its default buffer. The cast holds because
    // CreateBuffer makes its buffers as BufferGLES.
    return static_cast<BufferGLES*>(m_Device.GfxDevice::GetDefaultVertexBuffer(kind, vertexCount, &stride));
}

// ---- Buffers

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    // The memory label has to be the one DeleteBuffer frees with.
    BufferGLES* buffer = TOLVA_NEW_ALIGNED(BufferGLES, kMemGfxDevice, 16)(m_BufferServices, BufferManagerGLES::Get(), desc, initialData);
    if (initialData != nullptr)
        m_Stats.upload.AddBufferUpload(desc.target, desc.size);
    // Puts the buffer on the device's list; DeleteBuffer takes it off again before destroying it.
    LinkBuffer(buffer);
    return buffer;
}

// Replaces the whole content, so data must hold as many bytes as the buffer's description states.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* target, const void* data)
{
    if (target == nullptr || data == nullptr)
        return;
    BufferGLES& buffer = *static_cast<BufferGLES*>(target);
    const uint64_t size = buffer.GetDesc().size;
    // Takes the storage pointer by reference and may exchange it, so the upload has to go through
    // the pointer as it stands afterwards.
    buffer.EnsureBuffer(buffer.dataBuffer, size, buffer.usage);
    buffer.dataBuffer->Upload(0, size, data);
    m_Stats.upload.AddBufferUpload(buffer.GetDesc().target, size);
}

// Opens a write and returns where the caller puts its bytes: mapped GL memory if the device can
// map ranges, else a CPU shadow copy. The mode and offset are kept in the buffer for
// EndBufferWrite. Null means nothing was opened.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* target, size_t offset, size_t size)
{
    if (target == nullptr)
        return nullptr;
    BufferGLES& buffer = *static_cast<BufferGLES*>(target);
    // The range test below compares size with what is left after offset instead of adding the two,
    // since the sum could wrap. With 256 bytes in total and offset 200, 56 are left and a size of
    // 64 is refused.
    const uint64_t total = buffer.GetDesc().size;
    // A range outside the buffer would map or write past its storage.
    if (offset > total || size > total - offset)
    {
        ErrorString("OpenGL ES: buffer write range lies outside the buffer");
        return nullptr;
    }
    // Zero asks for the rest of the buffer: offset 64 of 256 gives 192.
    if (size == 0)
        size = size_t(total - offset);
    buffer.mappedThroughGL = GetGraphicsCaps().gles.hasMapBufferRange;
    buffer.mappedOffset = offset;
    if (buffer.mappedThroughGL)
    {
        uint32_t flags = 0;
        const uint32_t usage = buffer.GetDesc().usage;
        if (usage == kGfxBufferUsageDynamic)
        {
            // Dynamic buffers are mapped with invalidation, so the old content is given up and
            // storage is needed just up to the end of this write.
            buffer.EnsureBuffer(buffer.dataBuffer, offset + size, buffer.usage);
            flags = kMapWriteInvalidate;
        }
        else if (usage == kGfxBufferUsageStream)
        {
            // Storage is renewed when a write starts at offset 0 or when there is none yet. A
            // write at 0 followed by one at 1024 therefore fills the same storage, and the flags
            // keep the first part. The mapping is unsynchronized, so a caller must not overwrite a
            // range that is still being drawn from.
            if (offset == 0 || buffer.dataBuffer == nullptr)
                buffer.EnsureBuffer(buffer.dataBuffer, total, buffer.usage);
            flags = kMapWriteKeep;
        }
        else
        {
            // Other usages are not mapped. Clearing the flag keeps a later EndBufferWrite from
            // flushing and unmapping something that was not mapped.
            buffer.mappedThroughGL = false;
            return nullptr;
        }
        return buffer.dataBuffer->Map(offset, size, flags);
    }
    // The shadow covers the whole buffer, not just this range, because EndBufferWrite may have to
    // upload everything before the range again. New bytes start as zero and earlier writes are
    // kept.
    if (buffer.shadowData.size() < total)
        buffer.shadowData.resize_initialized(size_t(total), 0);
    return buffer.shadowData.data() + offset;
}

// Closes the write opened by BeginBufferWrite; bytesWritten may be less than the size that was
// asked for.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* target, size_t bytesWritten)
{
    if (target == nullptr)
        return;
    BufferGLES& buffer = *static_cast<BufferGLES*>(target);
    if (buffer.mappedThroughGL)
    {
        // The mapping uses explicit flushes, so just the flushed bytes are sure to reach the
        // buffer, and the flush must come before the unmap.
        buffer.dataBuffer->FlushMappedRange(0, bytesWritten);
        buffer.dataBuffer->Unmap();
        buffer.mappedThroughGL = false;
        m_Stats.upload.AddBufferUpload(buffer.GetDesc().target, bytesWritten);
        return;
    }
    // No shadow means that no write was opened on this path.
    if (buffer.shadowData.empty())
        return;
    // Cuts the count to what the shadow holds: 256 bytes with offset 200 leave 56, even if 100 are
    // reported. The subtraction cannot wrap, because BeginBufferWrite checked the offset and sized
    // the shadow to the total.
    bytesWritten = size_t(std::min<uint64_t>(bytesWritten, buffer.shadowData.size() - buffer.mappedOffset));
    const uint64_t end = buffer.mappedOffset + bytesWritten;
    // Kept to notice whether EnsureBuffer exchanges the storage.
    const DataBufferGLES* before = buffer.dataBuffer;
    buffer.EnsureBuffer(buffer.dataBuffer, end, buffer.usage);
    // A buffer the GPU still reads is swapped for a fresh one: that one also needs what earlier
    // writes put before this range (a packed dynamic buffer's earlier chunks of the frame).
    const uint64_t from = buffer.dataBuffer != before ? 0 : buffer.mappedOffset;
    // For 512 bytes written at offset 1024, kept storage gets just those 512, while fresh storage
    // gets bytes 0 to 1535.
    buffer.dataBuffer->Upload(from, end - from, buffer.shadowData.data() + from);
    // A static buffer gives its CPU copy back after the upload; clear alone would keep the memory
    // reserved. Other usages keep the shadow as the source for refilling fresh storage.
    if (buffer.GetDesc().usage == kGfxBufferUsageStatic)
    {
        buffer.shadowData.clear();
        buffer.shadowData.shrink_to_fit();
    }
    // Counts what the caller wrote; earlier bytes sent again into fresh storage are not included.
    m_Stats.upload.AddBufferUpload(buffer.GetDesc().target, bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Must come before the delete, so the device's list does not hold a dead buffer.
    UnlinkBuffer(buffer);
    TOLVA_DELETE(buffer, kMemGfxDevice);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || !GetGraphicsCaps().gles.hasDebugLabels)
        return;
    // The label belongs to the GL object, so a buffer without storage gets none.
    if (const DataBufferGLES* storage = static_cast<BufferGLES*>(buffer)->dataBuffer)
        m_Api.SetObjectLabel(kGLLabelBuffer, storage->buffer, name);
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    const DataBufferGLES* storage = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->dataBuffer : nullptr;
    // The result is the GL buffer name in pointer form and must not be dereferenced. Null stands
    // for no buffer or no storage.
    return storage != nullptr ? reinterpret_cast<void*>(uintptr_t(storage->buffer)) : nullptr;
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.FindOrCreateDeclaration(layout);
}

// ---- Draws

int32_t GfxDeviceGLES::PrimitiveCount(int32_t topology, int32_t n)
{
    // Counts triangles, lines or points for the statistics. Incomplete primitives are dropped by
    // the integer division, so 10 vertices make 3 triangles; an unknown topology counts as 0.
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        // Strips of too few vertices make nothing, never a negative count.
        case kPrimitiveTriangleStrip: return std::max(n - 2, 0);
        // Quads are counted as triangles, two per four vertices: 10 vertices give 5, rounded down
        // to the even 4, which is two whole quads.
        case kPrimitiveQuads: return (n / 2) & ~1;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return std::max(n - 1, 0);
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

// Draws a list of ranges with one vertex layout. It prepares the streams, then draws once or lets
// the stereo part call back for each eye, and finally records the buffers as used. Without a
// declaration nothing is drawn.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    const VertexDeclarationGLES& layout = *static_cast<const VertexDeclarationGLES*>(declaration);
    VertexStreamGLES glStreams[kMaxDrawStreams];
    streamCount = std::clamp(streamCount, 0, kMaxDrawStreams);
    for (int32_t i = 0; i < streamCount; ++i)
        glStreams[i] = VertexStreamGLES{streams[i].buffer, streams[i].stride};
    const uint32_t channelMask = DrawChannelMask(layout);
    // One past the last vertex of all ranges: a range starting at 100 with 50 vertices gives 150.
    uint32_t highestVertex = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        highestVertex = std::max(highestVertex, ranges[i].firstVertex + ranges[i].vertexCount);

    // With base-vertex draws one attribute setup serves all ranges. Without them DrawBuffersStereo
    // sets the attributes itself, as they depend on each range's base vertex.
    if (GetGraphicsCaps().gles.hasDrawBaseVertex)
        SetVertexAttributes(m_Api, m_BufferServices, channelMask, layout, glStreams, 0, uint32_t(streamCount), highestVertex);
    BeforeDrawCall();
    // A format of none overrides a buffer that was passed in, and the ranges are then drawn by
    // vertex instead of by index.
    BufferGLES* indices = indexFormat == kGfxIndexFormatNone ? nullptr : static_cast<BufferGLES*>(indexBuffer);
    const int32_t indexSize = indexFormat == kGfxIndexFormat32 ? kGLIndexSize32 : kGLIndexSize16;
    const int32_t stereo = m_RenderState.singlePassStereo;
    if (stereo == kSinglePassStereoSideBySide)
    {
        // The stereo part draws each eye of the active-eye mask, starting with its current eye
        // and switching to the other (StereoImpl::DrawSinglePass draws one eye).
        const PendingStereoDraw pending{indices, indexSize, glStreams, streamCount, ranges, rangeCount, &layout, channelMask, highestVertex};
        // Points at locals of this call, so it is valid just while DrawStereo runs and is cleared
        // right after. DrawSinglePass finds its draw through it.
        m_PendingStereoDraw = &pending;
        StereoDrawArgs args;
        args.indexBuffer = indexBuffer;
        args.indexFormat = indexFormat;
        args.streams = streams;
        args.streamCount = streamCount;
        args.ranges = ranges;
        args.rangeCount = rangeCount;
        args.declaration = declaration;
        m_Stereo.DrawStereo(args);
        m_PendingStereoDraw = nullptr;
    }
    else
    {
        // Outside side-by-side stereo one pass is enough; with instanced stereo the flag doubles
        // the instances.
        DrawBuffersStereo(indices, indexSize, glStreams, streamCount, ranges, rangeCount, layout, channelMask, highestVertex,
                          stereo == kSinglePassStereoInstancing);
    }
    // Use is recorded after the draws have been issued, for index, constant and vertex storage
    // alike, because the GPU may still be reading them when the next write arrives.
    if (indices != nullptr && indices->dataBuffer != nullptr)
        indices->dataBuffer->RecordUse();
    m_ConstantBuffers->MarkBoundInUse();
    for (int32_t i = 0; i < streamCount; ++i)
    {
        const BufferGLES* buffer = static_cast<const BufferGLES*>(glStreams[i].buffer);
        if (buffer != nullptr && buffer->dataBuffer != nullptr)
            buffer->dataBuffer->RecordUse();
    }
    AfterDrawCall();
}

// Callback of the stereo part. The arguments are ignored in favour of the pending draw, which
// already holds the GL streams, layout and channel mask. If no side-by-side draw is in progress it
// does nothing.
void GfxDeviceGLES::StereoImpl::DrawSinglePass(const StereoDrawArgs&, bool singlePass)
{
    const PendingStereoDraw* pending = m_Device.m_PendingStereoDraw;
    if (pending == nullptr)
        return;
    // The current eye draws into its viewport with its eye's constant buffers; outside a pass
    // (eye 2) the stereo part draws for the left eye first.
    const int32_t eye = m_Device.m_Stereo.GetActiveEye() == kStereoscopicEyeRight ? kStereoscopicEyeRight : kStereoscopicEyeLeft;
    // Viewport and constant buffers must both belong to this eye before the draw is issued, or it
    // would use the other eye's.
    SetStereoViewport(m_Device.GetStereoViewport(eye));
    m_Device.m_ConstantBuffers->Commit(eye, true);
    m_Device.DrawBuffersStereo(pending->indices, pending->indexSize, pending->streams, pending->streamCount, pending->ranges,
                               pending->rangeCount, *pending->layout, pending->channelMask, pending->highestVertex, singlePass);
}

// Issues one GL draw per range and keeps the statistics. Side-by-side stereo runs it once per eye
// drawn, so draws and batches are counted for each eye.
void GfxDeviceGLES::DrawBuffersStereo(BufferGLES* indexBuffer, int32_t indexSize, const VertexStreamGLES* streams, int32_t streamCount,
                                      const DrawBuffersRange* ranges, int32_t rangeCount, const VertexDeclarationGLES& declaration,
                                      uint32_t channelMask, uint32_t highestVertex, bool stereoInstancing)
{
    const bool baseVertexDraws = GetGraphicsCaps().gles.hasDrawBaseVertex;
    // Stands for no base vertex set yet, so the first range sets the attributes.
    int64_t lastBaseVertex = -1;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int32_t baseVertex = int32_t(range.baseVertex);
        if (!baseVertexDraws)
        {
            // The attributes themselves start at the base vertex.
            if (int64_t(range.baseVertex) != lastBaseVertex)
            {
                // Repeated only when the base changes: ranges with bases 0, 0 and 400 set the
                // attributes twice.
                SetVertexAttributes(m_Api, m_BufferServices, channelMask, declaration, streams, range.baseVertex, uint32_t(streamCount),
                                    highestVertex);
                lastBaseVertex = range.baseVertex;
            }
            // The attributes already include the base, and passing it on would add it a second
            // time.
            baseVertex = 0;
        }
        CheckGeometryTopology(range.topology);
        // Zero instances means a plain draw. Instanced stereo needs one copy per eye, so 0 becomes
        // 2 and 3 becomes 6.
        int32_t instances = int32_t(range.instanceCount);
        if (stereoInstancing)
            instances = instances == 0 ? 2 : instances * 2;

        int32_t n;
        if (indexBuffer != nullptr)
        {
            m_Api.BindElementArrayBuffer(indexBuffer->dataBuffer != nullptr ? indexBuffer->dataBuffer->buffer : 0);
            // The start is a byte offset into the index buffer, made in 64 bits: index 300 of a
            // 16-bit buffer starts at byte 600.
            m_Api.DrawIndexed(range.topology, uint64_t(range.firstIndex) * uint64_t(indexSize), int32_t(range.indexCount), baseVertex,
                              instances, indexSize);
            n = int32_t(range.indexCount);
        }
        else
        {
            m_Api.DrawArrays(range.topology, int32_t(range.firstVertex), int32_t(range.vertexCount), instances);
            n = int32_t(range.vertexCount);
        }
        // A plain draw counts as one instance. 36 indices as triangles with 2 instances add 24
        // triangles.
        const int32_t k = instances == 0 ? 1 : instances;
        GfxDeviceDrawStats& stats = m_Stats.draw;
        ++stats.drawCalls;
        stats.triangles += k * PrimitiveCount(range.topology, n);
        stats.vertices += k * int32_t(range.vertexCount);
        // All ranges of one call form a single batch, so it is counted with the first.
        if (i == 0)
            ++stats.batches;
    }
}

uint32_t GfxDeviceGLES::DrawChannelMask(const VertexDeclarationGLES& declaration) const
{
    // A bound program names the channels it reads. Without one, every channel the declaration
    // fills is taken: channels 0 and 3 give the mask 9.
    if (m_CurrentProgram != nullptr)
        return m_CurrentProgram->GetChannelMask();
    uint32_t mask = 0;
    for (int channel = 0; channel < kVertexChannelCountGLES; ++channel)
        if (declaration.channels[channel].dimension != 0)
            mask |= 1u << channel;
    return mask;
}

void GfxDeviceGLES::CheckGeometryTopology(int32_t topology) const
{
    // The draw still happens: the driver decides what it makes of it.
    if (m_CurrentProgram != nullptr && m_CurrentProgram->IsStagePresent(GlslGpuProgramGLES::kGeometry) &&
        topology != m_CurrentProgram->GetGeometryInputTopology())
        LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader", 256, 0);
}

// Looks up the GL buffer behind a compute buffer ID. Zero, which GL does not use as a buffer name,
// covers both an unknown ID and a buffer without storage; the indirect draws give up on it.
uint32_t GfxDeviceGLES::ComputeBufferName(ComputeBufferID buffer) const
{
    const auto found = m_ComputeBuffers.find(buffer.m_ID);
    if (found == m_ComputeBuffers.end() || found->second->dataBuffer == nullptr)
        return 0;
    return found->second->dataBuffer->buffer;
}

// Like DrawBuffers, but the counts come from a GPU buffer, so there are no ranges to loop over or
// count here.
void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                        VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID arguments,
                                        uint32_t argumentsOffset)
{
    const uint32_t argumentBuffer = ComputeBufferName(arguments);
    if (argumentBuffer == 0)
        return;
    // The arguments may come from a shader write: the command barrier is allowed too.
    m_EnabledBarriers = kBarriersIndirectDraw;
    if (declaration == nullptr)
        return;
    const VertexDeclarationGLES& layout = *static_cast<const VertexDeclarationGLES*>(declaration);
    VertexStreamGLES glStreams[kMaxDrawStreams];
    streamCount = std::clamp(streamCount, 0, kMaxDrawStreams);
    for (int32_t i = 0; i < streamCount; ++i)
        glStreams[i] = VertexStreamGLES{streams[i].buffer, streams[i].stride};
    // How many vertices the arguments name is unknown here: channels on the default stream
    // stay unbound.
    SetVertexAttributes(m_Api, m_BufferServices, DrawChannelMask(layout), layout, glStreams, 0, uint32_t(streamCount), 0);
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    BufferGLES* indices = static_cast<BufferGLES*>(indexBuffer);
    // Without index storage the draw goes by vertex, and the argument buffer must then hold the
    // layout of an array draw rather than an indexed one.
    if (indices != nullptr && indices->dataBuffer != nullptr)
    {
        m_Api.BindElementArrayBuffer(indices->dataBuffer->buffer);
        m_Api.DrawIndexedIndirect(topology, argumentBuffer, argumentsOffset);
        indices->dataBuffer->RecordUse();
    }
    else
    {
        m_Api.DrawArraysIndirect(topology, argumentBuffer, argumentsOffset);
    }
    // As in DrawBuffers, the storage this draw reads is recorded once the draw has been issued.
    m_ConstantBuffers->MarkBoundInUse();
    for (int32_t i = 0; i < streamCount; ++i)
    {
        const BufferGLES* buffer = static_cast<const BufferGLES*>(glStreams[i].buffer);
        if (buffer != nullptr && buffer->dataBuffer != nullptr)
            buffer->dataBuffer->RecordUse();
    }
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset)
{
    const uint32_t argumentBuffer = ComputeBufferName(arguments);
    if (argumentBuffer == 0)
        return;
    // Set ahead of BeforeDrawCall, because the draw itself reads the arguments and any barrier for
    // them has to come first.
    m_EnabledBarriers = kBarriersIndirectDraw;
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, argumentBuffer, argumentsOffset);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    // No vertex streams are set up here, so the vertex shader has to make its vertices without
    // them, for example from gl_VertexID.
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                            int32_t firstIndex, int32_t instanceCount)
{
    BufferGLES* indices = static_cast<BufferGLES*>(indexBuffer);
    if (indices == nullptr || indices->dataBuffer == nullptr)
        return;
    BeforeDrawCall();
    // The index width comes from the buffer's own description, since the call does not name one.
    const int32_t indexSize = indices->GetDesc().format == kGfxIndexFormat32 ? kGLIndexSize32 : kGLIndexSize16;
    m_Api.BindElementArrayBuffer(indices->dataBuffer->buffer);
    // A negative first index is raised to 0 before the conversion, which would otherwise turn it
    // into a huge unsigned offset.
    m_Api.DrawIndexed(topology, uint64_t(std::max(firstIndex, 0)) * uint64_t(indexSize), indexCount, 0, instanceCount,
                      indexSize);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                    uint32_t argumentsOffset)
{
    const uint32_t argumentBuffer = ComputeBufferName(arguments);
    BufferGLES* indices = static_cast<BufferGLES*>(indexBuffer);
    // Both the arguments and the index storage are needed; if either is absent, nothing is drawn
    // and no state is changed.
    if (argumentBuffer == 0 || indices == nullptr || indices->dataBuffer == nullptr)
        return;
    m_EnabledBarriers = kBarriersIndirectDraw;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(indices->dataBuffer->buffer);
    m_Api.DrawIndexedIndirect(topology, argumentBuffer, argumentsOffset);
    AfterDrawCall();
}
