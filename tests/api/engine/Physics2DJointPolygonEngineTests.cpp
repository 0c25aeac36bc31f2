// The script members of polygon colliders and joints over real components: reading and
// writing paths with their index errors, connecting a joint and setting its distance.
#include "EngineTestWorld.h"

#include <cmath>
#include <limits>

#include "api/physics2d/Physics2DComponents.h"
#include "box2d/b2_distance_joint.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Vector2;
using PointArray = cilnat::Array<Vector2>;

// Gives each test its own 2D physics manager and world. Tests act through the managed wrappers and
// check the result on the native components, or the other way round.
class Physics2DJointPolygonEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        CreatePhysicsManager2D();
        GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
    }
    void TearDown() override
    {
        // The base teardown runs while the 2D manager still exists, so whatever it destroys can
        // still reach the physics world. Swapping these lines would take that away.
        EngineTest::TearDown();
        DestroyPhysicsManager2D();
    }
    ::GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        ::GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        m_Made.push_back(go->GetInstanceID());
        // Callers add colliders, bodies and joints after this, so physics components start out at
        // the final position.
        go->QueryComponent<::Transform>()->SetPosition(position);
        return go;
    }
    template<class Managed>
    static Ref<Managed> Wrapper(::Object* object)
    {
        // The cast is unchecked, so the caller must name the managed class that matches the native
        // object.
        return Ref<Managed>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }
};

TEST_F(Physics2DJointPolygonEngineTest, PathsThroughTheScriptMembers)
{
    ::GameObject* go = MakeObject("polygon", Vector3f(0.0f, 0.0f, 0.0f));
    auto* polygon = static_cast<::PolygonCollider2D*>(AddComponentUnchecked(*go, TypeOf<::PolygonCollider2D>()));
    Ref<TolvaEngine::PolygonCollider2D> managed = Wrapper<TolvaEngine::PolygonCollider2D>(polygon);
    // One path means that index 0 is valid and index 1 is the first past the end, which the error
    // cases below rely on.
    EXPECT_EQ(managed->get_pathCount(), 1) << "the default pentagon";

    Ref<PointArray> square = PointArray::New(4);
    // The last corner has NaN for x. Cleaning turns it into 0, giving (0, 2), which completes a 2
    // by 2 square.
    const Vector2 corners[4] = {Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), Vector2(2.0f, 2.0f), Vector2(std::numeric_limits<float>::quiet_NaN(), 2.0f)};
    for (int i = 0; i < 4; ++i)
        (*square)[i] = corners[i];
    managed->SetPath(0, square);
    ASSERT_EQ(polygon->GetPoints().paths[0].size(), 4u);
    EXPECT_EQ(polygon->GetPoints().paths[0][3].x, 0.0f) << "cleaned before the shapes are built";
    // A convex shape with four corners fits in a single Box2D polygon, hence one fixture.
    EXPECT_EQ(polygon->GetFixtures().size(), 1u);
    Ref<PointArray> read = managed->GetPath(0);
    ASSERT_EQ(read->Length(), 4);
    EXPECT_FLOAT_EQ((*read)[1].x, 2.0f);

    struct Case
    {
        int32_t index;
        bool set;
        const char* message;
    };
    // Setting path 0 replaced the default one, so there is still a single path. A negative index
    // has its own message, shared by reading and writing.
    const Case cases[] = {
        {-1, false, "Path -1 does not exist; negative path index is invalid."},
        {1, false, "Path 1 does not exist."},
        {-1, true, "Path -1 does not exist; negative path index is invalid."},
    };
    for (const Case& c : cases)
    {
        const Raised raised = Catch([&] {
            if (c.set)
                managed->SetPath(c.index, square);
            else
                managed->GetPath(c.index);
        });
        EXPECT_EQ(raised.className, "System.ArgumentException") << c.index;
        EXPECT_EQ(raised.message, c.message);
    }
    // A negative index is refused before the collider is looked at, even a destroyed one.
    DestroyObjectChecked(polygon);
    EXPECT_EQ(Catch([&] { managed->SetPath(-1, square); }).className, "System.ArgumentException");
    // Index 0 passes the sign check, so here the destroyed collider is what raises.
    EXPECT_EQ(Catch([&] { managed->SetPath(0, square); }).className, "System.NullReferenceException");
}

TEST_F(Physics2DJointPolygonEngineTest, JointMembersConnectAndSetTheDistance)
{
    ::GameObject* go = MakeObject("hanging", Vector3f(0.0f, -2.0f, 0.0f));
    AddComponentUnchecked(*go, TypeOf<::Rigidbody2D>());
    ::GameObject* anchor = MakeObject("anchor", Vector3f(0.0f, 1.0f, 0.0f));
    auto* anchorBody = static_cast<::Rigidbody2D*>(AddComponentUnchecked(*anchor, TypeOf<::Rigidbody2D>()));
    auto* joint = static_cast<::DistanceJoint2D*>(AddComponentUnchecked(*go, TypeOf<::DistanceJoint2D>()));
    Ref<TolvaEngine::DistanceJoint2D> managed = Wrapper<TolvaEngine::DistanceJoint2D>(joint);

    managed->set_connectedBody(Wrapper<TolvaEngine::Rigidbody2D>(anchorBody));
    EXPECT_EQ(joint->GetConnectedBodyID(), anchorBody->GetInstanceID());
    // Later lines dereference the Box2D joint, so the test stops here if it was not created.
    ASSERT_NE(joint->GetBox2DJoint(), nullptr);
    // No distance has been set yet. The bodies stand at y = -2 and y = 1, so connecting them gives
    // 1 - (-2) = 3.
    EXPECT_NEAR(joint->GetDistance(), 3.0f, 1e-5f);
    managed->set_distance(1.5f);
    // Read from the Box2D joint itself, to show that the setter changes the live joint and not
    // just the component's stored value.
    EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(joint->GetBox2DJoint())->GetLength(), 1.5f);
    // Zero is not kept as given: it reads back as 0.005.
    managed->set_distance(0.0f);
    EXPECT_FLOAT_EQ(joint->GetDistance(), 0.005f);
    managed->set_connectedBody(nullptr);
    EXPECT_EQ(joint->GetConnectedBodyID(), 0);
    // Disconnecting keeps a joint, now tied to the world's ground body. The pointer is fetched
    // again because a Box2D joint cannot change its bodies once created.
    EXPECT_EQ(static_cast<b2DistanceJoint*>(joint->GetBox2DJoint())->GetBodyB(), GetPhysicsManager2D()->GetGroundBody());
}
} // namespace
} // namespace EngineTests
