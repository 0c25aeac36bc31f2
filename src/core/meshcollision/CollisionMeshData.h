#pragma once
// The collision meshes the physics module builds from one mesh and that every mesh collider
// able to use them unchanged shares: one triangle mesh (concave colliders) and one convex
// mesh. They come from baked bytes stored with the mesh or are cooked from the mesh's own
// data on demand, and are released with the mesh. The holder also remembers that the mesh's
// data changed after a shared mesh was made, so colliders stop sharing stale meshes.
//
// No lock: the reading thread fills the holder before the mesh reaches the main thread;
// afterwards only the main thread uses it.
#include <cstddef>
#include <cstdint>

#include "core/meshcollision/PhysicsMeshServices.h"

// Mesh usage flags (the mesh's m_MeshUsageFlags).
enum MeshUsageFlags : int32_t
{
    kMeshUsageConvexCollision = 1 << 1,
    kMeshUsageTriangleCollision = 1 << 2,
};

// The cooking options of shared meshes; a collider with other options cooks its own.
inline constexpr int32_t kSharedMeshCookingOptions = 14;

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // Releases both meshes (each once).
    void Cleanup();
    // The mesh's vertices or triangles were set or its vertex data rebuilt.
    void VertexDataHasChanged();

    // The stored mesh, else one cooked now and kept (a failed cook stays null, and the next
    // call cooks again).
    PhysicsTriangleMesh* GetSharedTriangleMesh(Mesh* mesh);
    PhysicsConvexMesh* GetSharedConvexMesh(Mesh* mesh);

    // After the mesh was read: cooks what the usage flags ask for and baked data did not give.
    void PrepareForUsage(Mesh* mesh, int32_t meshUsageFlags);

    // After the baked arrays were read: meshes from the non-empty ones. A mesh made by an
    // earlier read is released before it is replaced.
    void CreateFromBakedData(const uint8_t* convexBytes, size_t convexCount, const uint8_t* triangleBytes, size_t triangleCount);

    PhysicsConvexMesh* GetConvexMesh() const { return m_ConvexMesh; }
    PhysicsTriangleMesh* GetTriangleMesh() const { return m_TriangleMesh; }
    bool HasChanged() const { return m_Changed; }

    // Whether a collider may take a shared mesh: data unchanged, the shared cooking options
    // and no scale to bake into the mesh.
    bool CanShare(int32_t cookingOptions, bool needsScaleBaked) const
    {
        return !m_Changed && cookingOptions == kSharedMeshCookingOptions && !needsScaleBaked;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer, Mesh* mesh);

private:
    void CookTriangleMesh(Mesh* mesh);
    void CookConvexMesh(Mesh* mesh);
    void ReleaseConvex();
    void ReleaseTriangle();

    PhysicsConvexMesh* m_ConvexMesh = nullptr;
    PhysicsTriangleMesh* m_TriangleMesh = nullptr;
    bool m_Changed = false;
};
