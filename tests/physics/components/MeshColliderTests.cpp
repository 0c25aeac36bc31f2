// Mesh colliders: sharing the mesh's kit mesh or cooking a private one, flipped windings
// under an odd negative scale, welding, triggers and non-kinematic bodies, the serialized
// form, failed cooks and ray hits that name the mesh's triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/meshcollision/CollisionMeshData.h"
#include "graphics/renderer/MeshFilter.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/meshcollider/CollisionMeshSource.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
// A mesh as the collider sees it: a cube of side 2 with four vertices per face (24), so
// welding leaves 8.
class TestMesh : public CollisionMeshSource
{
public:
    // Builds six faces in the order -x, +x, -y, +y, -z, +z, each with four vertices of its own and
    // two triangles. Triangle numbers follow from that order: the fourth face, +y, has triangles 6
    // and 7, which the ray test relies on.
    TestMesh(int32_t id, const char* name) : m_ID(id), m_Name(name)
    {
        const float s[2] = {-1.0f, 1.0f};
        for (int axis = 0; axis < 3; ++axis)
            for (float side : s)
            {
                const uint32_t base = uint32_t(positions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    float v[3];
                    // The three writes go to axis, axis + 1 and axis + 2 modulo 3, so each
                    // component of v is set exactly once whatever the axis. For axis 2 they go to
                    // z, x and y.
                    v[axis] = side;
                    // Bit 0 of the corner picks the sign along the next axis and bit 1 the sign
                    // along the one after it: corner 2 is (-1, +1). The index lists below depend
                    // on this numbering.
                    v[(axis + 1) % 3] = s[corner & 1];
                    v[(axis + 2) % 3] = s[corner >> 1];
                    positions.push_back(Vector3f(v[0], v[1], v[2]));
                }
                // Outward winding for the positive face, reversed for the negative one.
                if (side > 0)
                    indices.insert(indices.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
                else
                    indices.insert(indices.end(), {base, base + 3, base + 1, base, base + 2, base + 3});
            }
    }
    int32_t GetInstanceID() const override { return m_ID; }
    const char* GetName() const override { return m_Name.c_str(); }
    bool IsReadable() const override { return readable; }
    bool IsVertexDataAccessible() const override { return true; }
    uint32_t GetVertexCount() const override { return uint32_t(positions.size()); }
    uint32_t GetTriangleIndexCount() const override { return uint32_t(indices.size()); }
    void GetPositions(dynamic_array<Vector3f>& out) const override
    {
        out.assign(positions.begin(), positions.end());
    }
    void GetTriangleIndices(dynamic_array<uint32_t>& out) const override { out.assign(indices.begin(), indices.end()); }
    CollisionMeshData& GetCollisionMeshData() override { return holder; }
    // The result is only a token for this object and does not point to a real Mesh, so it must not
    // be dereferenced as one. ByMesh undoes the cast.
    Mesh* GetMesh() override { return reinterpret_cast<Mesh*>(this); }
    // The list links a node that belongs to the collider and owns nothing. Tests read the node's
    // owner to see which collider is registered.
    void AddUser(IntrusiveListNode<Object>& node) override { users.PushBack(node); }

    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    // Tests clear this to make private cooking fail.
    bool readable = true;
    // Holds the collision meshes shared by the colliders of this mesh. They outlive those
    // colliders, so TearDown has to release them explicitly.
    CollisionMeshData holder;
    IntrusiveList<Object> users;

private:
    int32_t m_ID;
    std::string m_Name;
};

// The resolver is given plain functions, which cannot reach the fixture, so the lookup goes
// through a global. It owns nothing: the entries point at fixture members and are cleared in
// TearDown before those die.
std::map<int32_t, TestMesh*> g_Meshes;

// An ID that was not registered gives null.
CollisionMeshSource* ByID(int32_t id)
{
    auto found = g_Meshes.find(id);
    return found != g_Meshes.end() ? found->second : nullptr;
}

// Reverses TestMesh::GetMesh, so it may only be given a pointer that came from there.
CollisionMeshSource* ByMesh(Mesh* mesh)
{
    return reinterpret_cast<TestMesh*>(mesh);
}

// Gives each test a physics manager, a resolver for the two test meshes and a check that no kit
// mesh is left over. Objects must be made through MakeObject, which records them for destruction.
class MeshColliderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
        SetCollisionMeshResolver(CollisionMeshResolver{&ByID, &ByMesh});
        g_Meshes[cube.GetInstanceID()] = &cube;
        g_Meshes[flat.GetInstanceID()] = &flat;
        // A mesh of one plane: no hull encloses it.
        for (Vector3f& p : flat.positions)
            p.y = 0.0f;
        // Taken before any collider exists, so TearDown can compare against it and a mesh that was
        // cooked but not released shows up as a difference.
        meshesBefore = physics3d::Physics::getNbMeshes();
    }
    void TearDown() override
    {
        // Goes backwards so that children, made after their parents, are destroyed first. Instance
        // IDs are kept instead of pointers because a test may already have destroyed an object:
        // its ID then resolves to null and is skipped.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        // The holders are emptied after the colliders are gone and before the count is compared,
        // since the shared meshes they keep would otherwise be counted as left over.
        cube.holder.Cleanup();
        flat.holder.Cleanup();
        EXPECT_EQ(physics3d::Physics::getNbMeshes(), meshesBefore);
        g_Meshes.clear();
        // The resolver and the manager are taken away last, because the destruction above still
        // runs with colliders and bodies that were set up with them.
        SetCollisionMeshResolver(CollisionMeshResolver{});
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    // The ID is recorded straight after creation, and the parent is set before the position, so
    // the position is applied with the parent's transform already in effect.
    GameObject* MakeObject(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("mesh", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform().SetParent(parent);
        go->GetTransform().SetPosition(position);
        return go;
    }
    // The mesh is assigned last, so the shape is built with the cooking options and the convex
    // flag already in place. The default of 14 is 2 + 4 + 8: bit 0x8 is set, which keeps vertices
    // unwelded, and bit 0x1 is clear, which means a hull is not inflated.
    MeshCollider* AddMeshCollider(GameObject& go, TestMesh& mesh, bool convex = false, int32_t options = 14)
    {
        auto* collider = static_cast<MeshCollider*>(AddComponentUnchecked(go, TypeOf<MeshCollider>()));
        collider->SetCookingOptions(options);
        if (convex)
            collider->SetConvex(true);
        collider->SetSharedMesh(mesh.GetInstanceID());
        return collider;
    }
    // Dereferences the shape, so a test must first have checked that the collider has one.
    const physics3d::Geometry& Geometry(const MeshCollider& collider) { return collider.GetShape()->getGeometry(); }

    // Declared first and therefore destroyed last, after the test meshes.
    ManagerObject manager;
    std::vector<int32_t> objects;
    // The two IDs are the keys of the lookup map and have to differ.
    TestMesh cube{-1000, "cube"};
    TestMesh flat{-1002, "flat"};
    size_t meshesBefore = 0;
};

// For colliders whose shape exists and has triangle geometry; a convex collider has its mesh
// elsewhere in the geometry.
physics3d::TriangleMesh* Triangles(const MeshCollider& collider)
{
    return collider.GetShape()->getGeometry().triangleMesh;
}
} // namespace

TEST_F(MeshColliderFixture, UniformScaleSharesTheMeshsKitMesh)
{
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider* collider = AddMeshCollider(*go, cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->UsesSharedKitMesh());
    EXPECT_EQ(collider->GetOwnedKitMesh(), nullptr);
    // Both sides are cast to void* because only the address matters here: the shape must use the
    // very mesh the holder keeps, not an equal copy.
    EXPECT_EQ(static_cast<void*>(Triangles(*collider)), static_cast<void*>(cube.holder.GetTriangleMesh()));
    // The scale of 2 is carried by the geometry and the cooked vertices stay unscaled. This is
    // what lets colliders of different scale use one mesh.
    EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.z, 2.0f);
    // Shared meshes are cooked with the shared options, which keep identical positions apart.
    EXPECT_EQ(Triangles(*collider)->getNbVertices(), 24u);
    // A second collider with the same options shares the same kit mesh.
    MeshCollider* second = AddMeshCollider(*MakeObject(Vector3f(10, 0, 0)), cube);
    // The second object has scale 1 and the first has scale 2, so this also shows that sharing
    // does not depend on equal scales.
    EXPECT_EQ(Triangles(*second), Triangles(*collider));
}

TEST_F(MeshColliderFixture, TheColliderUsesItsMeshAndHearsItsChanges)
{
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    MeshCollider* collider = AddMeshCollider(*go, cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->IsMeshUser());
    // The mesh's list holds the collider's own node, so its first entry leads back to the
    // collider.
    EXPECT_EQ(cube.users.begin()->owner, collider);

    // Another mesh: the collider moves to its users.
    collider->SetSharedMesh(flat.GetInstanceID());
    EXPECT_TRUE(cube.users.empty());
    EXPECT_EQ(flat.users.begin()->owner, collider);

    // The same mesh again rebuilds only once the mesh changed.
    const physics3d::Shape* shape = collider->GetShape();
    collider->SetSharedMesh(flat.GetInstanceID());
    // An unchanged pointer shows that setting the same mesh again did nothing.
    EXPECT_EQ(collider->GetShape(), shape);
    // Called directly, in place of the message a real mesh would send. It only marks the collider;
    // the next assignment does the rebuild. The rebuilt shape is checked for existence and not for
    // a new address, since freed memory may be handed out again.
    collider->MeshModified();
    collider->SetSharedMesh(flat.GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->IsMeshUser());

    // The mesh going away takes the shape with it.
    collider->MeshDeleted();
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->IsMeshUser());
    EXPECT_TRUE(flat.users.empty());
}

TEST_F(MeshColliderFixture, ANewColliderTakesTheMeshOfItsFilter)
{
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    auto* filter = static_cast<MeshFilter*>(AddComponentUnchecked(*go, TypeOf<MeshFilter>()));
    // The filter needs its mesh before the collider is added, because the collider looks for it
    // while it is being added.
    filter->SetSharedMesh(cube.GetInstanceID());
    auto* collider = static_cast<MeshCollider*>(AddComponentUnchecked(*go, TypeOf<MeshCollider>()));
    EXPECT_EQ(collider->GetSharedMesh(), cube.GetInstanceID());
    EXPECT_NE(collider->GetShape(), nullptr);
    // A collider that names a mesh of its own keeps it.
    collider->SetSharedMesh(flat.GetInstanceID());
    // The filter still names the cube here, so a Reset that took the filter's mesh regardless
    // would show up as the cube's ID.
    collider->Reset();
    EXPECT_EQ(collider->GetSharedMesh(), flat.GetInstanceID());
}

// Runs each combination of parent scale, rotation and local scale through a new pair of objects.
// The shared mesh serves only when the geometry's per-axis scale can express the transform;
// otherwise the transform is baked into a private mesh.
TEST_F(MeshColliderFixture, ShearAndNegativeScaleCookPrivateMeshes)
{
    struct Case
    {
        Vector3f parentScale;
        Vector3f localScale;
        float angle;
        bool shared;
        bool flipped;
    };
    // In the first row the child is turned by 45 degrees (0.7853982 radians) under a parent
    // stretched in y. Its axes become about (1.41, 4.24) and (-0.71, 2.12), whose dot product is 8
    // and not 0: they are no longer perpendicular, so no scale per axis can describe them. For the
    // negative rows the sign of the product decides: -1 * 2 * 1 is negative and mirrors the
    // winding, while -1 * -2 * 1 is positive and leaves it alone.
    const Case cases[] = {
        {Vector3f(1, 3, 1), Vector3f(2, 1, 1), 0.7853982f, false, false}, // sheared by the parent
        {Vector3f(1, 1, 1), Vector3f(-1, 2, 1), 0.0f, false, true},       // one negative axis
        {Vector3f(1, 1, 1), Vector3f(-1, -2, 1), 0.0f, false, false},     // two negative axes
        {Vector3f(1, 1, 1), Vector3f(1, 2, 3), 0.0f, true, false},        // axis-aligned positive
    };
    for (const Case& c : cases)
    {
        GameObject* parent = MakeObject(Vector3f(0, 0, 0));
        parent->GetTransform().SetLocalScale(c.parentScale);
        GameObject* go = MakeObject(Vector3f(0, 0, 0), &parent->GetTransform());
        go->GetTransform().SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), c.angle));
        go->GetTransform().SetLocalScale(c.localScale);
        MeshCollider* collider = AddMeshCollider(*go, cube);
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_EQ(collider->UsesSharedKitMesh(), c.shared) << c.localScale.x << " " << c.localScale.y;
        // A mirrored mesh has its triangles turned inside out, so the flag is expected exactly
        // when the determinant is negative.
        EXPECT_EQ((Triangles(*collider)->getFlags() & physics3d::kTriangleMeshFlippedNormals) != 0, c.flipped);
        if (!c.shared)
        {
            EXPECT_EQ(collider->GetOwnedKitMesh(), static_cast<void*>(Triangles(*collider)));
            // The scale is already in the private mesh's vertices. Any value but 1 here would
            // apply it twice.
            EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.x, 1.0f);
            EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.y, 1.0f);
        }
        // Ends the case before the next one is placed at the same origin. TearDown skips whatever
        // is already gone.
        DestroyObjectChecked(parent);
    }
}

TEST_F(MeshColliderFixture, OptionsZeroCookPrivatelyWithWelding)
{
    // The object has no scale or rotation, so the private mesh comes from the options alone and
    // not from the transform.
    MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube, false, 0);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedKitMesh());
    // Each corner of the cube is stored once for each of the three faces that meet there, so
    // welding leaves 24 / 3 = 8 vertices.
    EXPECT_EQ(Triangles(*collider)->getNbVertices(), 8u);
    // Without welding (0x8) the 24 vertices stay.
    MeshCollider* unwelded = AddMeshCollider(*MakeObject(Vector3f(5, 0, 0)), cube, false, 8);
    EXPECT_EQ(Triangles(*unwelded)->getNbVertices(), 24u);
    // A mesh that is not readable cannot be cooked privately.
    cube.readable = false;
    // Starts before the collider is added, since the error is logged while the mesh is being
    // assigned.
    LogCapture log;
    MeshCollider* refused = AddMeshCollider(*MakeObject(Vector3f(10, 0, 0)), cube, false, 0);
    EXPECT_EQ(refused->GetShape(), nullptr);
    EXPECT_EQ(log.Count("This MeshCollider requires the mesh to be marked as readable in order to be usable with the "
                        "given transform."),
              1u);
}

TEST_F(MeshColliderFixture, ANewSkinWidthRegrowsOnlyAnInflatedConvexHull)
{
    struct Case
    {
        bool convex;
        int32_t options;
        float width;
        bool grown;
    };
    // A row grows only if all three conditions hold: a convex hull, bit 0x1 in the options (15,
    // not 14) and a width other than the 0.01 it was cooked with. Each of the other rows breaks
    // exactly one of them.
    const Case cases[] = {
        {true, 15, 0.05f, true},   // inflated hull, another skin
        {true, 15, 0.01f, false},  // inflated hull, the skin it was cooked with
        {true, 14, 0.05f, false},  // hull not inflated
        {false, 15, 0.05f, false}, // triangles
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        // Stepping x by 5 keeps the colliders of the cases apart, as each cube is only 2 wide.
        MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(x += 5.0f, 0, 0)), cube, c.convex, c.options);
        ASSERT_NE(collider->GetShape(), nullptr);
        // An inflated hull is cooked again with the new skin and grows by it: the shape's bounds
        // show it.
        physics3d::Vec3 low, high;
        collider->GetShape()->getWorldBounds(low, high);
        const float before = high.x - low.x;
        collider->SetSkinWidth(c.width);
        // The width is stored in each case, including those where nothing is cooked again.
        EXPECT_FLOAT_EQ(collider->GetSkinWidth(), c.width);
        ASSERT_NE(collider->GetShape(), nullptr);
        // The shape is fetched again instead of being kept from before, as a new cook may replace
        // it.
        collider->GetShape()->getWorldBounds(low, high);
        // Compares widths and not positions. The tolerance of 1e-4 absorbs rounding and is far
        // below the skin's change of 0.04.
        const bool grown = std::fabs((high.x - low.x) - before) > 1e-4f;
        EXPECT_EQ(grown, c.grown) << c.convex << " " << c.options << " " << c.width;
    }
}

TEST_F(MeshColliderFixture, AScaleChangeSwapsTheKitMeshOrKeepsTheOldGeometryWithAWarning)
{
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    MeshCollider* collider = AddMeshCollider(*go, cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    // Kept to show that a scale change swaps the geometry inside the same shape, so pointers to
    // the shape stay valid throughout.
    physics3d::Shape* shape = collider->GetShape();

    // A positive axis-aligned scale stays on the shared mesh, the scale in the geometry.
    go->GetTransform().SetLocalScale(Vector3f(3, 3, 3));
    collider->ScaleChanged();
    EXPECT_EQ(collider->GetShape(), shape);
    EXPECT_TRUE(collider->UsesSharedKitMesh());
    // Still the holder's mesh: going from scale 1 to 3 cooked nothing new for this collider.
    EXPECT_EQ(static_cast<void*>(Triangles(*collider)), static_cast<void*>(cube.holder.GetTriangleMesh()));
    EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.y, 3.0f);

    // A negative axis needs a private mesh with the scale baked in.
    go->GetTransform().SetLocalScale(Vector3f(-1, 2, 1));
    collider->ScaleChanged();
    EXPECT_EQ(collider->GetShape(), shape);
    EXPECT_FALSE(collider->UsesSharedKitMesh());
    EXPECT_EQ(collider->GetOwnedKitMesh(), static_cast<void*>(Triangles(*collider)));
    EXPECT_FLOAT_EQ(Geometry(*collider).meshScale.scale.y, 1.0f);

    // No kit mesh for the new scale: warned, and the shape keeps the geometry it had.
    cube.readable = false;
    // This is the private mesh of the previous step, with (-1, 2, 1) baked in. It cannot serve the
    // next scale, so a new cook is needed, and that fails because the mesh is no longer readable.
    const physics3d::TriangleMesh* before = Triangles(*collider);
    go->GetTransform().SetLocalScale(Vector3f(-2, 1, 1));
    LogCapture log;
    collider->ScaleChanged();
    EXPECT_EQ(log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
    EXPECT_EQ(collider->GetShape(), shape);
    // The old mesh has to stay alive after the failure, because the shape still uses it.
    EXPECT_EQ(Triangles(*collider), before);
    cube.readable = true;
}

TEST_F(MeshColliderFixture, ConcaveTriggersAreRefused)
{
    MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube, true);
    // The collider is already convex at this point, so becoming a trigger is allowed. The test
    // then tries the forbidden combination from both sides: dropping convex on a trigger, and
    // making a concave collider a trigger.
    collider->SetIsTrigger(true);
    ASSERT_TRUE(collider->GetIsTrigger());
    {
        // A capture of its own inside this scope keeps this message out of the count for the
        // second collider.
        LogCapture log;
        collider->SetConvex(false);
        EXPECT_EQ(log.Count(MeshCollider::kConcaveTriggerMessage), 1u);
        EXPECT_TRUE(collider->GetConvex());
        // The refusal has to leave the shape alone as well as the flag, so the geometry is still
        // the hull.
        EXPECT_EQ(Geometry(*collider).type, physics3d::GeometryType::kConvexMesh);
    }
    MeshCollider* concave = AddMeshCollider(*MakeObject(Vector3f(5, 0, 0)), cube);
    LogCapture log;
    concave->SetIsTrigger(true);
    EXPECT_EQ(log.Count(MeshCollider::kConcaveTriggerMessage), 1u);
    EXPECT_FALSE(concave->GetIsTrigger());
}

TEST_F(MeshColliderFixture, NonConvexUnderADynamicBodyWaitsForKinematic)
{
    GameObject* go = MakeObject(Vector3f(0, 5, 0));
    // The body is there before the collider, so the mesh is assigned while the solver already
    // moves the object.
    auto* body = static_cast<Rigidbody*>(AddComponentUnchecked(*go, TypeOf<Rigidbody>()));
    // Options 0 cook a private mesh: with no shape to use it, it goes at once.
    MeshCollider* collider = AddMeshCollider(*go, cube, false, 0);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetOwnedKitMesh(), nullptr);
    EXPECT_TRUE(collider->IsWarningQueued());
    EXPECT_STREQ(collider->GetQueuedWarning(), MeshCollider::kDynamicBodyWarning);
    // Checks the kit's own count too: the private mesh was really released and not merely
    // forgotten by the collider.
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), meshesBefore);

    body->SetIsKinematic(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    // Turning kinematic builds the shape on the body's actor and not on a static one.
    EXPECT_EQ(collider->GetShape()->getActor(), static_cast<physics3d::RigidActor*>(body->GetActor()));
    // Once there is a shape the queued warning no longer applies and is withdrawn before it was
    // printed.
    EXPECT_FALSE(collider->IsWarningQueued());
    body->SetIsKinematic(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->IsWarningQueued());

    // The next step prints it once, naming the collider's place and its mesh.
    go->SetName("walker");
    // The object was renamed after the warning had been queued, and the text expected below has
    // the new name. The path is thus put together when the warning is printed, not when it is
    // queued.
    LogCapture log;
    manager->Simulate(0.02f);
    // The second step shows that printing empties the queue: the count must stay at 1.
    manager->Simulate(0.02f);
    EXPECT_EQ(log.Count(std::string(MeshCollider::kDynamicBodyWarning) +
                        " Scene hierarchy path \"walker\", Mesh asset path \"\" Mesh name \"cube\""),
              1u)
        << log.Text();
    EXPECT_FALSE(collider->IsWarningQueued());
}

TEST_F(MeshColliderFixture, TriangleShapesSimulateExceptOnABodyTheSolverMoves)
{
    // On its own static actor and on a kinematic body the triangle shape simulates.
    MeshCollider* still = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube);
    ASSERT_NE(still->GetShape(), nullptr);
    // Equality, not a bit test, so that an additional flag would fail too.
    EXPECT_EQ(still->GetShape()->getFlags(), physics3d::kShapeSimulation | physics3d::kShapeSceneQuery);
    GameObject* go = MakeObject(Vector3f(0, 5, 0));
    auto* body = static_cast<Rigidbody*>(AddComponentUnchecked(*go, TypeOf<Rigidbody>()));
    body->SetIsKinematic(true);
    MeshCollider* carried = AddMeshCollider(*go, cube);
    ASSERT_NE(carried->GetShape(), nullptr);
    EXPECT_EQ(carried->GetShape()->getFlags(), physics3d::kShapeSimulation | physics3d::kShapeSceneQuery);
    // The same shape on an actor the solver moves keeps only the scene-query flag.
    body->GetActor()->setKinematic(false);
    // The kinematic flag was changed on the actor directly, past the Rigidbody component. Through
    // the component the collider would have lost its shape, as the test above shows. Setting the
    // trigger flag to the value it already has makes the collider work out its shape flags again.
    carried->SetIsTrigger(false);
    EXPECT_EQ(carried->GetShape()->getFlags(), physics3d::kShapeSceneQuery);
    // Brings the actor back in line with the component, which still regards the body as kinematic.
    body->GetActor()->setKinematic(true);
    // A convex trigger meets queries and triggers only.
    MeshCollider* trigger = AddMeshCollider(*MakeObject(Vector3f(10, 0, 0)), cube, true);
    trigger->SetIsTrigger(true);
    ASSERT_NE(trigger->GetShape(), nullptr);
    EXPECT_EQ(trigger->GetShape()->getFlags(), physics3d::kShapeSceneQuery | physics3d::kShapeTrigger);
}

TEST_F(MeshColliderFixture, AFailedConvexCookNamesTheMesh)
{
    // The cook happens inside AddMeshCollider, so the capture has to be running by then.
    LogCapture log;
    // All vertices of this mesh lie in the plane y = 0, so a hull around them has no volume.
    MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), flat, true, 0);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(log.Count("Failed to create Convex Mesh from source mesh \"flat\". Source mesh is likely have too many "
                        "smooth surface regions."),
              1u)
        << log.Text();
}

TEST_F(MeshColliderFixture, RayHitsNameTheSourceTriangle)
{
    MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    // Straight down onto the top face (+y, triangles 6 and 7 of the source).
    for (float x : {0.5f, -0.5f})
    {
        // The two rays land on different triangles of the face, which is split along x = z. The
        // first hits (0.5, -0.25), where z < x, triangle 7; the second hits (-0.5, 0.25), where z
        // > x, triangle 6. The distance is 5 - 1 = 4.
        RaycastHit hit{};
        ASSERT_TRUE(PhysicsQuery::Raycast(Ray3{Vector3f(x, 5, -0.5f * x), Vector3f(0, -1, 0)}, hit, 10.0f, -1, 0));
        EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
        EXPECT_TRUE(hit.faceID == 6 || hit.faceID == 7) << hit.faceID;
        // Takes the reported number as an index into the source triangles: 6 starts at index 18.
        // Any triangle outside the top face has at least one vertex at y = -1, so the loop below
        // would notice a number that refers to the cooked order instead.
        const uint32_t* t = &cube.indices[size_t(hit.faceID) * 3];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cube.positions[t[k]].y, 1.0f);
    }
}

TEST_F(MeshColliderFixture, BackFacesAreMetOnlyWhenTheSettingsAskForThem)
{
    ASSERT_NE(AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube)->GetShape(), nullptr);
    // From inside the cube every face is seen from its back; from outside the top face is
    // seen from its front.
    const Ray3 inside{Vector3f(0.5f, 0, -0.25f), Vector3f(0, 1, 0)};
    // Within its length of 10 this ray crosses the top at distance 4 from the front and the bottom
    // at distance 6 from behind.
    const Ray3 above{Vector3f(0.5f, 5, -0.25f), Vector3f(0, -1, 0)};
    struct Case
    {
        bool hitBackfaces;
        const Ray3* ray;
        bool hits;     // closest hit and every hit
        size_t count;  // hits of the every-hit cast
    };
    // The inside ray meets only the back of the top face, so it has 0 hits or 1. The ray from
    // above always has the top's front and gains the bottom's back when back faces count: 1 or 2.
    const Case cases[] = {
        {false, &inside, false, 0},
        {true, &inside, true, 1},
        {false, &above, true, 1},
        {true, &above, true, 2},
    };
    for (const Case& c : cases)
    {
        manager->SetQueriesHitBackfaces(c.hitBackfaces);
        RaycastHit hit{};
        EXPECT_EQ(PhysicsQuery::Raycast(*c.ray, hit, 10.0f, -1, 0), c.hits) << c.hitBackfaces;
        EXPECT_EQ(PhysicsQuery::RaycastAll(*c.ray, 10.0f, -1, 0).size(), c.count) << c.hitBackfaces;
        // The any-hit test asks for no hit data and meets front faces only.
        EXPECT_EQ(PhysicsQuery::RaycastTest(*c.ray, 10.0f, -1, 0), c.ray == &above) << c.hitBackfaces;
    }
    manager->SetQueriesHitBackfaces(false);
}

TEST_F(MeshColliderFixture, VersionTwoInflateMeshLoadsOptions15)
{
    // Convex is set here so that it is written to the stream. A new collider is not convex, so the
    // flag checked at the end must have come from the data.
    MeshCollider* collider = AddMeshCollider(*MakeObject(Vector3f(0, 0, 0)), cube, true);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*collider, bytes, 0));
    TypeTree tree;
    GenerateObjectTypeTree(*collider, tree, 0);
    tree.m_Nodes[0].m_Version = 2;
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_NameStrOffset)) == "m_CookingOptions")
        {
            node.m_NameStrOffset = tree.AddString("m_InflateMesh");
            node.m_TypeStrOffset = tree.AddString("bool");
            // One byte with alignment after it spans the same four bytes as the options, so the
            // fields behind it are still read from their old places.
            node.m_ByteSize = 1;
            node.m_MetaFlag |= kMetaAlignAfter;
        }
    // The bool sits where the options were (after the Collider's fields and m_Convex).
    for (uint8_t inflate : {1, 0})
    {
        // The Collider's fields end at 28 and the convex flag, aligned, takes 28 to 31, so the
        // next field starts at 32. The three bytes after the bool are its padding and are cleared,
        // as they still hold part of the written options.
        bytes[32] = inflate;
        bytes[33] = bytes[34] = bytes[35] = 0;
        GameObject* go = MakeObject(Vector3f(20, 0, 0));
        auto* loaded = static_cast<MeshCollider*>(AddComponentUnchecked(*go, TypeOf<MeshCollider>()));
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, bytes));
        // The old bool ends up in bit 0x1: true gives 15 and false gives 14, with the other three
        // bits set in both cases.
        EXPECT_EQ(loaded->GetCookingOptions(), inflate ? 15 : 14);
        EXPECT_TRUE(loaded->GetConvex());
    }
}
