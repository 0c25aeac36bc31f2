/*
 * Cooks mesh data into kit meshes or bytes and routes mesh lookups to the installed resolver. The
 * public cooking calls share one cooking object, made on first use, and change its parameters only
 * within a scope that puts them back. Vertices and indices are extracted, checked and optionally
 * welded, then scaled, then described to the kit. Convex hulls pass through a byte stream, while
 * triangle meshes for colliders are created directly. ReleaseMeshCooking drops the shared object.
 */
#include "physics/meshcollider/MeshCooking.h"

#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/welding/WeldVertexArray.h"
#include "physics/meshcollider/CollisionMeshSource.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"

namespace
{
CollisionMeshResolver g_Resolver;
physics3d::Cooking* g_Cooking = nullptr;

// Gives null while the kit's foundation does not exist. Nothing is remembered about that, so a
// later call tries again, and callers must check the result.
physics3d::Cooking* GetCooking()
{
    if (g_Cooking == nullptr && physics3d::Foundation::get() != nullptr)
    {
        physics3d::CookingParams params;
        params.targetPlatform = 3;
        g_Cooking = physics3d::Cooking::create(physics3d::kKitVersion, *physics3d::Foundation::get(), params);
    }
    return g_Cooking;
}

// The cooking parameters of one cook, put back afterwards.
class ScopedCookingParams
{
public:
    // The old parameters are copied in the initializer list, which runs before the body replaces
    // them.
    ScopedCookingParams(physics3d::Cooking& cooking, const physics3d::CookingParams& params)
        : m_Cooking(cooking), m_Kept(cooking.getParams())
    {
        cooking.setParams(params);
    }
    ~ScopedCookingParams() { m_Cooking.setParams(m_Kept); }
    ScopedCookingParams(const ScopedCookingParams&) = delete;
    ScopedCookingParams& operator=(const ScopedCookingParams&) = delete;

private:
    physics3d::Cooking& m_Cooking;
    physics3d::CookingParams m_Kept;
};

struct StreamBytes : physics3d::OutputStream
{
    uint32_t write(const void* source, uint32_t count) override
    {
        // Each write appends, so the vector ends up holding the whole cooked mesh in order; the
        // returned count reports every byte as taken.
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    std::vector<uint8_t> bytes;
};

// Applies the upper three rows, translation column included. With a diagonal of (2, 1, 1) and
// zeros elsewhere, (1, 2, 3) becomes (2, 2, 3).
void BakeScale(dynamic_array<Vector3f>& vertices, const Matrix4x4f& m)
{
    for (Vector3f& v : vertices)
        v = Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3),
                     m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3),
                     m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3));
}

bool Prepare(CollisionMeshSource& mesh, const Matrix4x4f& scale, uint32_t transformType, bool weld,
             dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices)
{
    // Any welding happens in here, on the unscaled positions, so the scale does not affect which
    // vertices merge.
    if (!ExtractCollisionMeshData(mesh, vertices, indices, weld))
        return false;
    // Type 0 means there is nothing to bake, and the matrix is then not read at all.
    if (transformType != 0)
        BakeScale(vertices, scale);
    return true;
}

// The triangles as the kit takes them; a mirroring transform (bit 0x4) flips their normals.
physics3d::TriangleMeshDesc DescribeTriangleMesh(const dynamic_array<Vector3f>& vertices,
                                                 const dynamic_array<uint32_t>& indices, uint32_t transformType)
{
    // The description only points into the two arrays, so they must live and stay unchanged until
    // the cook is done.
    physics3d::TriangleMeshDesc desc;
    desc.points = vertices.data();
    desc.pointCount = uint32_t(vertices.size());
    desc.triangles = indices.data();
    // Whole triangles only: 7 indices would count as 2 triangles.
    desc.triangleCount = uint32_t(indices.size() / 3);
    desc.flags = (transformType & 0x4) != 0 ? physics3d::kMeshFlipNormals : 0;
    return desc;
}

bool CookMeshToStream(physics3d::Cooking& cooking, CollisionMeshSource& mesh, bool convex, bool inflate,
                      const Matrix4x4f& scale, uint32_t transformType, physics3d::OutputStream& stream)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (!Prepare(mesh, scale, transformType, true, vertices, indices))
        return false;
    if (convex)
    {
        // The hull is computed from the points alone; the indices serve only the extraction and
        // welding before it.
        physics3d::ConvexMeshDesc desc;
        desc.points = vertices.data();
        desc.pointCount = uint32_t(vertices.size());
        // The size of one position: three floats of 4 bytes.
        desc.pointStride = 12;
        desc.flags = physics3d::kConvexComputeHull | (inflate ? physics3d::kConvexInflate : 0);
        desc.vertexLimit = 256;
        if (cooking.cookConvexMesh(desc, stream))
            return true;
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth "
                      "surface regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on "
                      "Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
                      mesh.GetName());
        LogMessage(text, 0, "", __LINE__, kLogError, mesh.GetInstanceID());
        return false;
    }
    physics3d::TriangleMeshDesc desc = DescribeTriangleMesh(vertices, indices, transformType);
    desc.convexEdgeThreshold = 0.001f;
    return cooking.cookTriangleMesh(desc, stream);
}

// Triangle meshes are made in place, without a stream: the kit inserts the mesh it cooks.
void* CreateTriangleMeshInPlace(physics3d::Cooking& cooking, physics3d::Physics& physics, CollisionMeshSource& mesh,
                                const Matrix4x4f& scale, uint32_t transformType, bool doNotWeld)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // The option is phrased as a negative and the parameter as a positive, hence the inversion.
    if (!Prepare(mesh, scale, transformType, !doNotWeld, vertices, indices))
        return nullptr;
    const physics3d::TriangleMeshDesc desc = DescribeTriangleMesh(vertices, indices, transformType);
    return cooking.createTriangleMesh(desc, physics);
}
} // namespace

void SetCollisionMeshResolver(const CollisionMeshResolver& resolver)
{
    g_Resolver = resolver;
}

CollisionMeshSource* ResolveCollisionMesh(int32_t instanceID)
{
    // ID 0 stands for no mesh and never reaches the resolver.
    return instanceID != 0 && g_Resolver.byInstanceID != nullptr ? g_Resolver.byInstanceID(instanceID) : nullptr;
}

CollisionMeshSource* ResolveCollisionMesh(Mesh* mesh)
{
    return mesh != nullptr && g_Resolver.byMesh != nullptr ? g_Resolver.byMesh(mesh) : nullptr;
}

std::string MeshAssetPathFragment()
{
    return "Mesh asset path \"\"";
}

std::string MeshNameFragment(const CollisionMeshSource& mesh)
{
    return std::string("Mesh name \"") + mesh.GetName() + "\"";
}

// Fills both arrays, or returns false for an empty mesh, inaccessible data or a bad index. Only
// inaccessible data logs an error. After false the arrays may already be filled and must not be
// used.
bool ExtractCollisionMeshData(CollisionMeshSource& mesh, dynamic_array<Vector3f>& vertices,
                              dynamic_array<uint32_t>& indices, bool weld)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.IsVertexDataAccessible())
    {
        // No instance owner is known here: the hierarchy fragment is empty, and so is the
        // asset path at run time.
        const std::string text = "CollisionMeshData couldn't be created because the mesh has been marked as "
                                 "non-accessible. " + MeshAssetPathFragment() + " " + MeshNameFragment(mesh);
        LogMessage(text.c_str(), 0, "", __LINE__, kLogError, mesh.GetInstanceID());
        return false;
    }
    mesh.GetPositions(vertices);
    mesh.GetTriangleIndices(indices);
    // Indices past the vertices would make every later step read out of bounds.
    for (uint32_t index : indices)
        if (index >= vertices.size())
            return false;
    if (weld)
    {
        dynamic_array<uint32_t> remap(kMemTempAlloc);
        // Works on vertices and indices together, so the triangles keep matching the shortened
        // positions; the remap table is not needed afterwards.
        WeldVertexArray(vertices, indices, remap);
    }
    return true;
}

// The caller owns the returned mesh and must release it as the type the convex flag chose. Null
// means that the kit is not ready, the data was refused or the cook failed.
void* CookMesh(CollisionMeshSource& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale,
               uint32_t transformType, float skinWidth)
{
    physics3d::Cooking* cooking = GetCooking();
    physics3d::Physics* physics = GetKitPhysics();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    physics3d::CookingParams params = cooking->getParams();
    params.skinWidth = skinWidth;
    params.meshCookingHint = (cookingOptions & kCookingFavourSimulation) != 0 ? 0 : 1;
    // The kit's flag switches cleaning off, so the option clears the bit and its absence sets it.
    if ((cookingOptions & kCookingCleanMesh) != 0)
        params.meshPreprocessFlags &= ~physics3d::kMeshDisableCleanMesh;
    else
        params.meshPreprocessFlags |= physics3d::kMeshDisableCleanMesh;
    // The cooking object is shared, so the parameters must go back on every return path, including
    // the failed ones.
    ScopedCookingParams scoped(*cooking, params);
    if (convex)
    {
        StreamBytes stream;
        if (!CookMeshToStream(*cooking, mesh, true, (cookingOptions & kCookingInflateConvex) != 0, scale,
                              transformType, stream))
            return nullptr;
        // The input is built over the stream's bytes, so the stream has to stay alive until the
        // mesh is created.
        physics3d::MemoryInputData input(stream.bytes.data(), stream.bytes.size());
        return physics->createConvexMesh(input);
    }
    return CreateTriangleMeshInPlace(*cooking, *physics, mesh, scale, transformType,
                                     (cookingOptions & kCookingDoNotWeld) != 0);
}

void CookMeshToBuffer(CollisionMeshSource& mesh, bool convex, bool inflate, bool platform, dynamic_array<uint8_t>& out)
{
    // Cleared before anything can fail, so an empty buffer tells the caller that the cook did not
    // succeed.
    out.clear();
    physics3d::Cooking* cooking = GetCooking();
    if (cooking == nullptr)
        return;
    physics3d::CookingParams params = cooking->getParams();
    params.targetPlatform = platform ? 2 : 0;
    ScopedCookingParams scoped(*cooking, params);
    StreamBytes stream;
    // Transform type 0 leaves the vertices unscaled, so the bytes do not depend on any collider's
    // Transform.
    if (!CookMeshToStream(*cooking, mesh, convex, inflate, Matrix4x4f(), 0, stream))
        return;
    // The new bytes start undefined, and the copy below overwrites all of them.
    out.resize_uninitialized(stream.bytes.size());
    std::copy(stream.bytes.begin(), stream.bytes.end(), out.begin());
}

void ReleaseMeshCooking()
{
    if (g_Cooking != nullptr)
        g_Cooking->release();
    // Lets a second call do nothing and a later cook create the object afresh.
    g_Cooking = nullptr;
}
