/*
 * Checks when CollisionMeshData cooks, keeps, shares and releases its convex and triangle meshes.
 * A fake physics module is installed through a scope object, the holder's requests reach it, and
 * the tests read back its records. Meshes are recognised by names such as cooked-convex#1, whose
 * number is the creation order across both kinds. The declaration order of fake, scope and holder
 * matters: destruction runs backwards, so the holder can still release its meshes into an
 * installed, living module.
 */
#include <gtest/gtest.h>

#include "core/meshcollision/FakePhysicsMeshServices.h"

namespace
{
// The fake just records this pointer, so an address without an object behind it is enough to
// identify the mesh.
Mesh* const kMesh = reinterpret_cast<Mesh*>(uintptr_t(0x1000));
}

TEST(CollisionMeshData, UsageFlagsDecideWhatIsCookedAfterReading)
{
    const struct
    {
        // Bit 2 asks for the convex mesh and bit 4 for the triangle mesh; 1 and 8 cook nothing,
        // alone or together.
        int32_t flags;
        std::vector<std::string> cooked;
    } cases[] = {
        {0, {}},
        {2, {"cooked-convex#0"}},
        {4, {"cooked-triangle#0"}},
        {6, {"cooked-triangle#0", "cooked-convex#1"}}, // triangle first, then convex
        {1 | 8, {}},
    };
    for (const auto& c : cases)
    {
        // A new fake for each case restarts the name numbers at #0.
        FakePhysicsMeshServices physics;
        ScopedPhysicsMeshServices scope(&physics);
        CollisionMeshData data;
        data.PrepareForUsage(kMesh, c.flags);
        std::vector<std::string> cooked;
        for (const std::string& n : physics.names)
            cooked.push_back(n);
        EXPECT_EQ(cooked, c.cooked) << c.flags;
        // Cooking ahead of use must pass the same settings for both kinds: options 14, an identity
        // transform and no skin width. Cases that cook nothing skip this loop.
        for (const auto& cook : physics.cooks)
        {
            EXPECT_EQ(cook.mesh, kMesh);
            EXPECT_EQ(cook.options, 14);
            EXPECT_TRUE(cook.identity);
            EXPECT_FALSE(cook.flag);
            EXPECT_EQ(cook.skinWidth, 0.0f);
        }
    }
}

TEST(CollisionMeshData, WithoutFlagsACollidersRequestCooksOnceAndKeepsIt)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    CollisionMeshData data;
    data.PrepareForUsage(kMesh, 0);
    EXPECT_TRUE(physics.cooks.empty());
    PhysicsTriangleMesh* t = data.GetSharedTriangleMesh(kMesh);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(data.GetSharedTriangleMesh(kMesh), t);
    // Still one cook after two requests: the second was answered with the kept mesh.
    EXPECT_EQ(physics.cooks.size(), 1u);
    EXPECT_FALSE(physics.cooks[0].convex);
    PhysicsConvexMesh* c = data.GetSharedConvexMesh(kMesh);
    ASSERT_NE(c, nullptr);
    // Index 1 holds because the triangle mesh was cooked first; swapping the requests would swap
    // the indices.
    EXPECT_TRUE(physics.cooks[1].convex);
    EXPECT_EQ(physics.cooks.size(), 2u);
}

TEST(CollisionMeshData, FailedCookingStaysNullAndIsTriedAgain)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    physics.failCooking = true;
    CollisionMeshData data;
    EXPECT_EQ(data.GetSharedConvexMesh(kMesh), nullptr);
    EXPECT_EQ(data.GetConvexMesh(), nullptr);
    physics.failCooking = false;
    EXPECT_NE(data.GetSharedConvexMesh(kMesh), nullptr);
    // The fake records an attempt before failing it, so the two entries are the failed and the
    // successful request. GetConvexMesh in between added none, which shows that it merely looks
    // and never cooks.
    EXPECT_EQ(physics.cooks.size(), 2u);
}

TEST(CollisionMeshData, ChangedIsSetOnlyWhileASharedMeshExistsAndStays)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    CollisionMeshData data;
    data.VertexDataHasChanged();
    // With no shared mesh made yet, nobody can hold outdated data, so the change goes unrecorded
    // and sharing stays possible.
    EXPECT_FALSE(data.HasChanged());
    EXPECT_TRUE(data.CanShare(14, false));
    data.GetSharedTriangleMesh(kMesh);
    data.VertexDataHasChanged();
    EXPECT_TRUE(data.HasChanged());
    EXPECT_FALSE(data.CanShare(14, false)); // later colliders cook private meshes
    data.Cleanup();
    data.VertexDataHasChanged();
    // Cleanup drops the mesh but not the mark, so the holder still counts as changed although it
    // has no shared mesh left.
    EXPECT_TRUE(data.HasChanged());

    CollisionMeshData fresh;
    // An unchanged holder also refuses to share when the options differ from 14 or the second
    // argument is true.
    EXPECT_FALSE(fresh.CanShare(15, false));
    EXPECT_FALSE(fresh.CanShare(14, true));
}

TEST(CollisionMeshData, BakedConvexBytesAreUsedAndNotCookedAgain)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    CollisionMeshData data;
    const uint8_t convex[] = {'a', 'b', 'c'};
    // Only convex bytes are given; the null triangle data must not create a mesh.
    data.CreateFromBakedData(convex, 3, nullptr, 0);
    data.PrepareForUsage(kMesh, 2);
    EXPECT_TRUE(physics.cooks.empty());
    EXPECT_EQ(physics.baked, (std::vector<std::string>{"convex:abc"}));
    EXPECT_EQ(physics.Name(data.GetConvexMesh()), "baked-convex#0");
    EXPECT_EQ(data.GetTriangleMesh(), nullptr);
}

TEST(CollisionMeshData, CleanupTwiceReleasesEachMeshOnce)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    {
        // The inner scope ends the holder's life before the final count, so releases from its
        // destructor would be included.
        CollisionMeshData data;
        data.PrepareForUsage(kMesh, 6);
        data.Cleanup();
        data.Cleanup();
        EXPECT_EQ(physics.released, (std::vector<std::string>{"cooked-triangle#0", "cooked-convex#1"}));
        EXPECT_EQ(data.GetConvexMesh(), nullptr);
    }
    // The destructor found nothing more.
    EXPECT_EQ(physics.released.size(), 2u);
}

TEST(CollisionMeshData, ReadingAgainReleasesTheEarlierMeshes)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    CollisionMeshData data;
    const uint8_t first[] = {'1'}, second[] = {'2'};
    data.CreateFromBakedData(first, 1, first, 1);
    data.CreateFromBakedData(second, 1, second, 1);
    // Each replaced mesh is released once, here convex before triangle, while Cleanup releases the
    // triangle mesh first.
    EXPECT_EQ(physics.released, (std::vector<std::string>{"baked-convex#0", "baked-triangle#1"}));
    EXPECT_EQ(physics.Name(data.GetConvexMesh()), "baked-convex#2");
    EXPECT_EQ(physics.Name(data.GetTriangleMesh()), "baked-triangle#3");
    // A read without baked bytes keeps what the holder has.
    data.CreateFromBakedData(nullptr, 0, nullptr, 0);
    EXPECT_EQ(physics.Name(data.GetConvexMesh()), "baked-convex#2");
    data.Cleanup();
    // Two replaced meshes plus the two that Cleanup released.
    EXPECT_EQ(physics.released.size(), 4u);
}

TEST(CollisionMeshData, WithoutAPhysicsModuleNothingIsMade)
{
    // No scope object is created here. The test relies on earlier ones having set the services
    // back to null.
    CollisionMeshData data;
    data.PrepareForUsage(kMesh, 6);
    const uint8_t b[] = {1};
    data.CreateFromBakedData(b, 1, b, 1);
    EXPECT_EQ(data.GetSharedConvexMesh(kMesh), nullptr);
    EXPECT_EQ(data.GetSharedTriangleMesh(kMesh), nullptr);
}
