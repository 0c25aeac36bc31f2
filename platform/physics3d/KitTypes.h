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
};

// A capsule lies along the shape's local X axis; its half height is that of the cylinder.
struct Geometry
{
    GeometryType type = GeometryType::kSphere;
    Vec3 halfExtents;
    float radius = 0.5f;
    float halfHeight = 0.0f;

    static Geometry Sphere(float radius);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Capsule(float radius, float halfHeight);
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
