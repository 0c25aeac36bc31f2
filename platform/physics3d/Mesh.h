#pragma once
// Kit meshes: a convex hull (at most 256 vertices) or a triangle mesh with the table that maps
// each of its triangles to the triangle of the source mesh it came from. Both are reference
// counted: the creator holds one reference, every shape using the mesh another; the last
// release destroys the mesh.
#include <cstdint>
#include <memory>
#include <vector>

#include "physics3d/KitTypes.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace physics3d
{
class RefCountedMesh
{
public:
    void acquireReference() { ++m_References; }
    // Drops one reference; the last one destroys the mesh.
    void release();
    uint32_t getReferenceCount() const { return m_References; }

protected:
    RefCountedMesh();
    virtual ~RefCountedMesh();

private:
    uint32_t m_References = 1;
};

class ConvexMesh : public RefCountedMesh
{
public:
    uint32_t getNbVertices() const { return uint32_t(m_Vertices.size()); }
    const Vec3* getVertices() const { return m_Vertices.data(); }
    // Distance the hull was grown by when cooked inflated (0 otherwise).
    float getInflation() const { return m_Inflation; }

private:
    friend class Physics;
    ConvexMesh(std::vector<Vec3> vertices, float inflation) : m_Vertices(std::move(vertices)), m_Inflation(inflation) {}
    ~ConvexMesh() override = default;
    std::vector<Vec3> m_Vertices;
    float m_Inflation;
};

// Flags a triangle mesh keeps from its cooking.
enum TriangleMeshFlag : uint32_t
{
    kTriangleMeshFlippedNormals = 0x1,
};

class TriangleMesh : public RefCountedMesh
{
public:
    uint32_t getNbVertices() const { return uint32_t(m_Vertices.size()); }
    const Vec3* getVertices() const { return m_Vertices.data(); }
    uint32_t getNbTriangles() const { return uint32_t(m_Indices.size() / 3); }
    const uint32_t* getTriangles() const { return m_Indices.data(); }
    // The source triangle of each triangle; null when the mesh came without the table.
    const uint32_t* getTrianglesRemap() const { return m_Remap.empty() ? nullptr : m_Remap.data(); }
    uint32_t getFlags() const { return m_Flags; }
    // The face a query reports for a triangle of this mesh.
    int getFaceIndex(int triangle) const;

    // The library's search structure over the triangles, built once.
    btBvhTriangleMeshShape& GetSearchShape();

private:
    friend class Physics;
    TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices, std::vector<uint32_t> remap, uint32_t flags);
    ~TriangleMesh() override;
    std::vector<Vec3> m_Vertices;
    std::vector<uint32_t> m_Indices;
    std::vector<uint32_t> m_Remap;
    uint32_t m_Flags;
    std::unique_ptr<btTriangleIndexVertexArray> m_Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> m_Search;
};
} // namespace physics3d
