// Fuzz target: the cooked collision mesh reader over arbitrary bytes. A stream the reader
// accepts becomes a kit mesh of its kind, is put on a shape in a scene and met by a ray and
// a capsule sweep; every mesh made is released again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "physics3d/Physics.h"

namespace
{
class HeapAllocator : public physics3d::AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to 16: 17 bytes become 32, and 16 stay 16. The memory is returned with std::free,
        // which is the matching call.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* pointer) override { std::free(pointer); }
};

class SilentErrors : public physics3d::ErrorCallback
{
public:
    void reportError(physics3d::ErrorCode, const char*, const char*, int) override {}
};

HeapAllocator g_Allocator;
SilentErrors g_Errors;
// Made once in LLVMFuzzerInitialize and shared by every input, so an input must take its own actor
// out of the scene again.
physics3d::Physics* g_Physics = nullptr;
physics3d::Material* g_Material = nullptr;
physics3d::Scene* g_Scene = nullptr;

void Use(const physics3d::Geometry& geometry)
{
    physics3d::RigidStatic* actor = g_Physics->createRigidStatic(physics3d::Pose());
    physics3d::Shape* shape = g_Physics->createShape(geometry, *g_Material);
    if (shape == nullptr)
    {
        // The mesh can be accepted and still give no shape. The actor was made first, so it has to
        // be released on this path too.
        actor->release();
        return;
    }
    actor->attachShape(*shape);
    g_Scene->addActor(*actor);
    physics3d::RaycastHit hit;
    // The ray starts at height 50 and runs 100 straight down, ending at -50, so it passes through
    // the origin's surroundings. The hit is not examined; running the query over the mesh data is
    // the test.
    g_Scene->raycastClosest(physics3d::Vec3{0.3f, 50.0f, 0.2f}, physics3d::Vec3{0, -1, 0}, 100.0f, nullptr, nullptr, hit);
    physics3d::SweepHit sweep;
    g_Scene->sweepCapsule(0.3f, 0.7f, physics3d::Vec3{-50.0f, 0.1f, 0.0f}, physics3d::Vec3{1, 0, 0}, 100.0f, nullptr,
                          nullptr, sweep);
    actor->release();
}
} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    physics3d::Foundation* foundation = physics3d::Foundation::create(physics3d::kKitVersion, g_Allocator, g_Errors);
    g_Physics = physics3d::Physics::create(physics3d::kKitVersion, foundation, physics3d::TolerancesScale());
    g_Material = g_Physics->createMaterial(0.5f, 0.5f, 0.0f);
    g_Scene = g_Physics->createScene(physics3d::SceneDesc());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    physics3d::CookedMeshData mesh;
    std::string error;
    physics3d::MemoryInputData probe(data, size);
    const bool valid = physics3d::ReadCookedMesh(probe, mesh, error);
    // The result and the message must agree: an accepted stream with an error text, or a rejected
    // one without any, aborts.
    if (valid != error.empty())
        abort();
    physics3d::MemoryInputData convexInput(data, size);
    if (physics3d::ConvexMesh* convex = g_Physics->createConvexMesh(convexInput))
    {
        // Use releases its actor before returning, so the mesh is released only after the scene
        // queries are over.
        Use(physics3d::Geometry::Convex(convex, physics3d::MeshScale()));
        convex->release();
    }
    // Every reading gets its own input object over the same bytes, so each begins at the first
    // byte. Both mesh kinds are tried whatever the probe said.
    physics3d::MemoryInputData triangleInput(data, size);
    if (physics3d::TriangleMesh* triangles = g_Physics->createTriangleMesh(triangleInput))
    {
        Use(physics3d::Geometry::Triangles(triangles, physics3d::MeshScale()));
        triangles->release();
    }
    // The count is static and covers the whole process, so a mesh kept by this input or by an
    // earlier one aborts here.
    if (physics3d::Physics::getNbMeshes() != 0)
        abort();
    return 0;
}
