// Root motion on rigid bodies: the "OnAnimatorMoveBuiltin" record an animator sends to its
// GameObject moves a kinematic body at once and steers a dynamic one in its own frame, with
// a time manager on a clock the test moves (frames of 0.02 s).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/modules/RootMotionData.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"

using namespace physicstest;

namespace
{
class RootMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
        manager->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        SetPlatformClock(&clock);
        time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
        time->Reset();
        time->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
        SetGameManagerByIndex(kTimeManagerIndex, time);
        time->ResetTime(true);
        time->Update(); // the first frame after a reset stands still
        clock.Set(0.02);
        time->Update();
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        SetGameManagerByIndex(kTimeManagerIndex, nullptr);
        DestroySingleObject(time);
        SetPlatformClock(nullptr);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    Rigidbody* MakeBody(const Vector3f& position, const Quaternionf& rotation, bool kinematic)
    {
        GameObject* go = CreateGameObjectWithComponents("rooted", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetRotation(rotation);
        auto* body = static_cast<Rigidbody*>(AddComponentUnchecked(*go, TypeOf<Rigidbody>()));
        AddComponentUnchecked(*go, TypeOf<BoxCollider>());
        body->SetIsKinematic(kinematic);
        return body;
    }
    // The message as the animator sends it to its GameObject.
    static void Send(Rigidbody& body, RootMotionData& motion)
    {
        MessageData data;
        data.SetObject(TypeOf<RootMotionData>(), reinterpret_cast<Object*>(&motion));
        body.GetGameObjectPtr()->SendMessageAny(kOnAnimatorMoveBuiltin, data);
    }
    static void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    ManagerObject manager;
    ManualPlatformClock clock;
    TimeManager* time = nullptr;
    std::vector<int32_t> objects;
};

Quaternionf Turn(const Vector3f& axis, float angle)
{
    return AxisAngleToQuaternion(axis, angle);
}
} // namespace

TEST_F(RootMotionTest, AKinematicBodyMovesByTheMotionAndTakesItsRotation)
{
    Rigidbody* body = MakeBody(Vector3f(1.0f, 2.0f, 0.0f), Quaternionf(0, 0, 0, 1), true);
    const Quaternionf target = Turn(Vector3f(0, 1, 0), 1.5707964f);
    RootMotionData motion{Vector3f(0.5f, 0.0f, 0.25f), target, 1.0f, false};
    Send(*body, motion);
    EXPECT_TRUE(motion.handled);
    ExpectNear(body->GetPosition(), Vector3f(1.5f, 2.0f, 0.25f), 1e-5f);
    EXPECT_NEAR(std::fabs(Dot(body->GetRotation(), target)), 1.0f, 1e-5f);
    // The step writes the pose back into the Transform; the body did not fall.
    manager->Simulate(0.02f);
    ExpectNear(body->GetGameObjectPtr()->GetTransform().GetPosition(), Vector3f(1.5f, 2.0f, 0.25f), 1e-4f);

    // A record another receiver handled moves nothing.
    RootMotionData handled{Vector3f(5.0f, 0.0f, 0.0f), Quaternionf(0, 0, 0, 1), 1.0f, true};
    Send(*body, handled);
    ExpectNear(body->GetPosition(), Vector3f(1.5f, 2.0f, 0.25f), 1e-5f);
}

TEST_F(RootMotionTest, ADynamicBodyTakesTheMotionsSpeedInItsOwnFrame)
{
    struct Case
    {
        Quaternionf turn;
        float gravityWeight;
        Vector3f expected;
    };
    // Velocity (2, -3, 0) before; the root moves by (0.1, 0.5, 0) in a 0.02 s frame: (5, 25, 0)
    // a second. Weight 1 keeps the body's own vertical speed, weight 0 takes the motion's.
    // Turned by 90 degrees about z, the body's vertical is the world's -x.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 1), 1.0f, Vector3f(5.0f, -3.0f, 0.0f)},
        {Quaternionf(0, 0, 0, 1), 0.0f, Vector3f(5.0f, 25.0f, 0.0f)},
        {Turn(Vector3f(0, 0, 1), 1.5707964f), 1.0f, Vector3f(2.0f, 25.0f, 0.0f)},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gravityWeight + x);
        Rigidbody* body = MakeBody(Vector3f(x, 10.0f, 0.0f), c.turn, false);
        x += 10.0f;
        body->SetVelocity(Vector3f(2.0f, -3.0f, 0.0f));
        RootMotionData motion{Vector3f(0.1f, 0.5f, 0.0f), c.turn, c.gravityWeight, false};
        Send(*body, motion);
        EXPECT_TRUE(motion.handled);
        ExpectNear(body->GetVelocity(), c.expected, 1e-4f);
    }
}
