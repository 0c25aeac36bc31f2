#pragma once
// The block that holds the geometry of a mesh or sprite mesh: vertices, index bytes,
// submeshes, bind poses and bone weights. It is reference-counted and copied on write: a
// render node, a geometry job or the render thread keeps reading a block for the rest of a
// frame while its owner changes a private copy.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemLabel.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/mesh/SubMesh.h"

struct BoneWeights4
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};
};

class SharedMeshData
{
public:
    enum IndexFormat : int32_t
    {
        kIndexFormat16 = 0,
        kIndexFormat32 = 1,
    };

    explicit SharedMeshData(MemLabelId label);
    // The same label, layout, arrays and index format; reference count 1.
    SharedMeshData(const SharedMeshData& other);
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    // Makes a block under the label (count 1) or a copy of one.
    static SharedMeshData* Create(MemLabelId label);
    static SharedMeshData* CreateCopy(const SharedMeshData& other);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the holder of the last one destroys and frees the block.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    bool IsPrivate() const { return GetRefCount() == 1; }
    // The owner's copy-on-write step: a shared block is replaced by a private copy.
    static SharedMeshData* Unshare(SharedMeshData* data);

    MemLabelId GetMemLabel() const { return m_MemLabel; }
    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    uint32_t GetIndexSize() const { return m_IndexFormat == kIndexFormat32 ? 4 : 2; }
    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / GetIndexSize()); }

    // n vertices carrying exactly the position and first texture coordinates, in the default
    // stream layout and formats.
    static bool ResizeVertices(SharedMeshData& mesh, uint32_t vertexCount);
    // n 16-bit indices.
    static void ResizeIndices(SharedMeshData& mesh, uint32_t indexCount);

    dynamic_array<uint8_t> m_IndexBuffer{kMemVertexData};
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f, 16> m_BindPoses{kMemVertexData};
    dynamic_array<BoneWeights4, 16> m_Skin{kMemVertexData};
    // Derived caches of the mesh.
    dynamic_array<Matrix4x4f, 16> m_MeshCaches16{kMemVertexData};
    dynamic_array<uint32_t> m_MeshCaches32{kMemVertexData};
    int32_t m_IndexFormat = kIndexFormat16;

    // Only through Release (or by the owner of a block never shared).
    ~SharedMeshData() = default;

private:
    MemLabelId m_MemLabel;
    std::atomic<int32_t> m_RefCount{1};
    VertexData m_VertexData;
};
