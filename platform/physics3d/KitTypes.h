#pragma once
// Value types of the physics kit: vectors, rotations, poses, filter data, geometries and the
// tolerances every kit object is created with.
#include <cstdint>

namespace physics3d
{
// Kit version every creation function is handed; another version is refused.
inline constexpr uint32_t kKitVersion = 0x03030300u;

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct Pose
{
    Vec3 p;
    Quat q;
};

struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// Four words the engine's pair filter and queries read; the kit does not interpret them.
struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

enum class GeometryType
{
    kSphere,
    kBox,
    kCapsule,
    kConvexMesh,
    kTriangleMesh,
    kHeightField,
};

class ConvexMesh;
class TriangleMesh;
class HeightField;

// How a shape scales the mesh it uses: the scale along the axes of the rotation.
struct MeshScale
{
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Quat rotation;
};

// A capsule lies along the shape's local X axis; its half height is that of the cylinder.
// Mesh geometries name a mesh (a shape made with one holds a reference on it) and its scale.
// A height field's grid lies from the shape's origin: row r at x = r × rowScale, column c at
// z = c × columnScale, each stored height times heightScale along y.
struct Geometry
{
    GeometryType type = GeometryType::kSphere;
    Vec3 halfExtents;
    float radius = 0.5f;
    float halfHeight = 0.0f;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    MeshScale meshScale;
    HeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;

    static Geometry Sphere(float radius);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Convex(ConvexMesh* mesh, const MeshScale& scale);
    static Geometry Triangles(TriangleMesh* mesh, const MeshScale& scale);
    static Geometry Heights(HeightField* field, float heightScale, float rowScale, float columnScale);
};

// Message codes of the error callback; the set of codes reported is a mask of them.
enum ErrorCode : int
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128,
    kErrorMaskAll = 0xFF,
};
} // namespace physics3d
