#pragma once
// Mesh (class ID 43): the engine's geometry asset. It holds one reference to a shared data
// block (vertices, index bytes, submeshes, bind poses, bone weights) and one to the GPU
// record, both copied on write so render snapshots keep reading the old ones; beside them
// the blend shapes, bone name hashes, local bounds, what the GPU copy still lacks, the
// collision meshes of the 3D physics and the objects to tell when the mesh changes.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/handles/StaticIDGenerator.h"
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "core/meshcollision/CollisionMeshData.h"
#include "core/strings/SharedConstString.h"
#include "gfx/mesh/SharedMeshData.h"
#include "objects/base/NamedObject.h"

class CompressedMesh;
class GfxBuffer;
class GfxDevice;
class MeshBuffers;
class MessageIdentifier;
struct DrawBuffersRange;
struct MeshDrawBuffers;
struct MeshRenderRecord;

inline constexpr int32_t kMeshClassID = 43;

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    SharedConstString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

// Kept as data: read, kept and written, never evaluated.
struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
};

// Told after the mesh's bounds were recalculated.
class IMeshBoundsListener
{
public:
    virtual ~IMeshBoundsListener() = default;
    virtual void OnMeshBoundsChanged(class Mesh& mesh) = 0;
};

// The change messages the mesh sends to its users (their data is the mesh).
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidDeleteMesh;

class Mesh : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
public:
    enum DirtyFlags : uint8_t
    {
        kDirtyVertexStreams = 1 << 0,
        kDirtyIndexBuffer = 1 << 1,
        kDirtyDynamicUsage = 1 << 2,
        kDirtyFourthField = 1 << 3,
    };

    typedef IntrusiveList<Object> UserList;
    typedef IntrusiveListNode<Object> UserNode;
    typedef IntrusiveList<IMeshBoundsListener> BoundsListenerList;
    typedef IntrusiveListNode<IMeshBoundsListener> BoundsListenerNode;

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeAfterRead() override { PrecookCollisionMeshes(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Queries
    SharedMeshData& GetSharedMeshData() { return *m_SharedData; }
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    MeshBuffers& GetMeshBuffers() { return *m_MeshBuffers; }
    const VertexData& GetVertexData() const { return m_SharedData->GetVertexData(); }
    uint32_t GetVertexCount() const { return GetVertexData().GetVertexCount(); }
    uint32_t GetChannelMask() const { return GetVertexData().GetChannelMask(); }
    int32_t GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    uint32_t GetIndexCount() const { return m_SharedData->GetIndexCount(); }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    bool CanAccessFromScript() const { return m_IsReadable; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    // The level the stream writer compresses at: 0 off, 1 to 3 (above 3 as 3).
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    // Buffers the upload makes from now on are dynamic (updated in place when unchanged).
    void SetDynamic(bool dynamic)
    {
        m_DirtyFlags = dynamic ? uint8_t(m_DirtyFlags | kDirtyDynamicUsage) : uint8_t(m_DirtyFlags & ~kDirtyDynamicUsage);
    }
    int32_t GetDerivedValue() const { return m_DerivedValue; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshID() const { return m_MeshID; }
    int32_t GetOwnerInstanceID() const { return m_Owner; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMeshData; }

    // The block or record after adding one reference; the caller releases it.
    SharedMeshData* AcquireSharedMeshData();
    MeshBuffers* AcquireMeshBuffers();

    // The channel's value of vertex 0 (or past the last vertex) and the stride when the
    // channel is stored in that format with at least that dimension; otherwise {null, 0}.
    const uint8_t* GetChannelIterator(int channel, int format, int minDimension, uint64_t& stride) const;
    const uint8_t* GetChannelIteratorEnd(int channel, int format, int minDimension, uint64_t& stride) const;

    // ---- Change primitives (callers check their arguments)
    void GetStreamsLayout(uint32_t masks[kMaxVertexStreams]) const;
    void ResizeVertices(uint32_t vertexCount, uint32_t wanted, uint32_t forced, const ChannelFormatPair pairs[kShaderChannelCount],
                        const uint32_t streamMasks[kMaxVertexStreams]);
    void SetVertexCountAndChannels(uint32_t vertexCount, uint32_t channels);
    void AddChannel(int channel);
    void RemoveChannel(int channel);
    void SetChannelFormat(int channel, int format, int dimension);
    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    void NotifyObjectUsers(const MessageIdentifier& message);
    void ClearDerivedCaches();
    void UpdateSubMeshVertexRange(uint32_t subMesh);
    bool IndicesFitVertexCount(uint32_t vertexCount) const;
    void ByteSwapIndices();
    void UnshareMeshData();

    // ---- Bounds
    void RecalculateBounds();
    void RecalculateLocalBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void RecalculateSubMeshBoundsAndNotify(uint32_t subMesh);

    // ---- Users: the owners of user nodes get the change messages, in list order.
    void AddObjectUser(UserNode& node) { m_ObjectUsers.PushBack(node); }
    void AddObjectUserFront(UserNode& node) { m_ObjectUsers.PushFront(node); }
    void AddBoundsListener(BoundsListenerNode& node) { m_BoundsListeners.PushBack(node); }

    // ---- GPU side
    // Uploads what is dirty, then drops the CPU copy of a mesh scripts may not read (unless
    // it has bone weights, or keeps its vertices or indices).
    void UploadMeshData(bool markNoLongerReadable);
    // The vertex streams and indices the dirty bits name; a mesh with non-finite bounds is
    // reported and cleared instead.
    void UploadGPUBuffers();
    void UnshareMeshBuffers();
    void ReleaseGPUBuffers();
    // Up to three more GPU buffers kept beside the vertex streams: the mesh owns one it is
    // given (replacing one in the slot) and deletes them whenever its GPU buffers are
    // rebuilt or released, or its derived caches cleared.
    static constexpr int kExtraBufferCount = 3;
    void AdoptExtraBuffer(int slot, GfxBuffer* buffer);
    GfxBuffer* GetExtraBuffer(int slot) const;
    void DeleteExtraBuffers();
    // Channels in formats the device cannot read become 32-bit floats.
    void ConvertUnsupportedVertexFormats();
    // The buffers and declaration of a draw of this mesh (uploading first what a mesh scripts
    // can read, or that keeps its vertices, still lacks); with `additional`, that mesh's streams
    // follow. With `append` the streams go after those already in `out`. False, with `out`
    // cleared, when the mesh has no uploaded layout or no vertices.
    bool GetVertexBufferData(GfxDevice& device, MeshDrawBuffers& out, uint32_t wantedChannels, const Mesh* additional,
                             bool append);
    DrawBuffersRange GetDrawRange(uint32_t subMesh, bool tessellationActive) const;
    // The buffers of a render snapshot and the device range of one submesh (clamped to the
    // last; its first index counted in indices, not bytes); false when there is nothing to draw.
    static bool GetSubMeshDrawRange(GfxDevice& device, const MeshRenderRecord& snapshot, uint32_t wantedChannels,
                                    uint32_t subMesh, MeshDrawBuffers& buffers, DrawBuffersRange& range);
    // Back to one empty submesh and no vertices (keeping the channel layout when asked).
    void Clear(bool keepVertexLayout);

    // ---- Script operations (each makes the shared data private first). Errors leave the
    // mesh as it was.
    enum SetIndicesOptions : uint32_t
    {
        kIndicesSource16 = 0,
        kIndicesSource32 = 1 << 0,
        kIndicesRecalculateBounds = 1 << 1,
    };
    // What appending a submesh's triangles ended with.
    enum TrianglesStatus : int32_t
    {
        kTrianglesSubMeshOutOfBounds = 1,
        kTrianglesNotTriangles = 4,
        kTrianglesDone = 8,
    };
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    // Texture-coordinate set 0 to 3 with dimension floats per vertex.
    void SetUV(int set, const float* values, int dimension, uint32_t count);
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t options, uint32_t baseVertex);
    // Resizes submesh k's slice of the index bytes to count indices, moves the later
    // submeshes behind it and writes the values (source 16- or 32-bit).
    void SetIndicesData(uint32_t subMesh, uint32_t count, const void* indices, int32_t topology, bool source32);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    // Appends submesh k's triangles (strips and quads turned into triangles).
    TrianglesStatus AppendSubMeshTriangles(dynamic_array<uint32_t>& list, uint32_t subMesh, bool applyBaseVertex) const;
    // False (list empty) after logging why.
    bool GetTriangles(dynamic_array<uint32_t>& list, uint32_t subMesh, bool applyBaseVertex) const;
    bool GetIndices(dynamic_array<uint32_t>& list, uint32_t subMesh, bool applyBaseVertex) const;
    void RecalculateNormals();
    bool SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    void SetBindposes(const Matrix4x4f* poses, uint32_t count);

    // ---- Channel copies as floats, converted from the stored format (zeros for an absent channel)
    void ExtractChannelAsFloats(int channel, float* out, int dimension) const;
    void ExtractUVAsFloats(int set, float* out, int dimension) const;
    // Four floats per vertex; 8-bit colours become byte / 255.
    void ExtractColorsAsFloats(float* out) const;
    void ExtractColors32(ColorRGBA32* out) const;

    // ---- Serialized form
    // After a read: submesh ranges outside the index bytes, or indices at or past the vertex
    // count, are reported and the mesh cleared keeping its layout. False then.
    bool CheckLoadedGeometry();

    // ---- Other users
    // Every position as three floats, converted from the stored format.
    void ExtractVertices(dynamic_array<Vector3f>& out) const;
    // The primitives all submeshes make; strips too short to make one count 0.
    int64_t GetPrimitiveCount() const;
    // Every submesh's triangles as a 32-bit list (strips and quads turned into triangles,
    // base vertex added); submeshes of lines or points are skipped with an error each.
    void GetAllTriangles(dynamic_array<uint32_t>& out) const;
    void* GetCookedConvexMesh();
    void* GetCookedTriangleMesh();
    void PrecookCollisionMeshes();
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // The owner's private copy of the mesh (made once; see the definition).
    static Mesh* InstantiateForOwner(Mesh* mesh, Object& owner);

    // New meshes made by code: label "BaseObject", with an instance ID.
    static Mesh* CreateMesh();

private:
    friend class CompressedMesh;
    template<class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool compressedShape);
    template<class TransferFunction>
    void TransferOldVertexArrays(TransferFunction& transfer);
    // The shape a writer or the tree builder uses: compressed for a level above 0 unless
    // owner links are skipped or the indices are 32-bit.
    bool WritesCompressedShape(uint32_t transferFlags) const;
    // The channel setters' shared path: checks the count, makes or converts the channel and
    // copies count elements of size bytes (or removes the channel for none).
    void SetChannelValues(int channel, const char* scriptName, const void* values, uint32_t count, uint32_t elementSize,
                          ChannelFormatPair format);

    void ReleaseSharedReferences();
    void ReleaseMeshID();
    // Reads index value i of a submesh (16 or 32 bits by the index format); false when the
    // index lies outside the index bytes.
    bool ReadIndex(const SubMesh& subMesh, uint32_t i, uint32_t& value) const;
    bool FoldSubMeshPositions(const SubMesh& subMesh, const Vector3f* positions, Vector3f& min, Vector3f& max) const;

    SharedMeshData* m_SharedData = nullptr;
    MeshBuffers* m_MeshBuffers = nullptr;
    GfxBuffer* m_ExtraBuffers[kExtraBufferCount] = {};
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kDirtyVertexStreams | kDirtyIndexBuffer;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<uint8_t> m_DerivedArray;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_DerivedValue = -1;
    CollisionMeshData m_CollisionMeshData;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    UserList m_ObjectUsers;
    BoundsListenerList m_BoundsListeners;
    int32_t m_Owner = 0;
};

// Meshes take a small ID once they are loaded and give it back when destroyed: "Mesh" /
// "MeshIDGenerator".
StaticIDGenerator& GetMeshIDGenerator();

// A submesh's range: quads draw as triangles over their triangulated copy, and strips too
// while a tessellation stage is active.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive);
// The same range as a device draws it: submeshes count their first index in bytes, devices in
// indices.
DrawBuffersRange GetDeviceDrawRange(const SharedMeshData& data, uint32_t subMesh, bool tessellationActive);
