// Engine meshes as collision sources: the lookup by instance ID and by mesh, the data cooking
// reads, and the shared collision meshes a mesh cooks and releases.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "graphics/mesh/Mesh.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/meshcollider/MeshCollisionSource.h"
#include "physics3d/Physics.h"

using namespace physicstest;

namespace
{
Mesh* MakeTetrahedron()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->SetVertexCountAndChannels(4, kShaderChannelMaskVertex);
    StrideIterator<Vector3f> it =
        VertexData::MakeStrideIterator<Vector3f>(mesh->GetSharedMeshData().GetVertexData(), kShaderChannelVertex, 0);
    for (const Vector3f& p : positions)
    {
        *it = p;
        ++it;
    }
    // Three faces as triangles, the fourth as a strip of three.
    const uint16_t triangles[] = {0, 2, 1, 0, 1, 3, 0, 3, 2};
    const uint16_t strip[] = {1, 2, 3};
    SharedMeshData& data = mesh->GetSharedMeshData();
    data.m_SubMeshes.clear();
    for (const auto& [indices, count, topology] :
         {std::tuple{triangles, 9u, int(kPrimitiveTriangles)}, std::tuple{strip, 3u, int(kPrimitiveTriangleStrip)}})
    {
        SubMesh subMesh;
        subMesh.firstByte = uint32_t(data.m_IndexBuffer.size());
        subMesh.indexCount = count;
        subMesh.topology = topology;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
        for (uint32_t i = 0; i < count * 2; ++i)
            data.m_IndexBuffer.push_back(bytes[i]);
        data.m_SubMeshes.push_back(subMesh);
    }
    mesh->SetChannelsDirty(kShaderChannelMaskVertex, true);
    return mesh;
}

TEST(MeshCollisionSource, MeshesAreFoundCookedAndReleased)
{
    ManagerObject manager;
    InstallMeshCollisionResolver();
    const uint32_t meshesBefore = physics3d::Physics::getNbMeshes();
    Mesh* mesh = MakeTetrahedron();
    mesh->SetName("Tetra");

    CollisionMeshSource* source = ResolveCollisionMesh(mesh->GetInstanceID());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetMesh(), mesh);
    EXPECT_STREQ(source->GetName(), "Tetra");
    EXPECT_TRUE(source->IsReadable() && source->IsVertexDataAccessible());
    EXPECT_EQ(source->GetVertexCount(), 4u);
    EXPECT_EQ(source->GetTriangleIndexCount(), 12u);
    dynamic_array<uint32_t> indices(kMemTest);
    source->GetTriangleIndices(indices);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()),
              (std::vector<uint32_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    EXPECT_EQ(&source->GetCollisionMeshData(), &mesh->GetCollisionMeshData());
    ASSERT_NE(ResolveCollisionMesh(mesh), nullptr);
    EXPECT_EQ(ResolveCollisionMesh(mesh)->GetInstanceID(), mesh->GetInstanceID());

    // Not a mesh, or gone: nothing.
    GameObject* go = CreateGameObjectWithComponents("not a mesh", true, {"Transform"});
    EXPECT_EQ(ResolveCollisionMesh(go->GetInstanceID()), nullptr);
    DestroyObjectChecked(go);

    ASSERT_NE(mesh->GetCookedTriangleMesh(), nullptr);
    ASSERT_NE(mesh->GetCookedConvexMesh(), nullptr);
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), meshesBefore + 2);
    // A second ask takes the kept meshes; a change marks them stale for colliders.
    EXPECT_EQ(mesh->GetCookedTriangleMesh(), mesh->GetCollisionMeshData().GetTriangleMesh());
    EXPECT_FALSE(mesh->GetCollisionMeshData().HasChanged());
    mesh->SetChannelsDirty(kShaderChannelMaskVertex, false);
    EXPECT_TRUE(mesh->GetCollisionMeshData().HasChanged());

    const int32_t id = mesh->GetInstanceID();
    DestroySingleObject(mesh);
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), meshesBefore);
    EXPECT_EQ(ResolveCollisionMesh(id), nullptr);
    RemoveMeshCollisionResolver();
}

// A mesh collider on an engine mesh hears the mesh's change and deletion messages.
TEST(MeshCollisionSource, AColliderHearsItsMeshChangeAndGo)
{
    ManagerObject manager;
    SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
    InstallMeshCollisionResolver();
    Mesh* mesh = MakeTetrahedron();
    GameObject* go = CreateGameObjectWithComponents("mesh user", true, {"Transform"});
    auto* collider = static_cast<MeshCollider*>(AddComponentUnchecked(*go, TypeOf<MeshCollider>()));
    collider->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_TRUE(collider->IsMeshUser());

    // A change only marks the collider: the same mesh set again then rebuilds the shape.
    const physics3d::Shape* shape = collider->GetShape();
    mesh->SetChannelsDirty(kShaderChannelMaskVertex, false);
    EXPECT_EQ(collider->GetShape(), shape);
    collider->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    // The mesh's own kit mesh is stale now: the rebuilt shape has a private one.
    EXPECT_NE(collider->GetOwnedKitMesh(), nullptr);

    // The mesh's destruction leaves the collider without shape.
    DestroySingleObject(mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->IsMeshUser());
    DestroyObjectChecked(go);
    RemoveMeshCollisionResolver();
    SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
}
} // namespace
