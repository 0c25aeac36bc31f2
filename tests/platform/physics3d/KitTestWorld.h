/*
 * Builds a complete simulation before each test and checks afterwards that no mesh is left. Tests
 * derive from the fixture, put actors into the scene through Add and move time on through Step,
 * which waits for one step before starting the next. Actors given to Add are recorded and released
 * after the scene, so tests may use them to the end but must not release them. Tests that create
 * meshes give up their own references before they finish, as the mesh count is the last thing
 * checked.
 */
#pragma once
// A foundation, physics object, material and scene for kit tests, with a helper that adds an
// actor of one shape; everything is released (and every kit mesh gone) at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "physics3d/Physics.h"

namespace physics3d
{
class KitTestAllocator : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* pointer) override { std::free(pointer); }
};

class KitTestErrors : public ErrorCallback
{
public:
    void reportError(ErrorCode, const char*, const char*, int) override { ++count; }
    int count = 0;
};

inline Pose KitPoseAt(float x, float y, float z)
{
    Pose pose;
    pose.p = Vec3{x, y, z};
    return pose;
}

class KitTestWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = Foundation::create(kKitVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(kKitVersion, foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        // desc is read here, so a derived fixture has to change it before this SetUp runs.
        scene = physics->createScene(desc);
    }
    void TearDown() override
    {
        scene->release();
        for (RigidActor* actor : actors)
            actor->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(Physics::getNbMeshes(), 0u);
    }
    template<class Actor>
    Actor* Add(Actor* actor, const Geometry& geometry, const Pose& localPose = Pose())
    {
        Shape* shape = physics->createShape(geometry, *material, kShapeSimulation | kShapeSceneQuery, localPose);
        EXPECT_NE(shape, nullptr);
        // A refused shape fails the test, yet the actor is still added and recorded, so TearDown
        // releases it.
        if (shape != nullptr)
            actor->attachShape(*shape);
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    void Step(int count, float length = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->simulate(length));
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }

    KitTestAllocator allocator;
    KitTestErrors errors;
    SceneDesc desc;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Scene* scene = nullptr;
    std::vector<RigidActor*> actors;
};
} // namespace physics3d
