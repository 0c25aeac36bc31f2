// Kit meshes through the physics module: cooked streams become meshes of the right kind, the
// rest is refused with one logged error, and the core's mesh holder releases what it made.
#include <gtest/gtest.h>

#include <vector>

#include "core/meshcollision/CollisionMeshData.h"
#include "objects/modules/ModuleInterfaces.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/setup/PhysicsModule.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

namespace
{
// Builds small cooked mesh streams in memory and hands them to the physics interface and to the
// mesh holder. `Cooked` fills a mesh description, lets the kit write it into a `Bytes` stream, and
// returns the collected bytes. Both tests read the kit's live mesh count first and compare with it
// at the end, so meshes made elsewhere in the process do not matter but one left behind here does.
struct Bytes : physics3d::OutputStream
{
    uint32_t write(const void* source, uint32_t count) override
    {
        data.insert(data.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    std::vector<uint8_t> data;
};

// Both kinds share the same four corners. Only the triangle kind gets indices, two triples for two
// triangles, and a remap with two entries.
std::vector<uint8_t> Cooked(bool convex)
{
    physics3d::CookedMeshData mesh;
    mesh.kind = convex ? physics3d::kCookedConvexKind : physics3d::kCookedTriangleKind;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!convex)
    {
        mesh.indices = {0, 1, 2, 0, 2, 3};
        mesh.remap = {0, 1};
    }
    Bytes out;
    physics3d::WriteCookedMesh(mesh, out);
    return out.data;
}
} // namespace

TEST(CookedMeshModule, StreamsBecomeKitMeshesOrAreRefused)
{
    IPhysics* module = GetIPhysics();
    ASSERT_NE(module, nullptr);
    const size_t before = physics3d::Physics::getNbMeshes();
    const std::vector<uint8_t> convex = Cooked(true), triangles = Cooked(false);
    void* hull = module->CreateMeshFromCookedData(true, convex.data(), convex.size());
    void* mesh = module->CreateMeshFromCookedData(false, triangles.data(), triangles.size());
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<physics3d::TriangleMesh*>(mesh)->getNbTriangles(), 2u);
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), before + 2);
    // Each mesh goes back through the release call of its own kind; the count falls at once, so no
    // other reference may be left.
    module->ReleaseConvexMesh(hull);
    module->ReleaseTriangleMesh(mesh);
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), before);

    const uint8_t foreign[] = {'N', 'X', 'S', 0x01, 'C', 'V', 'X', 'M', 13, 0, 0, 0};
    struct Case
    {
        bool convex;
        const void* bytes;
        size_t size;
        bool logged;
    };
    // Empty input is refused silently. The other four each log once: a stream of the wrong kind in
    // both directions, foreign bytes, and a triangle stream cut three bytes short.
    const Case cases[] = {
        {true, nullptr, 0, false},
        {true, triangles.data(), triangles.size(), true},
        {false, convex.data(), convex.size(), true},
        {true, foreign, sizeof(foreign), true},
        {false, triangles.data(), triangles.size() - 3, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(module->CreateMeshFromCookedData(c.convex, c.bytes, c.size), nullptr);
        EXPECT_EQ(log.Count("Cooked collision mesh data could not be read: "), c.logged ? 1u : 0u) << log.Text();
    }
    // A refused stream must not leave a partly built mesh alive.
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), before);
}

TEST(CookedMeshModule, BakedBytesOfAMeshHolderBecomeItsSharedMeshes)
{
    const size_t before = physics3d::Physics::getNbMeshes();
    const std::vector<uint8_t> convex = Cooked(true), triangles = Cooked(false);
    {
        // The inner block ends the holder's life before the last count, so its destructor has to
        // release both meshes.
        CollisionMeshData holder;
        holder.CreateFromBakedData(convex.data(), convex.size(), triangles.data(), triangles.size());
        EXPECT_NE(holder.GetConvexMesh(), nullptr);
        EXPECT_NE(holder.GetTriangleMesh(), nullptr);
        EXPECT_EQ(physics3d::Physics::getNbMeshes(), before + 2);
    }
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), before);
}
