#pragma once
// The GPU copy of one mesh or sprite mesh (index buffer, up to four vertex streams, the shared
// vertex format), and the assembly of the buffers and declaration of one draw.
#include <atomic>
#include <cstdint>

#include "core/memory/MemLabel.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/device/GfxBuffer.h"

class GfxDevice;
class SharedMeshData;
class VertexDeclaration;
class VertexFormat;

class MeshBuffers
{
public:
    explicit MeshBuffers(MemLabelId label) : m_MemLabel(label) {}
    MeshBuffers(const MeshBuffers&) = delete;
    MeshBuffers& operator=(const MeshBuffers&) = delete;

    static MeshBuffers* Create(MemLabelId label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder of the last reference frees the record; its GPU buffers go only through
    // ReleaseAll, which the owner calls, unless the owner replaced the record (below).
    void Release();
    // The owner let go of a record that others still draw: whoever drops the last reference
    // hands its buffers to the main thread, which deletes them (and the record) at the end of
    // the frame.
    void MarkReplaced() { m_Replaced.store(true, std::memory_order_relaxed); }
    bool IsReplaced() const { return m_Replaced.load(std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void ReleaseAll(GfxDevice& device);
    void ReleaseIndexBuffer(GfxDevice& device);
    void ReleaseStream(GfxDevice& device, int index);
    // Replaces the contents in place when the description matches and the buffer is dynamic
    // (usage 1 or 2); otherwise makes a new buffer.
    void UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data);

    MemLabelId GetMemLabel() const { return m_MemLabel; }

    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexFormat* vertexFormat = nullptr;

    ~MeshBuffers() = default;

private:
    MemLabelId m_MemLabel;
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<bool> m_Replaced{false};
};

// The buffers and declaration of one draw: the mesh's streams, an additional mesh's, then at
// most one default stream.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* vertexDeclaration = nullptr;
};

// What a mesh draw names: the mesh's data and buffers, and optionally a second mesh whose
// streams add channels.
struct MeshRenderRecord
{
    const SharedMeshData* mesh = nullptr;
    MeshBuffers* buffers = nullptr;
    const SharedMeshData* additionalMesh = nullptr;
    MeshBuffers* additionalBuffers = nullptr;
};

// device: the device the draw goes to (its default streams). False when there is nothing
// to draw, or when the draw would need more than four streams
// (logged once).
bool FillMeshDrawBuffers(GfxDevice& device, const MeshRenderRecord& record, uint32_t requestedChannels, MeshDrawBuffers& out);
// The same with `append`: the record's streams (then the additional mesh's) go after those
// already in `out`, which keeps its index buffer, default streams and declaration.
bool AppendMeshDrawBuffers(GfxDevice& device, const MeshRenderRecord& record, uint32_t requestedChannels, bool append,
                           MeshDrawBuffers& out);

// Appends one default stream (kind 0) when required channels are missing. False when the
// stream does not fit into the four stream slots: the draw must then draw nothing.
bool AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedChannels, uint32_t availableChannels);
bool AddDefaultVertexStreams(GfxDevice& device, MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                             uint32_t availableChannels);
bool AddDefaultVertexStreams(GfxDevice& device, MeshDrawBuffers& buffers, const struct DrawBuffersRange& range,
                             uint32_t requestedChannels, uint32_t availableChannels);

// The channels a batch adds in default formats for a shader: the missing required ones, and
// the first texture coordinates when any texture coordinate is missing and the mesh has none.
uint32_t GetExtraBatchChannels(uint32_t requestedChannels, uint32_t availableChannels);
