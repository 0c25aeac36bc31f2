/*
 * Presents engine meshes to colliders and cooking through the CollisionMeshSource interface.
 * MeshSource forwards its calls to one mesh, and ByMesh hands out such adapters from a fixed ring
 * of static slots instead of allocating them. Lookups find meshes only between
 * InstallMeshCollisionResolver and RemoveMeshCollisionResolver, which puts null callbacks back.
 */
#include "physics/meshcollider/MeshCollisionSource.h"

#include "graphics/mesh/Mesh.h"

namespace
{
class MeshSource : public CollisionMeshSource
{
public:
    Mesh* mesh = nullptr;

    int32_t GetInstanceID() const override { return mesh->GetInstanceID(); }
    const char* GetName() const override { return mesh->GetName(); }
    bool IsReadable() const override { return mesh->IsReadable(); }
    bool IsVertexDataAccessible() const override { return mesh->GetVertexData().GetDataPtr() != nullptr; }
    uint32_t GetVertexCount() const override { return mesh->GetVertexCount(); }
    uint32_t GetTriangleIndexCount() const override
    {
        // Gathers all the indices just to count them, so a call costs as much as fetching the
        // triangles.
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh->GetAllTriangles(triangles);
        return uint32_t(triangles.size());
    }
    void GetPositions(dynamic_array<Vector3f>& out) const override { mesh->ExtractVertices(out); }
    void GetTriangleIndices(dynamic_array<uint32_t>& out) const override { mesh->GetAllTriangles(out); }
    CollisionMeshData& GetCollisionMeshData() override { return mesh->GetCollisionMeshData(); }
    Mesh* GetMesh() override { return mesh; }
    void AddUser(IntrusiveListNode<Object>& node) override { mesh->AddObjectUser(node); }
};

// A resolved source stays valid while its mesh lives and until this many further lookups
// (a collider's lookup and the cooking it starts nest).
constexpr int kSourceSlots = 8;
MeshSource gSources[kSourceSlots];
int gNextSource = 0;

CollisionMeshSource* ByMesh(Mesh* mesh)
{
    if (mesh == nullptr)
        return nullptr;
    MeshSource& source = gSources[gNextSource];
    // Wraps from 7 to 0, so the ninth lookup points the first one's adapter at another mesh.
    // Callers must neither keep nor delete the pointer.
    gNextSource = (gNextSource + 1) % kSourceSlots;
    source.mesh = mesh;
    return &source;
}

CollisionMeshSource* ByInstanceID(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    // An ID that belongs to another kind of object gives null, not a wrong cast.
    return object != nullptr && object->Is<Mesh>() ? ByMesh(static_cast<Mesh*>(object)) : nullptr;
}
} // namespace

void InstallMeshCollisionResolver()
{
    SetCollisionMeshResolver(CollisionMeshResolver{&ByInstanceID, &ByMesh});
}

void RemoveMeshCollisionResolver()
{
    SetCollisionMeshResolver(CollisionMeshResolver{});
}
