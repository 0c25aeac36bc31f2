/*
 * Implements the mesh object on top of two reference-counted blocks, one with vertices, indices,
 * sub-meshes and skin, the other with the GPU buffers. Because the data block may have other
 * holders, resizing, bounds updates and transformed copies call UnshareMeshData before they write
 * to it. Layout changes go through VertexData::Reshape with stream masks from GetStreamsLayout, or
 * from the source mesh in a transformed copy. SetChannelsDirty then flags the stale buffers, drops
 * data derived from the old geometry and messages the object users. Bounds have listeners of their
 * own, and index reads go through ReadIndex, which checks them against the buffer size.
 */
#include "graphics/mesh/Mesh.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <string>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/MeshBuffers.h"
#include "graphics/mesh/IndexUtilities.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", MessageIdentifier::kDontSendToScripts, TypeOf<Mesh>());
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", MessageIdentifier::kDontSendToScripts);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kDontSendToScripts);

namespace
{
StaticIDGenerator gMeshIDGenerator("Mesh", "MeshIDGenerator");

// Grows the box in place. Callers start min at +infinity and max at -infinity, so the first point
// folded in sets both corners.
void FoldPoint(const Vector3f& p, Vector3f& min, Vector3f& max)
{
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
}

// The box is stored as centre and half size: min (1, 0, 0) and max (3, 4, 6) give centre (2, 2, 3)
// and half size (1, 2, 3).
AABB FromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// A vector of length 1e-5 or less becomes zero, which avoids dividing by a vanishing length.
Vector3f NormalizeSafe(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

// Every position converted to three floats (a copy only when stored otherwise).
const Vector3f* PositionsAsFloat3(const VertexData& data, dynamic_array<Vector3f>& scratch)
{
    const uint32_t count = data.GetVertexCount();
    if (count == 0 || !data.HasChannel(kShaderChannelVertex))
        return nullptr;
    const ChannelInfo& channel = data.channels[kShaderChannelVertex];
    // A stride of 12 means the stream holds nothing but positions, so the result can be indexed as
    // a plain Vector3f array. With a three-float normal in the same stream the stride would be at
    // least 24, and element 1 would read the normal.
    if (channel.format == kVertexFormatFloat && channel.dimension == 3 && data.streams[channel.stream].stride == 12)
        return reinterpret_cast<const Vector3f*>(data.GetChannelDataPtr(kShaderChannelVertex));
    // From here the result points into scratch, otherwise into the vertex data, so the caller has
    // to keep both alive and unresized while using it.
    scratch.resize_initialized(count, Vector3f(0, 0, 0));
    VertexData view;
    view.InitAsChannelView(scratch.data(), count, kShaderChannelVertex, ChannelFormatPair{kVertexFormatFloat, 3});
    CopyConvertChannels(count, kShaderChannelMaskVertex, data, view);
    return scratch.data();
}
} // namespace

StaticIDGenerator& GetMeshIDGenerator() { return gMeshIDGenerator; }

void Mesh::RegisterClass()
{
    ObjectClassDescription description{"Mesh", "", kMeshClassID, false, false, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Mesh>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Mesh)

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_DerivedArray(label)
{
    m_SharedData = SharedMeshData::Create(label);
    m_MeshBuffers = MeshBuffers::Create(label);
    // A new mesh starts with one empty sub-mesh rather than none.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    m_CollisionMeshData.Cleanup();
    ReleaseSharedReferences();
    ReleaseMeshID();
}

// Gives up this mesh's reference on each block. The pointers are nulled, so the destructor can run
// this again after MainThreadCleanup without releasing twice.
void Mesh::ReleaseSharedReferences()
{
    if (m_MeshBuffers != nullptr)
    {
        m_MeshBuffers->Release();
        m_MeshBuffers = nullptr;
    }
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
}

// Zero stands for "no ID". Resetting to it keeps a second call from returning the same ID to the
// generator again, and lets AwakeAfterLoad allocate a new one.
void Mesh::ReleaseMeshID()
{
    if (m_MeshID == 0)
        return;
    GetMeshIDGenerator().Release(m_MeshID);
    m_MeshID = 0;
}

// The order matters: users hear of the deletion while the mesh still has its data and buffers,
// then both lists are emptied so that no node stays linked to a dying mesh, and only then are the
// blocks let go.
void Mesh::MainThreadCleanup()
{
    NotifyObjectUsers(kDidDeleteMesh);
    while (!m_ObjectUsers.empty())
        m_ObjectUsers.begin()->RemoveFromList();
    while (!m_BoundsListeners.empty())
        m_BoundsListeners.begin()->RemoveFromList();
    m_CollisionMeshData.Cleanup();
    // Has to come before ReleaseSharedReferences, which nulls m_MeshBuffers.
    if (m_MeshBuffers != nullptr)
        ReleaseGPUBuffers();
    ReleaseSharedReferences();
    ReleaseMeshID();
    Super::MainThreadCleanup();
}

void Mesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    UploadMeshData(!m_IsReadable);
    // An object can be awakened more than once; it keeps the ID it got the first time.
    if (m_MeshID == 0)
        m_MeshID = GetMeshIDGenerator().Allocate();
}

// The caller receives a reference of its own and must Release it. The block stays alive for that
// holder even after this mesh drops it or switches to another.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

MeshBuffers* Mesh::AcquireMeshBuffers()
{
    m_MeshBuffers->AddRef();
    return m_MeshBuffers;
}

// Returns the address of vertex 0's value, or null with a stride of 0 when the channel is missing,
// has another format or has fewer components than asked for. Extra components are accepted: a
// request for 3 matches a channel of 4.
const uint8_t* Mesh::GetChannelIterator(int channel, int format, int minDimension, uint64_t& stride) const
{
    stride = 0;
    const VertexData& data = GetVertexData();
    if (channel < 0 || channel >= kShaderChannelCount || !data.HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = data.channels[channel];
    if (info.format != format || info.dimension < minDimension)
        return nullptr;
    return VertexData::ChannelAddress(data, channel, 0, stride);
}

// One stride past the last vertex, counted from the channel's own start: 100 vertices at stride 32
// end 3200 bytes after begin. It is a value to compare with, not to read. Without a matching
// channel begin and end are both null, so a loop between them runs zero times.
const uint8_t* Mesh::GetChannelIteratorEnd(int channel, int format, int minDimension, uint64_t& stride) const
{
    const uint8_t* begin = GetChannelIterator(channel, format, minDimension, stride);
    return begin != nullptr ? begin + stride * GetVertexCount() : nullptr;
}

// The pointer may change here, so a reference to the shared data taken earlier may no longer be
// this mesh's block. Fetch it again after the call.
void Mesh::UnshareMeshData()
{
    m_SharedData = SharedMeshData::Unshare(m_SharedData);
}

// Chooses which stream each channel belongs to for the next Reshape. A mesh with skin or blend
// shapes takes the fixed split layout; others keep the streams they have.
void Mesh::GetStreamsLayout(uint32_t masks[kMaxVertexStreams]) const
{
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(masks, kSplitStreamChannelMasks, sizeof(uint32_t) * kMaxVertexStreams);
        return;
    }
    GetVertexData().GetStreamChannelMasks(masks);
    // Stream 0 takes each channel that no other stream claims, including ones not present yet, so
    // an added channel always has a home. If stream 1 holds 0x06 and streams 2 and 3 are empty,
    // stream 0 gets 0xF9.
    masks[0] = 0xFFu & ~(masks[1] | masks[2] | masks[3]);
}

// Brings the vertex data to the given count and channel set. Channels in forced go into the add
// mask even when already present, which lets a caller impose the format in pairs on them.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wanted, uint32_t forced, const ChannelFormatPair pairs[kShaderChannelCount],
                          const uint32_t streamMasks[kMaxVertexStreams])
{
    // When count and channels already match and nothing is forced, returning here avoids unsharing
    // the block and flagging an upload for no change.
    const uint32_t current = GetChannelMask();
    if (vertexCount == GetVertexCount() && forced == 0 && wanted == current)
        return;
    UnshareMeshData();
    // Only the differences are passed on. With current 0b0011 and wanted 0b0101, 0b0100 is added
    // and 0b0010 removed.
    m_SharedData->GetVertexData().Reshape(vertexCount, forced | (wanted & ~current), current & ~wanted, streamMasks, pairs);
    // Skin weights are stored one per vertex, so a non-empty array has to follow the vertex count.
    // An empty one stays empty, which keeps the mesh unskinned.
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.resize_initialized(vertexCount, BoneWeights4());
    m_DirtyFlags |= kDirtyVertexStreams;
}

void Mesh::SetVertexCountAndChannels(uint32_t vertexCount, uint32_t channels)
{
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    ResizeVertices(vertexCount, channels, 0, kDefaultChannelFormats, masks);
}

// Reshapes the current block directly; unlike ResizeVertices it neither unshares it nor sets a
// dirty flag. The channel takes its default format.
void Mesh::AddChannel(int channel)
{
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    m_SharedData->GetVertexData().Reshape(GetVertexCount(), 1u << channel, 0, masks, kDefaultChannelFormats);
}

void Mesh::RemoveChannel(int channel)
{
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    m_SharedData->GetVertexData().Reshape(GetVertexCount(), 0, 1u << channel, masks, kDefaultChannelFormats);
}

// Passes the channel in the add mask with its new format, keeping the vertex count and removing
// nothing. Only this channel's entry in pairs is filled in, matching the mask.
void Mesh::SetChannelFormat(int channel, int format, int dimension)
{
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    ChannelFormatPair pairs[kShaderChannelCount] = {};
    pairs[channel] = ChannelFormatPair{uint8_t(format), uint8_t(dimension)};
    m_SharedData->GetVertexData().Reshape(GetVertexCount(), 1u << channel, 0, masks, pairs);
}

// Called after the geometry has been edited. It records which buffers are stale and then messages
// the users, who are told even when neither argument reports a change.
void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_DirtyFlags |= kDirtyVertexStreams;
    if (indicesChanged)
        m_DirtyFlags |= kDirtyIndexBuffer;
    // Collision meshes and the derived array depend on positions and indices only, so a change of
    // colours or normals leaves them in place.
    if (indicesChanged || (changedChannels & kShaderChannelMaskVertex) != 0)
    {
        m_CollisionMeshData.VertexDataHasChanged();
        m_DerivedArray.clear_dealloc();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.type = TypeOf<Mesh>();
    // The message carries the mesh itself, so a user can tell which one changed.
    data.objectData = this;
    for (UserNode* node = m_ObjectUsers.begin(); node != m_ObjectUsers.end();)
    {
        // Read first: the user may leave the list while it handles the message.
        UserNode* next = node->next;
        node->owner->SendMessageAny(message, data);
        node = next;
    }
}

// The two mesh caches live in the shared block, so clearing them also clears them for other meshes
// that hold the same block.
void Mesh::ClearDerivedCaches()
{
    m_DerivedArray.clear_dealloc();
    m_SharedData->m_MeshCaches16.clear_dealloc();
    m_SharedData->m_MeshCaches32.clear_dealloc();
    m_DerivedValue = -1;
    DeleteExtraBuffers();
}

// Reads the i-th index of a sub-mesh in either width, without adding baseVertex, and returns false
// when it lies beyond the buffer. With firstByte 12 and 16-bit indices, i = 3 starts at byte 18
// and needs a buffer of at least 20. The 64-bit sums keep a large offset or i from wrapping past
// the check.
bool Mesh::ReadIndex(const SubMesh& subMesh, uint32_t i, uint32_t& value) const
{
    const uint64_t size = m_SharedData->GetIndexSize();
    const uint64_t at = uint64_t(subMesh.firstByte) + uint64_t(i) * size;
    if (at + size > m_SharedData->m_IndexBuffer.size())
        return false;
    const uint8_t* p = m_SharedData->m_IndexBuffer.data() + at;
    if (size == 4)
    {
        // Copied by bytes because firstByte need not be a multiple of the index size.
        std::memcpy(&value, p, 4);
    }
    else
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        value = v;
    }
    return true;
}

// Finds the span of vertices a sub-mesh refers to, before baseVertex is added. Indices 4, 7, 5
// give firstVertex 4 and vertexCount 4, counting the unused vertex 6 as well.
void Mesh::UpdateSubMeshVertexRange(uint32_t k)
{
    UnshareMeshData();
    SubMesh& subMesh = m_SharedData->m_SubMeshes[k];
    if (subMesh.indexCount == 0)
    {
        subMesh.baseVertex = subMesh.firstVertex = subMesh.vertexCount = 0;
        return;
    }
    uint32_t smallest = GetIndexFormat() == SharedMeshData::kIndexFormat32 ? 2147483647u : 65535u;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint32_t v;
        // Offsets only grow with i, so once one index is past the buffer the rest are too.
        if (!ReadIndex(subMesh, i, v))
            break;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    subMesh.firstVertex = smallest;
    // If no index could be read, smallest is still at its starting maximum and largest at 0; the
    // test then yields 0 instead of an unsigned wrap.
    subMesh.vertexCount = largest >= smallest ? largest - smallest + 1 : 0;
}

// Tells whether each index of each sub-mesh, with baseVertex added, stays below the given count.
// An index that cannot be read fails the test, while an empty index buffer passes. The sum is
// 64-bit because a large baseVertex could otherwise wrap round to a small, valid-looking vertex.
bool Mesh::IndicesFitVertexCount(uint32_t vertexCount) const
{
    if (m_SharedData->m_IndexBuffer.empty())
        return true;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
    {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t v;
            if (!ReadIndex(subMesh, i, v) || uint64_t(v) + subMesh.baseVertex >= vertexCount)
                return false;
        }
    }
    return true;
}

// Reverses the bytes of each index in place, using the current index format for the element size,
// so that format must be set first. Leftover bytes too few for a whole index are not touched.
void Mesh::ByteSwapIndices()
{
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const size_t size = m_SharedData->GetIndexSize();
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        std::reverse(bytes.data() + at, bytes.data() + at + size);
}

// Listeners are called after all boxes are updated, so they see the new values. The next node is
// read before each call because a listener may unlink itself.
void Mesh::RecalculateBounds()
{
    RecalculateLocalBounds();
    NotifyObjectUsers(kDidModifyBounds);
    for (BoundsListenerNode* node = m_BoundsListeners.begin(); node != m_BoundsListeners.end();)
    {
        BoundsListenerNode* next = node->next;
        node->owner->OnMeshBoundsChanged(*this);
        node = next;
    }
}

void Mesh::RecalculateLocalBounds()
{
    const uint32_t count = GetVertexCount();
    Vector3f min(kInf, kInf, kInf);
    Vector3f max(-kInf, -kInf, -kInf);
    // Positions stored in any format are converted first, so a loaded mesh whose positions
    // are not three floats still gets real bounds.
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    const Vector3f* positions = PositionsAsFloat3(GetVertexData(), scratch);
    if (count > 0 && positions != nullptr)
    {
        // Plain locals keep the loop in registers.
        float minX = kInf, minY = kInf, minZ = kInf, maxX = -kInf, maxY = -kInf, maxZ = -kInf;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vector3f& p = positions[i];
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            minZ = std::min(minZ, p.z);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            maxZ = std::max(maxZ, p.z);
        }
        min = Vector3f(minX, minY, minZ);
        max = Vector3f(maxX, maxY, maxZ);
        // Blend shape vertices are offsets from the base position. Folding in base plus offset
        // lets the mesh's box cover each one at full weight; an index beyond the vertex count is
        // skipped.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
                FoldPoint(positions[v.index] + v.vertex, min, max);
    }
    m_LocalAABB = count == 0 ? AABB() : FromMinMax(min, max);
    UnshareMeshData();
    // Sub-mesh boxes are built from the base positions their indices reach, without the blend
    // shape offsets.
    for (SubMesh& subMesh : m_SharedData->m_SubMeshes)
    {
        Vector3f subMin(kInf, kInf, kInf);
        Vector3f subMax(-kInf, -kInf, -kInf);
        subMesh.localAABB = FoldSubMeshPositions(subMesh, positions, subMin, subMax) ? FromMinMax(subMin, subMax) : AABB();
    }
}

// Returns false only for a sub-mesh without indices, for which callers store a default box.
// Vertices outside the mesh are skipped, and the walk ends at the first unreadable index.
bool Mesh::FoldSubMeshPositions(const SubMesh& subMesh, const Vector3f* positions, Vector3f& min, Vector3f& max) const
{
    if (subMesh.indexCount == 0)
        return false;
    const uint32_t count = GetVertexCount();
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint32_t v;
        if (!ReadIndex(subMesh, i, v))
            break;
        const uint64_t vertex = uint64_t(v) + subMesh.baseVertex;
        if (positions != nullptr && vertex < count)
            FoldPoint(positions[vertex], min, max);
    }
    return true;
}

// Updates one sub-mesh's box and leaves the box of the whole mesh as it was. It tells nobody;
// RecalculateSubMeshBoundsAndNotify does that.
void Mesh::RecalculateSubMeshBounds(uint32_t k)
{
    if (k >= GetSubMeshCount())
        return;
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    const Vector3f* positions = PositionsAsFloat3(GetVertexData(), scratch);
    UnshareMeshData();
    SubMesh& subMesh = m_SharedData->m_SubMeshes[k];
    Vector3f min(kInf, kInf, kInf);
    Vector3f max(-kInf, -kInf, -kInf);
    subMesh.localAABB = FoldSubMeshPositions(subMesh, positions, min, max) ? FromMinMax(min, max) : AABB();
}

void Mesh::RecalculateSubMeshBoundsAndNotify(uint32_t k)
{
    RecalculateSubMeshBounds(k);
    NotifyObjectUsers(kDidModifyBounds);
    for (BoundsListenerNode* node = m_BoundsListeners.begin(); node != m_BoundsListeners.end();)
    {
        BoundsListenerNode* next = node->next;
        node->owner->OnMeshBoundsChanged(*this);
        node = next;
    }
}

// Writes one position per vertex, converted straight into the caller's array through a channel
// view. A mesh without positions still yields an array of the right length, filled with zeros.
void Mesh::ExtractVertices(dynamic_array<Vector3f>& out) const
{
    const uint32_t count = GetVertexCount();
    out.resize_initialized(count, Vector3f(0, 0, 0));
    if (count == 0 || !GetVertexData().HasChannel(kShaderChannelVertex))
        return;
    VertexData view;
    view.InitAsChannelView(out.data(), count, kShaderChannelVertex, ChannelFormatPair{kVertexFormatFloat, 3});
    CopyConvertChannels(count, kShaderChannelMaskVertex, GetVertexData(), view);
}

// Counts from index numbers alone, so a strip's degenerate windows are included here, although
// CountStripTriangles leaves them out.
int64_t Mesh::GetPrimitiveCount() const
{
    int64_t total = 0;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
    {
        const int64_t n = subMesh.indexCount;
        switch (subMesh.topology)
        {
            case kPrimitiveTriangles: total += n / 3; break;
            // Signed arithmetic: a strip too short for one primitive makes none.
            case kPrimitiveTriangleStrip: total += std::max<int64_t>(n - 2, 0); break;
            // Each quad counts as two triangles and an incomplete quad is dropped: 8 indices give
            // 4, and 6 give 3, rounded down to 2.
            case kPrimitiveQuads: total += (n / 2) & ~int64_t(1); break;
            case kPrimitiveLines: total += n / 2; break;
            case kPrimitiveLineStrip: total += std::max<int64_t>(n - 1, 0); break;
            case kPrimitivePoints: total += n; break;
            default: break;
        }
    }
    return total;
}

void* Mesh::GetCookedConvexMesh()
{
    return m_CollisionMeshData.GetSharedConvexMesh(this);
}

void* Mesh::GetCookedTriangleMesh()
{
    return m_CollisionMeshData.GetSharedTriangleMesh(this);
}

void Mesh::PrecookCollisionMeshes()
{
    m_CollisionMeshData.PrepareForUsage(this, m_MeshUsageFlags);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Must precede the writes below. If both meshes hold the same block, reshaping it without this
    // would change the source while it is being read.
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    const uint32_t count = from.GetVertexCount();
    const uint32_t channels = from.GetChannelMask();
    uint32_t masks[kMaxVertexStreams];
    from.GetStreamChannelMasks(masks);
    ChannelFormatPair pairs[kShaderChannelCount];
    from.GetChannelFormats(pairs);
    VertexData& to = m_SharedData->GetVertexData();
    // Adds the source's channels and removes all others, so this mesh ends with the same channels,
    // formats and streams.
    to.Reshape(count, channels, 0xFFu & ~channels, masks, pairs);

    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    if ((channels & kShaderChannelMaskVertex) != 0)
    {
        const Vector3f* positions = PositionsAsFloat3(from, scratch);
        StrideIterator<Vector3f> out = VertexData::MakeStrideIterator<Vector3f>(to, kShaderChannelVertex, 0);
        // The input is packed floats whatever the source format, but the result is written through
        // a float pointer, so the target channel must really store floats.
        if (positions != nullptr && out.pointer != nullptr && to.channels[kShaderChannelVertex].format == kVertexFormatFloat)
            TransformPoints3x4(matrix, positions, sizeof(Vector3f), out.pointer, out.stride, count);
    }
    Matrix4x4f inverse;
    // A matrix that cannot be inverted leaves normals in their old directions, merely normalised.
    if (!InvertMatrix4x4Full(matrix, inverse))
        inverse = kIdentityMatrix4x4f;
    // Normals need the inverse transpose to stay perpendicular to a surface under uneven scale.
    // Scaling x by 2 turns the normal direction (1, 1, 0) into (0.5, 1, 0), leaning away from the
    // stretched axis; tangents lie in the surface and use the matrix itself.
    Matrix4x4f normalMatrix = inverse;
    normalMatrix.Transpose();
    auto transformChannel = [&](int channel, const Matrix4x4f& m, int dimension) {
        if ((channels & (1u << channel)) == 0 || from.channels[channel].format != kVertexFormatFloat ||
            from.channels[channel].dimension < dimension)
            return;
        StrideIterator<float> in = VertexData::MakeStrideIterator<float>(from, channel, 0);
        StrideIterator<float> out = VertexData::MakeStrideIterator<float>(to, channel, 0);
        if (in.pointer == nullptr || out.pointer == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i, ++in, ++out)
        {
            const float* v = in.pointer;
            float* w = out.pointer;
            const Vector3f result = NormalizeSafe(m.MultiplyVector3(Vector3f(v[0], v[1], v[2])));
            w[0] = result.x;
            w[1] = result.y;
            w[2] = result.z;
            // A tangent's fourth component is not part of its direction, so it is carried over
            // unchanged.
            if (dimension == 4)
                w[3] = v[3];
        }
    };
    transformChannel(kShaderChannelNormal, normalMatrix, 3);
    transformChannel(kShaderChannelTangent, matrix, 4);

    const SharedMeshData& sourceData = source.GetSharedMeshData();
    m_SharedData->m_IndexFormat = sourceData.m_IndexFormat;
    m_SharedData->m_IndexBuffer = sourceData.m_IndexBuffer;
    m_SharedData->m_SubMeshes = sourceData.m_SubMeshes;
    m_SharedData->m_Skin = sourceData.m_Skin;
    CopyConvertChannels(count, channels & kShaderChannelMaskCopied, from, to);
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionMeshData.VertexDataHasChanged();
    SetChannelsDirty(channels, true);
    ClearDerivedCaches();
}

Mesh* Mesh::CreateMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns a mesh that belongs to the owner. One it already owns comes back as is, so repeated
// calls make no further copies; one with vertex data is copied and the original left alone; an
// empty or null one leads to a blank mesh.
Mesh* Mesh::InstantiateForOwner(Mesh* mesh, Object& owner)
{
    const int32_t ownerID = owner.GetInstanceID();
    if (mesh != nullptr && mesh->m_Owner == ownerID)
        return mesh;
    // Only logs; the instance is still made.
    if (!IsGameWorldRunning())
        LogMessage("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
                   "MeshFilter.sharedMesh instead.",
                   0, "", __LINE__, kLogError, ownerID);
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = CreateMesh();
        CopySerializedObject(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->m_Owner = ownerID;
        return copy;
    }
    // An existing mesh without vertex data is not copied but taken over: the same object is reset,
    // renamed after the owner and marked as its own.
    Mesh* result = mesh != nullptr ? mesh : CreateMesh();
    result->Reset();
    result->SetName(owner.GetName());
    result->m_Owner = ownerID;
    // Reset comes before the name and owner are set, and waking comes last, so the upload and the
    // ID allocation happen on the finished object.
    result->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return result;
}
