// The step's messages and write-back on scenes of GameObjects: who receives the trigger
// messages, the collision seen from each side, stay pairs dropped with a disabled collider,
// immediate destruction refused in a handler, joint breaks, a static-only scene, and
// interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsMessageRecorder.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
// Runs real simulation steps on small scenes and checks which messages arrive, in which form, and
// what the step writes back. Each GameObject carries a recorder that adds an entry to one shared
// log when a message reaches it; the tests read that log directly or through `Received`, which
// turns instance IDs into names. Since the log outlives a test, it is cleared in `SetUp` and again
// wherever only the next step should count. Scenes are built first, then stepped through the
// fixture's manager, which is registered as the physics manager until teardown.
class MessageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
        PhysicsMessageRecorder::Log().clear();
    }
    void TearDown() override
    {
        // Some tests destroy objects themselves, and their IDs stay in the list. Resolving each ID
        // first skips those instead of destroying them twice.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    // A GameObject with a recorder that claims the given supported messages.
    GameObject* MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr,
                           uint32_t supported = 0)
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform().SetParent(parent);
        go->GetTransform().SetPosition(position);
        auto* recorder = static_cast<PhysicsMessageRecorder*>(AddComponentUnchecked(*go, TypeOf<PhysicsMessageRecorder>()));
        recorder->supported = supported;
        // The mask changes after the recorder was attached, so the GameObject has to gather its
        // supported messages again to take account of it.
        go->UpdateSupportedMessages();
        return go;
    }
    Rigidbody* Body(GameObject& go, bool gravity)
    {
        auto* body = static_cast<Rigidbody*>(AddComponentUnchecked(go, TypeOf<Rigidbody>()));
        body->SetUseGravity(gravity);
        return body;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    static uint32_t Bits(std::initializer_list<const MessageIdentifier*> messages)
    {
        // One bit per message ID: IDs 3 and 5 would give 8 + 32 = 40. An ID must be below 32, or
        // the shift is undefined.
        uint32_t bits = 0;
        for (const MessageIdentifier* m : messages)
            bits |= 1u << m->messageID;
        return bits;
    }
    // receiver name -> argument name for one message, sorted.
    std::vector<std::pair<std::string, std::string>> Received(const std::string& message) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const RecordedPhysicsMessage& entry : PhysicsMessageRecorder::Log())
        {
            if (entry.message != message)
                continue;
            // Names are looked up when this is called, not when the message arrived. An object
            // destroyed since then, or a message without an object as argument, shows as "?", so
            // call this before destroying the parties.
            Object* receiver = PPtrToObject(entry.receiver);
            Object* argument = PPtrToObject(entry.argument);
            out.emplace_back(receiver != nullptr ? receiver->GetName() : "?", argument != nullptr ? argument->GetName() : "?");
        }
        // Sorting lets callers compare whole lists without depending on delivery order. A test
        // that cares about order has to read the log itself.
        std::sort(out.begin(), out.end());
        return out;
    }
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    ManagerObject manager;
    std::vector<int32_t> objects;
};
} // namespace

TEST_F(MessageFixture, TriggerDeliveryFollowsTheBodiesOfBothParties)
{
    struct Case
    {
        const char* name;
        bool triggerOnBody;
        bool otherOnBody;
        Pairs expected;
    };
    // Receivers are the trigger itself plus the body above each party. In the second case A has no
    // body, so its entry drops out and only B and the trigger remain.
    const Case cases[] = {
        // A trigger under body A meets a collider under body B: the trigger, A and B receive;
        // the collider's own GameObject does not.
        {"both under bodies", true, true, {{"A", "other"}, {"B", "trigger"}, {"trigger", "other"}}},
        // A collider under a body enters a static trigger: the body receives, the child not.
        {"collider under a body", false, true, {{"B", "trigger"}, {"trigger", "other"}}},
    };
    for (const Case& c : cases)
    {
        PhysicsMessageRecorder::Log().clear();
        GameObject* a = MakeObject("A", Vector3f(0.0f, 0.0f, 0.0f));
        if (c.triggerOnBody)
            Body(*a, false);
        // No object in this test claims a supported message, yet the enter messages are expected
        // all the same.
        GameObject* trigger = MakeObject("trigger", Vector3f(0.0f, 0.0f, 0.0f), &a->GetTransform());
        Add<BoxCollider>(*trigger)->SetIsTrigger(true);
        GameObject* b = MakeObject("B", Vector3f(0.5f, 0.0f, 0.0f));
        if (c.otherOnBody)
            Body(*b, false);
        // The boxes sit only 0.5 apart, so they overlap from the first step on and nothing has to
        // move.
        GameObject* other = MakeObject("other", Vector3f(0.5f, 0.0f, 0.0f), &b->GetTransform());
        Add<BoxCollider>(*other);
        manager->Simulate(0.02f);
        EXPECT_EQ(Received("OnTriggerEnter"), c.expected) << c.name;
        for (GameObject* go : {a, b})
            DestroyObjectChecked(go);
        // Lets the manager deal with the vanished pair before the next case builds its scene.
        // Whatever this step logs is cleared at the top of the loop.
        manager->Simulate(0.02f);
    }
}

TEST_F(MessageFixture, ACollisionIsSeenFromEachSide)
{
    const uint32_t enter = Bits({&kOnCollisionEnter});
    GameObject* ground = MakeObject("ground", Vector3f(0.0f, -0.5f, 0.0f), nullptr, enter);
    BoxCollider* groundBox = Add<BoxCollider>(*ground);
    groundBox->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    GameObject* ball = MakeObject("ball", Vector3f(0.0f, 1.0f, 0.0f), nullptr, enter);
    Rigidbody* body = Body(*ball, true);
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    // At most 50 steps, one second, for the drop onto the ground whose top is at y = 0. The loop
    // stops at the first contact, because the body's velocity is compared below with the one
    // reported for that very step.
    for (int i = 0; i < 50 && Received("OnCollisionEnter").empty(); ++i)
        manager->Simulate(0.02f);
    const std::vector<RecordedPhysicsMessage>& log = PhysicsMessageRecorder::Log();
    auto groundSide = std::find_if(log.begin(), log.end(), [&](auto& e) { return e.receiver == ground->GetInstanceID(); });
    auto ballSide = std::find_if(log.begin(), log.end(), [&](auto& e) { return e.receiver == ball->GetInstanceID(); });
    ASSERT_NE(groundSide, log.end());
    ASSERT_NE(ballSide, log.end());
    // The static side sees the body and its velocity; the body side no body and the negation.
    EXPECT_EQ(groundSide->seenBody, body->GetInstanceID());
    EXPECT_EQ(ballSide->seenBody, 0);
    EXPECT_EQ(groundSide->argument, sphere->GetInstanceID());
    EXPECT_EQ(ballSide->argument, groundBox->GetInstanceID());
    // The velocity after the step that reported the contact.
    EXPECT_FLOAT_EQ(groundSide->relativeVelocity.y, body->GetVelocity().y);
    // Guards the next check: with a velocity of zero, a side that forgot to negate would pass as
    // well. The normals below get the same guard.
    EXPECT_NE(groundSide->relativeVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(ballSide->relativeVelocity.y, -groundSide->relativeVelocity.y);
    // Contact points: normals negated and IDs swapped for the second side.
    EXPECT_EQ(groundSide->firstThisCollider, groundBox->GetInstanceID());
    EXPECT_EQ(ballSide->firstThisCollider, sphere->GetInstanceID());
    EXPECT_FLOAT_EQ(groundSide->firstNormal.y, -ballSide->firstNormal.y);
    EXPECT_NE(groundSide->firstNormal.y, 0.0f);
}

TEST_F(MessageFixture, AContactStartedAndEndedWithinOneStepEntersThenExits)
{
    const uint32_t bits = Bits({&kOnCollisionEnter, &kOnCollisionExit});
    GameObject* ground = MakeObject("ground", Vector3f(0.0f, -0.5f, 0.0f), nullptr, bits);
    Add<BoxCollider>(*ground)->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    // A ball just touching the ground and already leaving it fast: the step finds the
    // contact where the ball starts and ends with the ball well clear of the ground.
    GameObject* ball = MakeObject("ball", Vector3f(0.0f, 0.505f, 0.0f), nullptr, bits);
    Rigidbody* body = Body(*ball, false);
    Add<SphereCollider>(*ball);
    // With gravity off, 10 units per second over 0.02 seconds lifts the ball by 0.2, from 0.505 to
    // 0.705, so the contact is gone by the end of the step.
    body->SetVelocity(Vector3f(0.0f, 10.0f, 0.0f));
    manager->Simulate(0.02f);
    // Collected in log order, because `Received` sorts its result and could not show that the
    // enter came before the exit.
    std::vector<std::string> ballMessages;
    for (const RecordedPhysicsMessage& entry : PhysicsMessageRecorder::Log())
        if (entry.receiver == ball->GetInstanceID())
            ballMessages.push_back(entry.message);
    EXPECT_EQ(ballMessages, (std::vector<std::string>{"OnCollisionEnter", "OnCollisionExit"}));
    EXPECT_EQ(Received("OnCollisionEnter"), (Pairs{{"ball", "ground"}, {"ground", "ball"}}));
    EXPECT_EQ(Received("OnCollisionExit"), (Pairs{{"ball", "ground"}, {"ground", "ball"}}));
    // Nothing is left over for the next step to lose.
    const size_t delivered = PhysicsMessageRecorder::Log().size();
    manager->Simulate(0.02f);
    EXPECT_EQ(PhysicsMessageRecorder::Log().size(), delivered);
}

TEST_F(MessageFixture, ImmediateDestructionIsRefusedInACollisionHandler)
{
    GameObject* ground = MakeObject("ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider>(*ground)->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    GameObject* ball = MakeObject("ball", Vector3f(0.0f, 0.6f, 0.0f), nullptr, Bits({&kOnCollisionEnter}));
    Body(*ball, true);
    Add<SphereCollider>(*ball);
    auto* recorder = ball->QueryComponent<PhysicsMessageRecorder>();
    recorder->destroyOnCollision = true;
    LogCapture log;
    // A negative result means that the handler has not tried yet. The ball starts only 0.1 above
    // its resting height, so 20 steps, 0.4 seconds, are ample for the fall.
    for (int i = 0; i < 20 && recorder->destroyResult < 0; ++i)
        manager->Simulate(0.02f);
    // Zero is the refusal. The single log entry and the recorder still found on the ball confirm
    // that nothing was destroyed.
    EXPECT_EQ(recorder->destroyResult, 0);
    EXPECT_EQ(log.Count("Destroying components immediately is not permitted during physics trigger/contact, animation "
                        "event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    EXPECT_NE(ball->QueryComponent<PhysicsMessageRecorder>(), nullptr);
}

TEST_F(MessageFixture, AJointBreakingUnderLoadTellsItsComponentThenDestroysIt)
{
    // Three boxes of 2 kg, each held up by a kit joint to the world that breaks above 30 N.
    // The joints carry the recorder of a GameObject each: an active one that tries to destroy
    // itself in its handler, an inactive one, and none.
    struct Held
    {
        Rigidbody* body;
        physics3d::Joint* joint;
        PhysicsMessageRecorder* component;
    };
    std::vector<Held> held;
    // Set explicitly because the loads follow from it: 2 * 9.81 = 19.6 N stays under the limit of
    // 30 N, and 5 * 9.81 = 49 N exceeds it.
    manager->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    for (int i = 0; i < 3; ++i)
    {
        // Three units apart, so the boxes do not touch and each load rests on its own joint.
        const float x = 3.0f * float(i);
        GameObject* box = MakeObject("box", Vector3f(x, 5.0f, 0.0f));
        Rigidbody* body = Body(*box, true);
        body->SetMass(2.0f);
        Add<BoxCollider>(*box);
        physics3d::Pose anchor;
        anchor.p = physics3d::Vec3{x, 6.0f, 0.0f};
        physics3d::Pose frame;
        // The joint point lies one unit above the box's centre, 5 + 1 = 6, which matches the world
        // anchor. The joint therefore starts without an offset to pull in.
        frame.p = physics3d::Vec3{0.0f, 1.0f, 0.0f};
        physics3d::Joint* joint = GetKitPhysics()->createFixedJoint(nullptr, anchor, body->GetActor(), frame);
        ASSERT_NE(joint, nullptr);
        // Only force can break the joint; the torque limit is left unreachable.
        joint->setBreakForce(30.0f, physics3d::Joint::kUnbreakable);
        PhysicsMessageRecorder* component = nullptr;
        if (i < 2)
        {
            component = MakeObject(i == 0 ? "joint" : "inactive joint", Vector3f(0.0f, 0.0f, 0.0f))
                            ->QueryComponent<PhysicsMessageRecorder>();
            // The user data is untyped, so the cast decides which base address is stored. It must
            // stay the Component base and not the recorder type.
            joint->userData = static_cast<Tolva::Component*>(component);
        }
        held.push_back({body, joint, component});
    }
    held[0].component->destroyOnJointBreak = true;
    held[1].component->GetGameObjectPtr()->SetActive(false);
    // Copied while the components still exist. After the break their pointers dangle, and only the
    // IDs can tell whether they are gone. The third entry has no component and is left out.
    const int32_t ids[2] = {held[0].component->GetInstanceID(), held[1].component->GetInstanceID()};
    const int32_t owners[2] = {held[0].component->GetGameObjectInstanceID(), held[1].component->GetGameObjectInstanceID()};

    for (int i = 0; i < 10; ++i)
        manager->Simulate(0.02f);
    EXPECT_TRUE(Received("OnJointBreak").empty()) << "19.6 N holds";
    for (const Held& h : held)
        EXPECT_NEAR(h.body->GetPosition().y, 5.0f, 0.01f);

    // At 5 kg each pulls 49 N: all three break in the next step.
    for (const Held& h : held)
        h.body->SetMass(5.0f);
    LogCapture log;
    manager->Simulate(0.02f);
    // The receiver is the GameObject, which survives and keeps its name. The argument shows as "?"
    // because this message carries a force and no object.
    ASSERT_EQ(Received("OnJointBreak"), (Pairs{{"joint", "?"}})) << "the inactive one hears nothing";
    const RecordedPhysicsMessage& message = PhysicsMessageRecorder::Log().back();
    EXPECT_NEAR(message.value, 5.0f * 9.81f, 3.0f) << "the force the joint applied";
    // One entry comes from the active component's own attempt in its handler. The removal that
    // follows the break adds no second one.
    EXPECT_EQ(log.Count("Destroying components immediately is not permitted during physics trigger/contact, animation "
                        "event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    // Both components are gone after the step, their GameObjects stay.
    for (int j = 0; j < 2; ++j)
    {
        EXPECT_EQ(PPtrToObject(ids[j]), nullptr) << j;
        EXPECT_NE(PPtrToObject(owners[j]), nullptr) << j;
    }
    // The kit joint outlives the component that stood for it and merely reports that it is broken.
    for (const Held& h : held)
        EXPECT_TRUE(h.joint->isBroken());
    // Five steps of free fall cover about 0.05 to 0.06 units, from 5 to roughly 4.94, which is
    // enough to pass the limit of 4.96.
    for (int i = 0; i < 5; ++i)
        manager->Simulate(0.02f);
    EXPECT_EQ(Received("OnJointBreak").size(), 1u) << "a joint breaks once";
    for (const Held& h : held)
    {
        EXPECT_LT(h.body->GetPosition().y, 4.96f) << "let go";
        // These joints were made straight from the kit, so the teardown list does not cover them.
        h.joint->release();
    }
}

TEST_F(MessageFixture, ADisabledColliderLosesItsStayPairAndAStaticSceneSendsNothing)
{
    const uint32_t stay = Bits({&kOnTriggerStay});
    GameObject* zone = MakeObject("zone", Vector3f(0.0f, 0.0f, 0.0f), nullptr, stay);
    Add<BoxCollider>(*zone)->SetIsTrigger(true);
    GameObject* mover = MakeObject("mover", Vector3f(0.2f, 0.0f, 0.0f));
    Body(*mover, false);
    BoxCollider* box = Add<BoxCollider>(*mover);
    manager->Simulate(0.02f);
    // The second step gives the pair a chance to carry over from the step that first found the
    // overlap.
    manager->Simulate(0.02f);
    EXPECT_FALSE(Received("OnTriggerStay").empty());
    EXPECT_EQ(manager->GetTriggerPairCount(), 1u);

    // The box stays where it is, still inside the zone, so only the disabling can end the pair.
    // The log is cleared to leave the next step's messages alone.
    box->SetEnabled(false);
    PhysicsMessageRecorder::Log().clear();
    manager->Simulate(0.02f);
    EXPECT_TRUE(Received("OnTriggerStay").empty());
    EXPECT_EQ(manager->GetTriggerPairCount(), 0u);

    // Without a dynamic body the step does nothing at all.
    DestroyObjectChecked(mover);
    // This box overlaps the zone just as the mover did. The silence below thus comes from the
    // missing body and not from a missing overlap.
    GameObject* still = MakeObject("still", Vector3f(0.2f, 0.0f, 0.0f));
    Add<BoxCollider>(*still);
    PhysicsMessageRecorder::Log().clear();
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    EXPECT_TRUE(PhysicsMessageRecorder::Log().empty());
}

TEST_F(MessageFixture, InterpolationShowsTheFractionOfTheStep)
{
    GameObject* go = MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Body(*go, false);
    body->SetInterpolation(1);
    Add<SphereCollider>(*go);
    body->SetVelocity(Vector3f(10.0f, 0.0f, 0.0f));
    manager->Simulate(0.02f);
    ASSERT_NE(body->GetInterpolationRecord(), nullptr);
    const float previous = body->GetInterpolationRecord()->position.x;
    // Has to be read before `InterpolateAt`, which overwrites the Transform with the blended
    // position.
    const float current = go->GetTransform().GetPosition().x;
    EXPECT_NEAR(previous, 0.0f, 1e-5f);
    EXPECT_GT(current, 0.1f);
    // The time is absolute, so a quarter of a step is added to the last simulation time. At 10
    // units per second the step covers about 0.2, and the Transform should show about 0.05.
    manager->InterpolateAt(manager->GetLastSimulationTime() + 0.25 * 0.02);
    EXPECT_NEAR(go->GetTransform().GetPosition().x, previous + (current - previous) * 0.25f, 1e-4f);
}
