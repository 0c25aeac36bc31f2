// The engine's changes to Box2D's bodies and world: the mass reset (stored fixture mass
// data, sensors skipped, the reset-mass flag, the engine's hook), the start-asleep marker
// and the new-contact wake rule, contacts kept disabled, and the proxy query.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "box2d/box2d.h"

namespace
{
// Passing false for resetMass leaves the body's mass as it was until ResetMassData is called. The
// local circle may go out of scope, as Box2D clones the shape into the fixture.
b2Fixture* AddCircle(b2Body* body, float radius, float density, bool isSensor, bool resetMass = true)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = density;
    def.isSensor = isSensor;
    return body->CreateFixture(&def, resetMass);
}

// The hook is a plain function pointer and can carry no state, so the recorded bodies go into a
// global that the test clears first.
std::vector<b2Body*> gHookedBodies;
void RecordMassReset(b2Body* body)
{
    gHookedBodies.push_back(body);
}
} // namespace

TEST(BodyMass, FixturesStoreTheirMassDataAndSensorsAddNone)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    b2Fixture* solid = AddCircle(body, 1.0f, 2.0f, false, false);
    // Without the reset the body keeps the mass it had without fixtures.
    EXPECT_EQ(body->GetMass(), 0.0f);
    b2Fixture* sensor = AddCircle(body, 3.0f, 5.0f, true, false);
    b2Fixture* weightless = AddCircle(body, 2.0f, 0.0f, false, false);
    body->ResetMassData();
    // Only the solid circle counts: density 2 times pi times 1 squared. The sensor, had it
    // counted, would have added 5 times 9 pi.
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f * b2_pi);
    // With density 0 the stored area is 0 as well, although the circle has a radius of 2.
    EXPECT_EQ(weightless->GetStoredMassData().area, 0.0f);
    EXPECT_FLOAT_EQ(solid->GetStoredMassData().mass, 2.0f * b2_pi);
    EXPECT_FLOAT_EQ(solid->GetStoredMassData().area, b2_pi);
    EXPECT_EQ(sensor->GetStoredMassData().mass, 0.0f);
    EXPECT_EQ(sensor->GetStoredMassData().area, 0.0f);

    // Destroying without the reset keeps the mass until the next reset.
    body->DestroyFixture(solid, false);
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f * b2_pi);
    body->ResetMassData();
    // The fixtures left are the sensor and the weightless circle, and neither adds mass.
    EXPECT_EQ(body->GetMass(), 0.0f);
}

TEST(BodyMass, TheEngineHookComputesTheMassOfBodiesWithUserData)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* plain = world.CreateBody(&def);
    // Non-zero user data is what sends a body's mass reset to the hook. The hook here only records
    // the body, so the value need not point at anything.
    def.userData.pointer = 0x1234;
    b2Body* owned = world.CreateBody(&def);
    gHookedBodies.clear();
    b2_massResetHook = &RecordMassReset;
    b2Fixture* ownedFixture = AddCircle(owned, 1.0f, 1.0f, false);
    AddCircle(plain, 1.0f, 1.0f, false);
    // Cleared before the assertions, so that an early exit cannot leave the hook set for later
    // tests.
    b2_massResetHook = nullptr;
    // Both bodies were reset while the hook was set, but the one without user data computed its
    // own mass.
    ASSERT_EQ(gHookedBodies.size(), 1u);
    EXPECT_EQ(gHookedBodies[0], owned);
    // The hook runs after the fixtures' mass data is stored; the body's mass is its to set.
    EXPECT_FLOAT_EQ(ownedFixture->GetStoredMassData().mass, b2_pi);
    EXPECT_FLOAT_EQ(plain->GetMass(), b2_pi);
}

TEST(ContactWake, NewContactsWakeBodiesUnlessMarkedToStartAsleep)
{
    struct Case
    {
        const char* name;
        b2BodyType otherType;
        bool otherIsSensor;
        bool startAsleep;
        bool wakes;
    };
    // A sensor fails to wake the sleeper when it sits on a dynamic body, yet wakes it when its
    // body is static.
    const Case cases[] = {
        {"solid pair", b2_staticBody, false, false, true},
        {"body created asleep", b2_staticBody, false, true, false},
        {"sensor on a dynamic body", b2_dynamicBody, true, false, false},
        {"sensor on a static body", b2_staticBody, true, false, true},
    };
    for (const Case& c : cases)
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.awake = !c.startAsleep;
        b2Body* sleeper = world.CreateBody(&def);
        AddCircle(sleeper, 1.0f, 1.0f, false);
        // Every case puts the body to sleep here, but the marker comes from the definition's awake
        // flag: a body created awake and put to sleep later is not marked.
        sleeper->SetAwake(false);
        EXPECT_EQ(sleeper->IsStartAsleep(), c.startAsleep) << c.name;
        b2BodyDef otherDef;
        otherDef.type = c.otherType;
        // Two circles of radius 1 at a distance of 1.5 overlap, so the first step finds a new
        // contact.
        otherDef.position.Set(1.5f, 0.0f);
        b2Body* other = world.CreateBody(&otherDef);
        AddCircle(other, 1.0f, 1.0f, c.otherIsSensor);
        other->SetAwake(false);
        world.Step(1.0f / 60.0f, 8, 3);
        // The contact is made in every case, so a difference in waking comes from the wake rule
        // and not from a missed pair.
        EXPECT_EQ(world.GetContactCount(), 1) << c.name;
        EXPECT_EQ(sleeper->IsAwake(), c.wakes) << c.name;
    }
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    body->SetStartAsleep(true);
    EXPECT_TRUE(body->IsStartAsleep());
    body->SetStartAsleep(false);
    EXPECT_FALSE(body->IsStartAsleep());
}

TEST(ContactFlags, AContactKeptDisabledStaysDisabledAcrossSteps)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2PolygonShape ground;
    ground.SetAsBox(5.0f, 0.5f);
    world.CreateBody(&groundDef)->CreateFixture(&ground, 0.0f);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // The ground's top is at y = 0.5, so a ball of radius 0.5 centred at y = 1 starts out touching
    // it.
    def.position.Set(0.0f, 1.0f);
    b2Body* ball = world.CreateBody(&def);
    AddCircle(ball, 0.5f, 1.0f, false);
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    b2Contact* contact = world.GetContactList();
    // Keeping a contact disabled also disables it at once. Box2D's plain SetEnabled lasts for one
    // step only, because each contact update enables the contact again.
    contact->SetKeepDisabled(true);
    EXPECT_FALSE(contact->IsEnabled());
    // A quarter of a second: the ball sinks into the ground, still overlapping it.
    for (int i = 0; i < 15; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    // The same pointer shows that the contact lived through all the steps and was not destroyed
    // and made anew, which would have lost the flag.
    ASSERT_EQ(world.GetContactList(), contact);
    EXPECT_FALSE(contact->IsEnabled());
    EXPECT_TRUE(contact->IsKeptDisabled());
    // Falling freely at 10 for 15 steps takes the ball down by about 0.33, to roughly 0.67. A
    // working contact would have held it near 1.
    EXPECT_LT(ball->GetPosition().y, 0.8f);
    contact->SetKeepDisabled(false);
    // Clearing the flag is followed by a step, whose contact update enables the contact again.
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(contact->IsEnabled());
}

TEST(ProxyQuery, ReportsEachOverlappingProxyWithItsChildIndex)
{
    class Collect : public b2QueryProxyCallback
    {
    public:
        bool ReportProxy(b2FixtureProxy* proxy) override
        {
            children.push_back(proxy->childIndex);
            // Returning false ends the query. The child is stored before the comparison, so a
            // limit of 1 still collects one proxy.
            return int(children.size()) < limit;
        }
        std::vector<int> children;
        int limit = 100;
    };
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    // Four points make three edges, each with its own proxy. The box spans x from 8 to 22 and so
    // touches edge 0 (0 to 10), edge 1 (10 to 20) and edge 2 (20 to 30).
    const b2Vec2 points[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    b2ChainShape chain;
    chain.CreateChain(points, 4);
    world.CreateBody(&def)->CreateFixture(&chain, 0.0f);
    b2AABB box;
    box.lowerBound.Set(8.0f, -1.0f);
    box.upperBound.Set(22.0f, 1.0f);
    Collect collect;
    world.QueryProxies(&collect, box);
    // The order of the reports depends on the broad-phase tree, so it is sorted away.
    std::sort(collect.children.begin(), collect.children.end());
    EXPECT_EQ(collect.children, (std::vector<int>{0, 1, 2}));
    Collect first;
    first.limit = 1;
    world.QueryProxies(&first, box);
    EXPECT_EQ(first.children.size(), 1u);
}
