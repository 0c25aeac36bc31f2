// What runs after each world step besides the write-back: effectors that track contacts,
// and joints that break under their reaction force or torque (messaged, then destroyed).
#include <gtest/gtest.h>

#include <vector>

#include "physics2d/Physics2DScene.h"
#include "physics2d/world/TestJoint2D.h"
#include "support/LogCapture.h"

namespace
{
class WorldStepParticipantsTest : public Physics2DScene
{
};

// The torque is compared with its sign: +50 breaks a limit of 10 while -50 does not. The force
// cases rest on the body's weight, about 9.81 for a mass of 1, which lies above 5 and below 20. In
// the last case both limits would be passed, but the step is too short for the reaction to be
// measured, so nothing breaks.
TEST_F(WorldStepParticipantsTest, JointsBreakOverTheirLimitsAndAreDestroyed)
{
    struct Case
    {
        const char* name;
        float breakForce;
        float breakTorque;
        float motorSpeed; // with 50 of motor torque at most
        float step;
        bool breaks;
    };
    const float inf = BreakableJoint2D::kUnbreakable;
    const Case cases[] = {
        {"torque -50 against 10", inf, 10.0f, -100.0f, 0.02f, false},
        {"torque +50 against 10", inf, 10.0f, 100.0f, 0.02f, true},
        {"torque +50 against 60", inf, 60.0f, 100.0f, 0.02f, false},
        {"holding the weight against 5", 5.0f, inf, 0.0f, 0.02f, true},
        {"holding the weight against 20", 20.0f, inf, 0.0f, 0.02f, false},
        {"a step too short to measure", 5.0f, 10.0f, 100.0f, 0.00005f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeObject("hinged", Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*go);
        Add<ContactRecorder2D>(*go);
        TestJoint2D* joint = Add<TestJoint2D>(*go);
        // Cases without a motor speed pass a torque of 0, which leaves the motor off, so the joint
        // simply carries the weight.
        joint->Connect(c.breakForce, c.breakTorque, c.motorSpeed, c.motorSpeed != 0.0f ? 50.0f : 0.0f);
        // Taken before the step, because a broken joint is destroyed during it and its pointer can
        // no longer be used.
        const int32_t id = joint->GetInstanceID();
        ASSERT_EQ(manager->GetBreakableJointList().size_slow(), 1u);
        ASSERT_TRUE(manager->Simulate(c.step));
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        if (c.breaks)
        {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, "OnJointBreak2D");
            EXPECT_EQ(got[0].otherColliderID, id) << "the joint is the argument";
            EXPECT_EQ(PPtrToObject(id), nullptr) << "destroyed after its message";
            EXPECT_EQ(manager->GetBreakableJointList().size_slow(), 0u);
        }
        else
        {
            EXPECT_TRUE(got.empty()) << DescribeReceived2D(got);
            EXPECT_NE(PPtrToObject(id), nullptr);
            // An unbroken joint is removed by hand, so the next case again finds exactly one joint
            // in the list.
            DestroyObjectChecked(joint);
        }
        go->SetActive(false);
    }
}

// Joints join the breakable list at its head, so the newest breaks (and is messaged) first;
// joining again moves a joint to the head without listing it twice.
TEST_F(WorldStepParticipantsTest, BreakableJointsAreCheckedNewestFirst)
{
    std::vector<TestJoint2D*> joints;
    for (const char* name : {"first", "second", "third"})
    {
        GameObject* go = MakeObject(name, Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*go);
        Add<ContactRecorder2D>(*go);
        joints.push_back(Add<TestJoint2D>(*go));
        joints.back()->Connect(5.0f, BreakableJoint2D::kUnbreakable, 0.0f, 0.0f);
    }
    // After the three connects the list reads third, second, first. Joining again takes the second
    // to the head, giving second, third, first, and the size of 3 shows that its old entry is
    // gone.
    manager->AddBreakableJoint(*joints[1]);
    ASSERT_EQ(manager->GetBreakableJointList().size_slow(), 3u);
    const int32_t expected[] = {joints[1]->GetInstanceID(), joints[2]->GetInstanceID(), joints[0]->GetInstanceID()};
    ASSERT_TRUE(manager->Simulate(0.02f));
    const std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 3u) << DescribeReceived2D(got);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(got[i].message, "OnJointBreak2D");
        EXPECT_EQ(got[i].otherColliderID, expected[i]) << i;
    }
}

// An effector that counts its steps and can step the world again from inside the step.
class CountingEffector : public SteppedEffector2D
{
public:
    // The manager asks this before a step; an effector that answers false stays in the list but is
    // not stepped.
    bool HasTrackedContacts() const override { return tracking; }
    void StepEffector(float timeStep) override
    {
        steps.push_back(timeStep);
        // Runs while the manager is still inside its step, so the nested call is expected to
        // return false without moving the world.
        if (reenter)
            reentered.push_back(GetPhysicsManager2D()->Simulate(0.02f));
    }
    bool tracking = true;
    bool reenter = false;
    std::vector<float> steps;
    std::vector<bool> reentered;
};

TEST_F(WorldStepParticipantsTest, EffectorsWithContactsAreSteppedAndCannotStepTheWorld)
{
    MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*MakeObject("other", Vector3f(0.0f, 5.0f, 0.0f)));
    CountingEffector first, second;
    manager->AddEffector(first);
    manager->AddEffector(second);
    second.tracking = false;
    Step();
    EXPECT_EQ(first.steps, (std::vector<float>{0.02f}));
    EXPECT_TRUE(second.steps.empty()) << "no contact, no step";

    LogCapture log;
    // Stepping the world from an effector meets the same refusal as from a contact callback, and
    // the outer step must still finish and clear its in-step state.
    first.reenter = true;
    Step();
    ASSERT_EQ(first.reentered.size(), 1u);
    EXPECT_FALSE(first.reentered[0]);
    EXPECT_FALSE(manager->IsInStep());
    EXPECT_TRUE(log.Contains("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause "
                             "many side effects therefore the simulation was not run."));
    manager->RemoveEffector(first);
    Step();
    // The two entries come from the steps before the removal; the third step adds none, and the
    // list keeps just the second effector.
    EXPECT_EQ(first.steps.size(), 2u);
    EXPECT_EQ(manager->GetEffectorList().size_slow(), 1u);
}
} // namespace
