// Interpolation and extrapolation between steps, and root motion on a dynamic body, with a
// time manager on a clock the test moves.
#include <gtest/gtest.h>

#include <cmath>

#include "box2d/b2_body.h"
#include "objects/managers/GameManager.h"
#include "physics2d/Physics2DScene.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"

namespace
{
class InterpolationClockTest : public Physics2DScene
{
protected:
    void SetUp() override
    {
        Physics2DScene::SetUp();
        SetPlatformClock(&clock);
        time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
        time->Reset();
        time->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
        SetGameManagerByIndex(kTimeManagerIndex, time);
        time->ResetTime(true);
        time->Update(); // the first frame after a reset stands still
    }
    void TearDown() override
    {
        SetGameManagerByIndex(kTimeManagerIndex, nullptr);
        DestroySingleObject(time);
        SetPlatformClock(nullptr);
        Physics2DScene::TearDown();
    }
    // The game time moves to `seconds` (one frame).
    void FrameAt(double seconds)
    {
        clock.Set(seconds);
        time->Update();
    }
    static float AngleOf(Transform& t) { return AngleFromRotation2D(t.GetRotation().z, t.GetRotation().w); }

    ManualPlatformClock clock;
    TimeManager* time = nullptr;
};

TEST_F(InterpolationClockTest, PosesBetweenStepsByTheTimeSinceTheLastStep)
{
    struct Case
    {
        int32_t mode;
        double sinceStep;
        float expectedX;   // the steps leave x at 0.02 (previous) and 0.04 (current)
        float angleFactor; // expected angle = previous angle + factor * (current - previous)
    };
    const Case cases[] = {
        {Rigidbody2D::kInterpolate, 0.0, 0.02f, 0.0f},
        {Rigidbody2D::kInterpolate, 0.01, 0.03f, 0.5f},
        {Rigidbody2D::kInterpolate, 0.05, 0.04f, 1.0f}, // clamped at the current pose
        {Rigidbody2D::kExtrapolate, 0.01, 0.05f, 1.5f}, // the current pose plus v * t, w * t
        {Rigidbody2D::kExtrapolate, 0.02, 0.06f, 2.0f},
    };
    double now = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode * 100 + int(c.sinceStep * 1000));
        GameObject* go = MakeObject("moving", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* body = AddBody(*go);
        body->SetGravityScale(0.0f);
        body->SetDrag(0.0f);
        body->GetBody()->SetAngularDamping(0.0f);
        body->SetInterpolate(c.mode);
        body->SetVelocity(Vector2f(1.0f, 0.0f));
        body->GetBody()->SetAngularVelocity(1.5f); // radians per second
        manager->Simulate(0.02f);
        manager->Simulate(0.02f);
        const float previousAngle = AngleFromRotation2D(body->GetPoseRecord().previous.rotation.z, body->GetPoseRecord().previous.rotation.w);
        const float currentAngle = AngleFromRotation2D(body->GetPoseRecord().current.rotation.z, body->GetPoseRecord().current.rotation.w);
        ASSERT_NEAR(currentAngle - previousAngle, 1.5f * 0.02f, 1e-4f);
        now += 1.0;
        FrameAt(now);
        manager->Simulate(0.02f); // the last step at `now`
        FrameAt(now + c.sinceStep);
        manager->Interpolate();
        // The third step moved the poses on by one more step.
        const float x = TransformOf(*go).GetPosition().x;
        EXPECT_NEAR(x, c.expectedX + 0.02f, 1e-5f);
        const float angle = AngleOf(TransformOf(*go));
        EXPECT_NEAR(angle, currentAngle + c.angleFactor * 1.5f * 0.02f, 1e-4f);
        go->SetActive(false);
    }
}

TEST_F(InterpolationClockTest, RootMotionOnADynamicBodyKeepsTheVerticalVelocityOfItsFrame)
{
    FrameAt(0.02); // a 0.02 s frame: the motion's delta becomes a velocity times 50
    struct Case
    {
        float turn; // of the body's Transform about z, radians
        Vector2f expected;
    };
    // Velocity (2, -3) before; the root moves by (0.1, 0.5) with all of its vertical
    // velocity kept (gravity weight 1). Unturned, the frame's vertical is y; turned by 90
    // degrees, the frame's vertical is -x.
    const Case cases[] = {{0.0f, Vector2f(5.0f, -3.0f)}, {1.5707964f, Vector2f(2.0f, 25.0f)}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject("rooted", Vector3f(x, 0.0f, 0.0f));
        x += 10.0f;
        const Quaternionf turn(0.0f, 0.0f, std::sin(0.5f * c.turn), std::cos(0.5f * c.turn));
        TransformOf(*go).SetRotation(turn);
        Rigidbody2D* body = AddBody(*go);
        body->SetVelocity(Vector2f(2.0f, -3.0f));
        RootMotionData motion{Vector3f(0.1f, 0.5f, 0.0f), turn, 1.0f, false};
        MessageData data;
        data.SetObject(TypeOf<RootMotionData>(), reinterpret_cast<Object*>(&motion));
        go->SendMessageAny(kOnAnimatorMoveBuiltin, data);
        EXPECT_TRUE(motion.handled);
        EXPECT_NEAR(body->GetVelocity().x, c.expected.x, 1e-4f) << c.turn;
        EXPECT_NEAR(body->GetVelocity().y, c.expected.y, 1e-4f) << c.turn;
    }
}
} // namespace
