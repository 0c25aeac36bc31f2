// The kit's set-up: its messages in the engine log, the scene reset after a scene unload
// (kept while an actor is left, made again with the manager's settings when empty), and the
// adapters' memory and job hand-offs.
#include <gtest/gtest.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/setup/KitAdapters.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
int g_LastLine = -1;
void RecordLine(const core::string&, int, const char*, int line, int, int, int, const void*)
{
    g_LastLine = line;
}
} // namespace

TEST(PhysicsSetup, KitMessagesByCode)
{
    physics3d::Foundation* foundation = physics3d::Foundation::get();
    ASSERT_NE(foundation, nullptr);
    struct Case
    {
        physics3d::ErrorCode code;
        size_t entries;
        int level; // console level of the entry (0 error, 3 log)
        const char* text;
    };
    const Case cases[] = {
        {physics3d::kErrorDebugWarning, 0, -1, "quiet"},
        {physics3d::kErrorPerfWarning, 0, -1, "slow path"},
        {physics3d::kErrorDebugInfo, 1, 3, "[Physics.PhysX] plain"},
        {physics3d::kErrorInvalidParameter, 1, 0, "[Physics.PhysX] bad parameter"},
        {physics3d::kErrorInternal, 1, 0, "[Physics.PhysX] internal"},
    };
    SetLogObserver(&RecordLine);
    for (const Case& c : cases)
    {
        LogCapture log;
        g_LastLine = -1;
        // The kit says the text without the prefix the entry gains.
        const std::string prefix = "[Physics.PhysX] ";
        const std::string text = c.text;
        const std::string message = text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
        foundation->report(c.code, message.c_str(), "kit.cpp", 12);
        ASSERT_EQ(log.Lines().size(), c.entries) << c.text;
        if (c.entries == 0)
            continue;
        EXPECT_TRUE(log.Contains(c.text)) << c.text;
        EXPECT_EQ(log.Levels()[0], c.level) << c.text;
        // Errors carry the kit's source line; the plain entry carries none.
        EXPECT_EQ(g_LastLine, c.code == physics3d::kErrorDebugInfo ? 0 : 12) << c.text;
    }
    SetLogObserver(nullptr);
    // Even without the foundation's level the stream drops the two warning kinds.
    LogCapture log;
    ErrorStream stream;
    stream.reportError(physics3d::kErrorPerfWarning, "x", "", 0);
    stream.reportError(physics3d::kErrorDebugWarning, "y", "", 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PhysicsSetup, SceneResetKeepsASceneWithAnActorAndRemakesAnEmptyOneWithTheManagersSettings)
{
    ManagerObject m;
    physics3d::Physics* physics = GetKitPhysics();
    ASSERT_NE(physics, nullptr);
    SetGameManagerByIndex(kPhysicsManagerIndex, m.manager);

    m->SetBroadphaseType(1);
    PhysicsWorldBounds bounds;
    bounds.m_Center = Vector3f(0, 0, 0);
    bounds.m_Extent = Vector3f(100, 50, 100);
    m->SetWorldBounds(bounds);
    m->SetGravity(Vector3f(0, -3, 0));
    // Any generation other than 1 leaves the persistent contact manifold off.
    m->SetContactsGeneration(0);

    // One static actor left: the scene and its arguments stay.
    physics3d::Scene* before = GetPhysicsScene();
    const int broadPhaseBefore = GetPhysicsSceneArguments().broadPhaseType;
    physics3d::RigidStatic* wall = physics->createRigidStatic(physics3d::Pose());
    wall->attachShape(*physics->createShape(physics3d::Geometry::Box(physics3d::Vec3{1, 1, 1}),
                                            *GetDefaultPhysicsMaterial()));
    before->addActor(*wall);
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Invoke();
    EXPECT_EQ(GetPhysicsScene(), before);
    EXPECT_EQ(GetPhysicsSceneArguments().broadPhaseType, broadPhaseBefore);
    wall->release();

    // None left: made again with the manager's broad phase and bounds, and its gravity.
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Invoke();
    physics3d::Scene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GetPhysicsSceneArguments().broadPhaseType, 1);
    EXPECT_EQ(GetPhysicsSceneArguments().boundsExtent, Vector3f(100, 50, 100));
    EXPECT_EQ(GetPhysicsSceneArguments().subdivisions, 8);
    EXPECT_EQ(after->getBroadPhaseRegionCount(), 64u);
    EXPECT_FLOAT_EQ(after->getGravity().y, -3.0f);
    EXPECT_EQ(after->getSimulationEventCallback(), m->GetSimulationEventCallback());
    EXPECT_FALSE(GetPhysicsSceneArguments().persistentContactManifold);
    EXPECT_EQ(after->getFlags() & physics3d::kScenePersistentContactManifold, 0);

    // Generation 1 turns it on again at the next re-creation.
    m->SetContactsGeneration(1);
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Invoke();
    EXPECT_TRUE(GetPhysicsSceneArguments().persistentContactManifold);
    EXPECT_NE(GetPhysicsScene()->getFlags() & physics3d::kScenePersistentContactManifold, 0);
    SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
}

TEST(PhysicsSetup, TheAllocatorHandsOutAlignedBlocks)
{
    NovodexAllocator allocator;
    for (size_t size : {1u, 24u, 4096u})
    {
        void* block = allocator.allocate(size, "test", __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        allocator.deallocate(block);
    }
    allocator.deallocate(nullptr);
}
