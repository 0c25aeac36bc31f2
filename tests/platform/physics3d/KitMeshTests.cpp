// Kit meshes and cooked streams: a convex hull cooked and read back, a triangle mesh whose
// query hits name the source triangle, flipped windings, the reader's refusals and the
// references shapes hold on meshes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "physics3d/Cooking.h"
#include "physics3d/Physics.h"
#include "platform/physics3d/KitTestWorld.h"

using namespace physics3d;

namespace
{
// Gathers in memory whatever cooking writes. Calls append, so cooking twice into one object leaves
// both results end to end.
struct MeshBytes : OutputStream
{
    // Returning the full count tells the writer that nothing was cut short.
    uint32_t write(const void* source, uint32_t count) override
    {
        data.insert(data.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    std::vector<uint8_t> data;
};

// A unit cube's corners plus its centre (not on the hull).
const Vec3 kCubePoints[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1},
                            {1, -1, 1},   {-1, 1, 1},  {1, 1, 1},   {0, 0, 0}};

// A 2 x 2 floor at y 0 of two triangles, after a degenerate triangle that cleaning drops.
const Vec3 kFloorPoints[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
// Triangle 0 repeats index 0, so it has no area. The other two are wound so that (second - first)
// x (third - first) points up: for 0, 2, 1 that is (2, 0, 2) x (2, 0, 0) = (0, 4, 0). The rays in
// the tests come from above and meet their front sides.
const uint32_t kFloorTriangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};

// Gives each test its own kit with a cooker and an empty scene. Tests release the meshes and
// actors they make; the fixture keeps no list of them.
class MeshFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = Foundation::create(kKitVersion, allocator, errors);
        physics = Physics::create(kKitVersion, foundation, TolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        cooking = Cooking::create(kKitVersion, *foundation, CookingParams());
        scene = physics->createScene(SceneDesc());
    }
    // Releases in the reverse of SetUp's order, since the later objects were made from the earlier
    // ones. The mesh count is static and can still be asked once the foundation is gone; a mesh
    // that a test or a shape still holds makes it nonzero.
    void TearDown() override
    {
        scene->release();
        cooking->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(Physics::getNbMeshes(), 0u);
    }
    // Cooks the three source triangles with the given flags under the cooker's current parameters,
    // so a test that changes those must do it before calling. triangleCount counts triangles, not
    // the nine indices.
    std::vector<uint8_t> CookFloor(int flags = 0)
    {
        TriangleMeshDesc desc;
        desc.points = kFloorPoints;
        desc.pointCount = 4;
        desc.triangles = kFloorTriangles;
        desc.triangleCount = 3;
        desc.flags = flags;
        MeshBytes out;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, out));
        return out.data;
    }
    std::vector<uint8_t> CookCube()
    {
        ConvexMeshDesc desc;
        desc.points = kCubePoints;
        desc.pointCount = 9;
        MeshBytes out;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, out));
        return out.data;
    }
    // Puts one shape at the origin, attached before the actor joins the scene. The shape is not
    // handed out: releasing the returned actor is how a test lets go of the shape and of the mesh
    // it refers to.
    RigidStatic* AddStatic(const Geometry& geometry)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose());
        Shape* shape = physics->createShape(geometry, *material);
        EXPECT_NE(shape, nullptr);
        actor->attachShape(*shape);
        scene->addActor(*actor);
        return actor;
    }

    // The foundation is created with these two objects, so they are members and outlive it:
    // TearDown releases the foundation before the fixture is destroyed.
    KitTestAllocator allocator;
    KitTestErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Cooking* cooking = nullptr;
    Scene* scene = nullptr;
};
} // namespace

TEST_F(MeshFixture, ConvexHullCooksReadsBackAndAnswersQueries)
{
    const std::vector<uint8_t> stream = CookCube();
    MemoryInputData input(stream.data(), stream.size());
    ConvexMesh* mesh = physics->createConvexMesh(input);
    ASSERT_NE(mesh, nullptr);
    // Nine points went in; the centre lies inside the hull and is no vertex of it.
    EXPECT_EQ(mesh->getNbVertices(), 8u);
    MeshScale scale;
    // The scale stretches the half-width along x from 1 to 2, so a ray from x = 5 meets the face
    // at x = 2 after 3 units. Ignoring the scale would give 4.
    scale.scale = Vec3{2, 1, 1};
    RigidStatic* actor = AddStatic(Geometry::Convex(mesh, scale));
    // One reference belongs to the test that created the mesh, the other to the shape.
    EXPECT_EQ(mesh->getReferenceCount(), 2u);
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosest(Vec3{5, 0, 0}, Vec3{-1, 0, 0}, 10, nullptr, nullptr, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    // A convex mesh has no source triangles to name, so the hit carries -1.
    EXPECT_EQ(hit.faceIndex, -1);
    // Gives up the creator's reference while the shape still uses the mesh. The mesh goes when the
    // actor is released, which TearDown's count confirms.
    mesh->release();
    EXPECT_EQ(Physics::getNbMeshes(), 1u); // the shape still holds it
    actor->release();
}

TEST_F(MeshFixture, FlatPointsMakeNoHullAndLargeOnesAreReduced)
{
    // The four points share the plane y = 0, so they enclose no volume.
    const Vec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    ConvexMeshDesc desc;
    desc.points = flat;
    desc.pointCount = 4;
    MeshBytes out;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, out));

    // 40 steps around by 19 from pole to pole give 760 points on a unit sphere. The step 0.157 is
    // about pi / 20, and j runs from 1 to 19 so that the poles, where the points of a ring would
    // coincide, are left out.
    std::vector<Vec3> sphere;
    for (int i = 0; i < 40; ++i)
        for (int j = 1; j < 20; ++j)
        {
            const float a = float(i) * 0.157f, b = float(j) * 0.157f;
            sphere.push_back(Vec3{std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a)});
        }
    desc.points = sphere.data();
    desc.pointCount = uint32_t(sphere.size());
    // The same output takes this second cook. The refused one must have written nothing, or the
    // stream read below would begin with its bytes.
    ASSERT_TRUE(cooking->cookConvexMesh(desc, out));
    CookedMeshData read;
    std::string error;
    MemoryInputData input(out.data.data(), out.data.size());
    ASSERT_TRUE(ReadCookedMesh(input, read, error)) << error;
    // The upper bound is the kit's limit; the lower one catches a reduction that throws away far
    // too much of the sphere.
    EXPECT_LE(read.vertices.size(), size_t(kConvexVertexLimit));
    EXPECT_GE(read.vertices.size(), 100u);
}

TEST_F(MeshFixture, TriangleHitsNameTheSourceTriangle)
{
    const std::vector<uint8_t> stream = CookFloor();
    MemoryInputData input(stream.data(), stream.size());
    TriangleMesh* mesh = physics->createTriangleMesh(input);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbTriangles(), 2u); // the degenerate one was dropped
    // The table leads from a kept triangle to its place in the source: 0 to 1 and 1 to 2, because
    // source triangle 0 is gone.
    EXPECT_EQ(mesh->getTrianglesRemap()[0], 1u);
    EXPECT_EQ(mesh->getTrianglesRemap()[1], 2u);
    RigidStatic* actor = AddStatic(Geometry::Triangles(mesh, MeshScale()));
    RaycastHit hit;
    // The floor is split along the diagonal x = z. The point (0.5, -0.5) lies on the side of
    // corner 1, which is source triangle 1; (-0.5, 0.5) lies on the side of corner 3, source
    // triangle 2. Without the table the hits would read 0 and 1.
    ASSERT_TRUE(scene->raycastClosest(Vec3{0.5f, 1, -0.5f}, Vec3{0, -1, 0}, 5, nullptr, nullptr, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    EXPECT_EQ(hit.faceIndex, 1);
    ASSERT_TRUE(scene->raycastClosest(Vec3{-0.5f, 1, 0.5f}, Vec3{0, -1, 0}, 5, nullptr, nullptr, hit));
    EXPECT_EQ(hit.faceIndex, 2);
    actor->release();
    mesh->release();

    // A mesh made without a remap table names its own triangles.
    TriangleMesh* plain = physics->createTriangleMesh(kFloorPoints, 4, kFloorTriangles + 3, 2);
    // The index pointer skipped the three indices of the degenerate triangle, so the ones left are
    // numbered 0 and 1. The ray that named triangle 2 above now names 1.
    RigidStatic* plainActor = AddStatic(Geometry::Triangles(plain, MeshScale()));
    ASSERT_TRUE(scene->raycastClosest(Vec3{-0.5f, 1, 0.5f}, Vec3{0, -1, 0}, 5, nullptr, nullptr, hit));
    EXPECT_EQ(hit.faceIndex, 1);
    plainActor->release();
    plain->release();
}

TEST_F(MeshFixture, FlippedWindingAndCleaningOff)
{
    CookingParams params = cooking->getParams();
    // With cleaning off the degenerate triangle stays in the stream, hence three remap entries
    // below instead of two.
    params.meshPreprocessFlags = kMeshDisableCleanMesh;
    cooking->setParams(params);
    const std::vector<uint8_t> stream = CookFloor(kMeshFlipNormals);
    CookedMeshData read;
    std::string error;
    MemoryInputData input(stream.data(), stream.size());
    ASSERT_TRUE(ReadCookedMesh(input, read, error)) << error;
    EXPECT_EQ(read.flags, uint32_t(kTriangleMeshFlippedNormals));
    ASSERT_EQ(read.remap.size(), 3u);
    // Source triangle 1 was 0, 2, 1; flipping swaps its last two indices. It sits at indices 3 to
    // 5 because triangle 0 was kept.
    EXPECT_EQ(std::vector<uint32_t>(read.indices.begin() + 3, read.indices.begin() + 6), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(MeshFixture, TheReaderRefusesBadStreams)
{
    const std::vector<uint8_t> good = CookFloor();
    // Copies the good stream and overwrites four bytes at the offset, so every patched case
    // differs from a readable stream in one field only.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> badIndex = good;
    const uint32_t outOfRange = 4;
    // The vertices start at byte 28 and take 12 bytes each, so the first index is at 28 + 4 * 12 =
    // 76. With four vertices the highest valid index is 3, which makes 4 the smallest wrong one.
    std::memcpy(badIndex.data() + 28 + 4 * 12, &outOfRange, 4);
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 20),
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        longer,
        patched(0, 0x4B4D4355u),    // another magic
        patched(4, 2),              // another version
        patched(8, 7),              // unknown kind
        patched(20, 0x40000000u),   // a vertex count far past the bytes
        patched(24, 0xFFFFFFFFu),   // a triangle count far past the bytes
        patched(28, 0x7F800000u),   // an infinite coordinate
        badIndex,
    };
    // Each case goes through the reader alone, which must also give a reason, and then through
    // mesh creation. The second attempt needs a new input, since the first has already been read
    // from.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        MemoryInputData input(cases[i].data(), cases[i].size());
        CookedMeshData read;
        std::string error;
        EXPECT_FALSE(ReadCookedMesh(input, read, error)) << i;
        EXPECT_FALSE(error.empty()) << i;
        MemoryInputData again(cases[i].data(), cases[i].size());
        EXPECT_EQ(physics->createTriangleMesh(again), nullptr) << i;
    }
    // A triangle stream is not a convex mesh.
    MemoryInputData input(good.data(), good.size());
    // The refusals above were reported too, so the count is taken afresh here. One refused
    // creation must add exactly one message.
    const int before = errors.count;
    EXPECT_EQ(physics->createConvexMesh(input), nullptr);
    EXPECT_EQ(errors.count, before + 1);
}
