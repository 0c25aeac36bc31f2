/*
 * Keeps the GPU buffers of a mesh alive by reference count and gathers them into the inputs of one
 * draw. Dropping the last reference frees the record at once, or at the end of the frame when it
 * was replaced and still has buffers. For a draw, the record's streams are copied first, the
 * additional record's next and a default stream last, each taking the next free slot. The channels
 * found on the way decide whether that default stream is needed.
 */
#include "gfx/mesh/MeshBuffers.h"

#include <atomic>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/VertexFormat.h"
#include "player/endofframe/EndOfFrameCallbacks.h"

namespace
{
// Set by the first draw that runs out of slots; later draws stay silent, whichever mesh they use.
std::atomic<bool> gLoggedTooManyStreams{false};

// The buffers of a replaced record, deleted on the main thread at the end of the frame in
// which its last holder let go.
class DeleteReplacedMeshBuffers : public EndOfFrameCallback
{
public:
    explicit DeleteReplacedMeshBuffers(MeshBuffers* buffers) : m_Buffers(buffers) {}
    void Execute() override
    {
        MeshBuffers* buffers = m_Buffers;
        // The label lives in the record, so it is read before the record goes. This object was
        // allocated under the same label in MeshBuffers::Release and frees itself last.
        const MemLabelId label = buffers->GetMemLabel();
        if (IsGfxDevice())
            buffers->ReleaseAll(GetGfxDevice());
        DeleteLabelled(buffers, label);
        DeleteReplacedMeshBuffers* self = this;
        DeleteLabelled(self, label);
    }

private:
    MeshBuffers* m_Buffers;
};

// Looks at every slot, past gaps too, whereas AppendStreams stops at the first empty one.
bool HasGPUBuffers(const MeshBuffers& buffers)
{
    if (buffers.indexBuffer != nullptr)
        return true;
    for (const VertexStreamSource& stream : buffers.streams)
        if (stream.buffer != nullptr)
            return true;
    return false;
}
} // namespace

MeshBuffers* MeshBuffers::Create(MemLabelId label)
{
    return TOLVA_NEW(MeshBuffers, label)(label);
}

void MeshBuffers::Release()
{
    // Acquire-release on the count itself: the last holder sees every other holder's writes
    // (a standalone fence would do the same, but the thread sanitizer does not model fences).
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_MemLabel;
    // The destructor does not touch GPU buffers, so a replaced record that still has some is
    // handed on instead of freed. Any other record is freed right here, so its owner must have
    // called ReleaseAll before.
    if (IsReplaced() && HasGPUBuffers(*this))
    {
        EnqueueEndOfFrameCallback(TOLVA_NEW(DeleteReplacedMeshBuffers, label)(this), false);
        return;
    }
    DeleteLabelled(this, label);
}

void MeshBuffers::ReleaseIndexBuffer(GfxDevice& device)
{
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void MeshBuffers::ReleaseStream(GfxDevice& device, int index)
{
    if (index < 0 || index >= kMaxVertexStreams)
        return;
    if (streams[index].buffer != nullptr)
        device.DeleteBuffer(streams[index].buffer);
    // Clears the stride along with the pointer; a second call on the slot then finds no buffer and
    // deletes nothing.
    streams[index] = VertexStreamSource();
}

void MeshBuffers::ReleaseAll(GfxDevice& device)
{
    ReleaseIndexBuffer(device);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseStream(device, s);
    // The format is shared, so it is dropped and not deleted. With a null format,
    // AppendMeshDrawBuffers treats the record as having nothing to draw.
    vertexFormat = nullptr;
}

void MeshBuffers::UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data)
{
    if (indexBuffer != nullptr)
    {
        const GfxBufferDesc& current = indexBuffer->GetDesc();
        const bool same = current.size == desc.size && current.target == desc.target && current.usage == desc.usage &&
                          current.format == desc.format && current.bufferID == desc.bufferID;
        // A buffer of any other usage is deleted and made again even when the description matches.
        // So is a dynamic one whose size changes, say from 600 to 1200 bytes.
        if (same && (current.usage == kGfxBufferUsageDynamic || current.usage == kGfxBufferUsageStream))
        {
            device.UpdateBuffer(indexBuffer, data);
            return;
        }
        device.DeleteBuffer(indexBuffer);
    }
    indexBuffer = device.CreateBuffer(desc, data);
}

bool AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedChannels, uint32_t availableChannels)
{
    // Only channels the device requires count: requested 0x0B, available 0x03 and required 0x08
    // leave 0x08, while required 0x04 leaves 0 and adds no stream.
    const uint32_t missing = requestedChannels & ~availableChannels & GetGraphicsCaps().requiredShaderChannels;
    if (missing == 0)
        return true;
    if (streamCount >= kMaxVertexStreams)
        return false;
    uint32_t stride = 0;
    GfxBuffer* buffer = device.GetDefaultVertexBuffer(0, vertexCount, &stride);
    streams[streamCount++] = VertexStreamSource{buffer, stride};
    return true;
}

bool AddDefaultVertexStreams(GfxDevice& device, MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                             uint32_t availableChannels)
{
    return AddDefaultVertexStreams(device, buffers.streams, buffers.streamCount, vertexCount, requestedChannels,
                                   availableChannels);
}

bool AddDefaultVertexStreams(GfxDevice& device, MeshDrawBuffers& buffers, const DrawBuffersRange& range,
                             uint32_t requestedChannels, uint32_t availableChannels)
{
    // The default stream has to reach the last vertex the draw can address, counted from vertex 0:
    // base 100, first 20 and count 30 ask for 150 vertices, not 30.
    return AddDefaultVertexStreams(device, buffers, range.baseVertex + range.firstVertex + range.vertexCount,
                                   requestedChannels, availableChannels);
}

namespace
{
// Copies the record's streams, from stream 0 while present, into the next free slots; sets
// `overflow` when a stream finds no slot left.
int32_t AppendStreams(const MeshBuffers& buffers, MeshDrawBuffers& out, bool& overflow)
{
    int32_t appended = 0;
    for (int s = 0; s < kMaxVertexStreams && buffers.streams[s].buffer != nullptr; ++s)
    {
        // Tested before the copy, so four streams fit and only a fifth sets the flag.
        if (out.streamCount >= kMaxVertexStreams)
        {
            overflow = true;
            break;
        }
        out.streams[out.streamCount++] = buffers.streams[s];
        ++appended;
    }
    return appended;
}
} // namespace

bool AppendMeshDrawBuffers(GfxDevice& device, const MeshRenderRecord& record, uint32_t requestedChannels, bool append,
                           MeshDrawBuffers& out)
{
    if (record.mesh == nullptr || record.buffers == nullptr || record.buffers->vertexFormat == nullptr ||
        record.mesh->GetVertexData().GetVertexCount() == 0)
    {
        // Clears the result in append mode as well: streams gathered by earlier calls are gone
        // after a false return.
        out = MeshDrawBuffers();
        return false;
    }
    const MeshBuffers& buffers = *record.buffers;
    if (!append)
    {
        out = MeshDrawBuffers();
        out.indexBuffer = buffers.indexBuffer;
    }
    bool overflow = false;
    AppendStreams(buffers, out, overflow);

    uint32_t available = record.mesh->GetVertexData().GetChannelMask();
    const VertexFormat* additionalFormat = nullptr;
    // An additional record whose first slot is empty appends nothing, and then adds neither
    // channels nor a format to the declaration.
    if (record.additionalBuffers != nullptr && !overflow && AppendStreams(*record.additionalBuffers, out, overflow) > 0)
    {
        if (record.additionalMesh != nullptr)
            available |= record.additionalMesh->GetVertexData().GetChannelMask();
        additionalFormat = record.additionalBuffers->vertexFormat;
    }
    // Four streams from the two records still draw if no required channel is missing; if one is,
    // the default stream finds no slot and the draw fails. In append mode that step is skipped, as
    // `out` keeps the default stream it has.
    if (overflow ||
        (!append && !AddDefaultVertexStreams(device, out, record.mesh->GetVertexData().GetVertexCount(), requestedChannels,
                                             available)))
    {
        if (!gLoggedTooManyStreams.exchange(true))
            ErrorString("A mesh draw needs more than four vertex streams; it draws nothing");
        out = MeshDrawBuffers();
        return false;
    }
    if (!append)
        out.vertexDeclaration = buffers.vertexFormat->GetVertexDeclaration(requestedChannels, additionalFormat, 0);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool FillMeshDrawBuffers(GfxDevice& device, const MeshRenderRecord& record, uint32_t requestedChannels, MeshDrawBuffers& out)
{
    return AppendMeshDrawBuffers(device, record, requestedChannels, false, out);
}

uint32_t GetExtraBatchChannels(uint32_t requestedChannels, uint32_t availableChannels)
{
    const uint32_t missing = requestedChannels & ~availableChannels;
    uint32_t extra = missing & 0x86u;
    // Only set 0 is tested: a mesh that has it but lacks a later requested set gets no extra
    // texture coordinates.
    if ((missing & kShaderChannelMaskTexCoords) != 0 && (availableChannels & kShaderChannelMaskTexCoord0) == 0)
        extra |= kShaderChannelMaskTexCoord0;
    return extra;
}
