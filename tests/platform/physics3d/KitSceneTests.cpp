// The physics kit over its simulation library: memory through the foundation's allocator,
// message filtering, resting contact, touch found / persists / lost for contact and trigger
// pairs, the pair filter, and steps run through a dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "physics3d/Physics.h"

using namespace physics3d;

namespace
{
// Counts blocks as well as handing them out: total only grows, while live falls with every block
// returned, so it is 0 exactly when as many came back as went out.
class CountingAllocator : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        ++total;
        // aligned_alloc wants a size that is a multiple of the alignment, so sizes are rounded up
        // to 16: 20 becomes 35 / 16 * 16 = 32, and 16 stays 16.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* pointer) override
    {
        // Freeing null is allowed but returns no block, so it must not lower the count.
        if (pointer != nullptr)
            --live;
        std::free(pointer);
    }
    int live = 0;
    int total = 0;
};

// Keeps codes and messages in the order they arrive. The text is copied into a string, so the
// caller's pointer need not stay valid.
class RecordingErrors : public ErrorCallback
{
public:
    void reportError(ErrorCode code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// One reported pair. For a contact, first and second are the pair's shapes 0 and 1; for a trigger,
// first is the trigger shape and second the one that met it.
struct Event
{
    std::string kind; // "contact" or "trigger"
    int event;
    const Shape* first;
    const Shape* second;
};

class RecordingEvents : public SimulationEventCallback
{
public:
    void onContact(const ContactPair* pairs, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
        {
            // The pair's event value is stored whole, and Count compares it for equality. A report
            // that combined several bits would therefore match none of the single events.
            events.push_back({"contact", pairs[i].events, pairs[i].shapes[0], pairs[i].shapes[1]});
            // A report without points leaves the earlier ones in place, so lastPoints holds the
            // last points seen, not those of the last event.
            if (!pairs[i].points.empty())
                lastPoints = pairs[i].points;
        }
    }
    void onTrigger(const TriggerPair* pairs, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
            events.push_back({"trigger", pairs[i].status, pairs[i].triggerShape, pairs[i].otherShape});
    }
    std::vector<Event> events;
    std::vector<ContactPoint> lastPoints;
};

Pose At(float x, float y, float z)
{
    Pose pose;
    pose.p = Vec3{x, y, z};
    return pose;
}

// Filter data word 0 is a layer bit mask; a pair whose words 0 share no bit is dropped.
bool LayerShader(bool, const FilterData& data0, bool, const FilterData& data1, int& pairFlags)
{
    // Set before the verdict, whichever way it goes. RecordingEvents gets its contact points
    // because of this flag.
    pairFlags |= kPairNotifyContactPoints;
    // A word of 0 means no layer and meets everything, which is what Add gives by default. Layers
    // 0x1 and 0x2 share no bit and are dropped; 0x0 and 0x2 share none either but are kept.
    return (data0.word0 & data1.word0) != 0 || data0.word0 == 0 || data1.word0 == 0;
}

// Builds the kit but leaves the scene to the test: a test may first change desc and then calls
// MakeScene. Actors that go through Add belong to the fixture, and tests must not release them.
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = Foundation::create(kKitVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(kKitVersion, foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        desc.eventCallback = &events;
        desc.filterShader = &LayerShader;
    }
    // The scene goes first and the actors after it. The allocator is checked last, when the
    // foundation too is released, because any block still out at that point has nobody left to
    // return it.
    void TearDown() override
    {
        // Tests that only try to create shapes never make a scene.
        if (scene != nullptr)
            scene->release();
        for (RigidActor* actor : actors)
            actor->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(allocator.live, 0);
    }
    // Call it after the last change to desc and before Add or Step, which use the scene.
    void MakeScene() { scene = physics->createScene(desc); }
    // Makes the shape, sets its filter data and attaches it before the actor enters the scene, so
    // the filter sees the layer from the first step on. The actor is also recorded for TearDown.
    RigidActor* Add(RigidActor* actor, const Geometry& geometry, int flags = kShapeSimulation | kShapeSceneQuery,
                    uint32_t layerBits = 0)
    {
        Shape* shape = physics->createShape(geometry, *material, flags);
        FilterData data;
        data.word0 = layerBits;
        shape->setSimulationFilterData(data);
        actor->attachShape(*shape);
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    // Runs steps of 1/60 second, 60 to a simulated second. fetchResults(true) waits for the step
    // to end before the next one starts, since a scene refuses to simulate while a step is
    // running.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->simulate(1.0f / 60.0f));
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }
    int Count(const std::string& kind, int event) const
    {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the sum.
        for (const Event& e : events.events)
            n += e.kind == kind && e.event == event;
        return n;
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    RecordingEvents events;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    SceneDesc desc;
    Scene* scene = nullptr;
    std::vector<RigidActor*> actors;
};
} // namespace

TEST(KitFoundationTest, RefusesOtherVersionsAndASecondFoundationAndFiltersMessagesByLevel)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(Foundation::create(0x03040000u, allocator, errors), nullptr);
    Foundation* foundation = Foundation::create(kKitVersion, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // The version is right this time, so the refusal comes from the first foundation still being
    // alive.
    EXPECT_EQ(Foundation::create(kKitVersion, allocator, errors), nullptr);
    EXPECT_EQ(Physics::create(kKitVersion + 1, foundation, TolerancesScale()), nullptr);
    // Keeps every level except the two warnings, so of the four reports below the first two are
    // held back.
    foundation->setErrorLevel(kErrorMaskAll & ~(kErrorDebugWarning | kErrorPerfWarning));
    // The refused creations above may have been reported as well; only what follows counts.
    errors.codes.clear();
    foundation->report(kErrorDebugWarning, "debug", "", 0);
    foundation->report(kErrorPerfWarning, "slow", "", 0);
    foundation->report(kErrorDebugInfo, "info", "", 0);
    foundation->report(kErrorInvalidOperation, "bad", "", 0);
    EXPECT_EQ(errors.codes, (std::vector<int>{kErrorDebugInfo, kErrorInvalidOperation}));
    foundation->release();
}

TEST_F(KitFixture, SimulationMemoryGoesThroughTheAllocatorAndIsAllReturned)
{
    MakeScene();
    Add(physics->createRigidStatic(At(0, -0.5f, 0)), Geometry::Box(Vec3{5, 0.5f, 5}));
    Add(physics->createRigidDynamic(At(0, 2, 0)), Geometry::Sphere(0.5f));
    Step(10);
    EXPECT_GT(allocator.total, 0);
    // Blocks must be out while the scene lives. Otherwise TearDown's check for 0 would also pass
    // if the simulation never used this allocator.
    EXPECT_GT(allocator.live, 0);
    // TearDown checks every block came back.
}

TEST_F(KitFixture, ADroppedSphereComesToRestOnABoxAndTouchIsFoundOnceThenPersists)
{
    MakeScene();
    RigidActor* ground = Add(physics->createRigidStatic(At(0, -0.5f, 0)), Geometry::Box(Vec3{5, 0.5f, 5}));
    auto* ball = static_cast<RigidDynamic*>(Add(physics->createRigidDynamic(At(0, 5, 0)), Geometry::Sphere(0.5f)));
    // 300 steps are 5 seconds, enough to fall and settle with many resting steps left over for the
    // persists count.
    Step(300);
    // The box is centred at y -0.5 with half-height 0.5, so its top is at 0 and a ball of radius
    // 0.5 rests with its centre at 0.5.
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 0.05f);
    // Exactly one found and no lost: with a restitution of 0 the ball must not bounce off and
    // touch again.
    EXPECT_EQ(Count("contact", kPairNotifyTouchFound), 1);
    EXPECT_GT(Count("contact", kPairNotifyTouchPersists), 100);
    EXPECT_EQ(Count("contact", kPairNotifyTouchLost), 0);
    // Points: normal from shape 1 towards shape 0.
    ASSERT_FALSE(events.lastPoints.empty());
    const Event& found = events.events.front();
    // The order of the two shapes in a pair is not taken for granted. If the ground is shape 0,
    // the normal points down to it and y is -1; if the ball is, y is 1.
    const float towardsFirst = found.first == ground->getShapes()[0] ? -1.0f : 1.0f;
    EXPECT_NEAR(events.lastPoints[0].normal.y, towardsFirst, 1e-3f);

    // Lifting the ball away ends the touch.
    events.events.clear();
    ball->setGlobalPose(At(0, 3, 0));
    // Moving the ball leaves its velocity to be set separately; zero keeps the single step that
    // follows from carrying it anywhere far.
    ball->setLinearVelocity(Vec3{0, 0, 0});
    Step(1);
    EXPECT_EQ(Count("contact", kPairNotifyTouchLost), 1);
}

TEST_F(KitFixture, TriggersReportFoundAndLostButNoPersistsAndStopNothing)
{
    MakeScene();
    RigidActor* zone = Add(physics->createRigidStatic(At(0, 0, 0)), Geometry::Box(Vec3{1, 1, 1}),
                           kShapeTrigger | kShapeSceneQuery);
    auto* ball = static_cast<RigidDynamic*>(Add(physics->createRigidDynamic(At(0, 3, 0)), Geometry::Sphere(0.25f)));
    desc.gravity = Vec3{0, 0, 0};
    // Without gravity the ball keeps its speed of 6 down, which is 0.1 a step.
    scene->setGravity(Vec3{0, 0, 0});
    ball->setLinearVelocity(Vec3{0, -6, 0});
    // In 120 steps it travels about 12, from y 3 to about -9. It overlaps the zone between 1.25
    // and -1.25, the half-height plus the radius, for some 25 steps, so there is ample time for a
    // persists event to show up if triggers sent any.
    Step(120);
    EXPECT_EQ(Count("trigger", kPairNotifyTouchFound), 1);
    EXPECT_EQ(Count("trigger", kPairNotifyTouchLost), 1);
    EXPECT_EQ(Count("trigger", kPairNotifyTouchPersists), 0);
    EXPECT_EQ(Count("contact", kPairNotifyTouchFound), 0);
    // The trigger did not stop the ball.
    EXPECT_LT(ball->getGlobalPose().p.y, -5.0f);
    ASSERT_FALSE(events.events.empty());
    // The trigger shape is named first, although it belongs to the static actor.
    EXPECT_EQ(events.events.front().first, zone->getShapes()[0]);
    EXPECT_EQ(events.events.front().second, ball->getShapes()[0]);
}

TEST_F(KitFixture, TheFilterShaderDropsPairsOfLayersThatDoNotMeet)
{
    MakeScene();
    Add(physics->createRigidStatic(At(0, -0.5f, 0)), Geometry::Box(Vec3{5, 0.5f, 5}), kShapeSimulation, 0x1u);
    auto* ball = static_cast<RigidDynamic*>(
        Add(physics->createRigidDynamic(At(0, 1, 0)), Geometry::Sphere(0.5f), kShapeSimulation, 0x2u));
    Step(60);
    // Resting on the box would leave the ball at 0.5. Below -1 its centre has passed the underside
    // of the box as well.
    EXPECT_LT(ball->getGlobalPose().p.y, -1.0f);
    // A dropped pair must not only let the bodies through but also stay silent.
    EXPECT_TRUE(events.events.empty());
}

// Drives a step by hand, to look at the scene while the step is submitted but has not yet run.
TEST_F(KitFixture, AStepRunsAsOneTaskOfTheDispatcherAndFetchWaitsForIt)
{
    struct QueueDispatcher : CpuDispatcher
    {
        // Only queues the task, so nothing is simulated until the test runs it.
        void submitTask(Task& task) override { queued.push_back(&task); }
        int getWorkerCount() const override { return 1; }
        std::vector<Task*> queued;
    } dispatcher;
    desc.cpuDispatcher = &dispatcher;
    MakeScene();
    auto* ball = static_cast<RigidDynamic*>(Add(physics->createRigidDynamic(At(0, 5, 0)), Geometry::Sphere(0.5f)));
    ASSERT_TRUE(scene->simulate(0.1f));
    // The first step is still open, so a second one is refused and must not submit another task.
    EXPECT_FALSE(scene->simulate(0.1f));
    ASSERT_EQ(dispatcher.queued.size(), 1u);
    EXPECT_FALSE(scene->checkResults());
    // Passing false asks without waiting. Waiting here would never end, because the task runs on
    // this same thread further down.
    EXPECT_FALSE(scene->fetchResults(false));
    EXPECT_FLOAT_EQ(ball->getGlobalPose().p.y, 5.0f);
    // run does the work and release ends the task. Both are the dispatcher's duty, and here the
    // test stands in for it.
    dispatcher.queued[0]->run();
    dispatcher.queued[0]->release();
    EXPECT_TRUE(scene->checkResults());
    EXPECT_TRUE(scene->fetchResults(false));
    EXPECT_LT(ball->getGlobalPose().p.y, 5.0f);
    // Even when asked to wait, the fetch returns false at once if no step was started.
    EXPECT_FALSE(scene->fetchResults(true)); // no step running
}

TEST_F(KitFixture, ShapesWithBadSizesOrTriggerAndSimulationTogetherAreRefused)
{
    EXPECT_EQ(physics->createShape(Geometry::Sphere(-1.0f), *material), nullptr);
    // NaN compares false with everything, so a check that only looked for sizes of 0 or less would
    // let it pass.
    EXPECT_EQ(physics->createShape(Geometry::Box(Vec3{1, std::nanf(""), 1}), *material), nullptr);
    EXPECT_EQ(physics->createShape(Geometry::Sphere(1.0f), *material, kShapeSimulation | kShapeTrigger), nullptr);
    // One message for each of the three refusals, no more and no fewer.
    EXPECT_EQ(errors.codes.size(), 3u);
}
