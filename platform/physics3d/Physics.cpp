#include "physics3d/Physics.h"

#include <cmath>

#include "physics3d/KitInternal.h"

namespace physics3d
{
namespace
{
Physics* g_Physics = nullptr;

bool ValidSize(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

bool ValidMesh(const Geometry& geometry)
{
    const Vec3& s = geometry.meshScale.scale;
    const bool scaleValid = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && s.x != 0.0f &&
                            s.y != 0.0f && s.z != 0.0f;
    switch (geometry.type)
    {
    case GeometryType::kConvexMesh:
        return geometry.convexMesh != nullptr && scaleValid;
    case GeometryType::kTriangleMesh:
        return geometry.triangleMesh != nullptr && scaleValid;
    default:
        return true;
    }
}
} // namespace

Geometry Geometry::Sphere(float radius)
{
    Geometry geometry;
    geometry.type = GeometryType::kSphere;
    geometry.radius = radius;
    return geometry;
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry geometry;
    geometry.type = GeometryType::kBox;
    geometry.halfExtents = halfExtents;
    return geometry;
}

Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

Geometry Geometry::Convex(ConvexMesh* mesh, const MeshScale& scale)
{
    Geometry geometry;
    geometry.type = GeometryType::kConvexMesh;
    geometry.convexMesh = mesh;
    geometry.meshScale = scale;
    return geometry;
}

Geometry Geometry::Triangles(TriangleMesh* mesh, const MeshScale& scale)
{
    Geometry geometry;
    geometry.type = GeometryType::kTriangleMesh;
    geometry.triangleMesh = mesh;
    geometry.meshScale = scale;
    return geometry;
}

Physics* Physics::create(uint32_t version, Foundation* foundation, const TolerancesScale& scale)
{
    if (foundation == nullptr)
        return nullptr;
    if (version != kKitVersion || g_Physics != nullptr)
    {
        foundation->report(kErrorInvalidParameter, "Physics: wrong kit version or a physics object exists", __FILE__,
                           __LINE__);
        return nullptr;
    }
    g_Physics = new Physics(*foundation, scale);
    return g_Physics;
}

Physics* Physics::get()
{
    return g_Physics;
}

void Physics::release()
{
    g_Physics = nullptr;
    delete this;
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    return new Scene(desc);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    return new Material(staticFriction, dynamicFriction, restitution);
}

Shape* Physics::createShape(const Geometry& geometry, Material& material, int flags, const Pose& localPose)
{
    const bool valid = ValidSize(geometry.radius) && ValidSize(geometry.halfHeight) &&
                       ValidSize(geometry.halfExtents.x) && ValidSize(geometry.halfExtents.y) &&
                       ValidSize(geometry.halfExtents.z) && ValidMesh(geometry);
    if (!valid || ((flags & kShapeTrigger) != 0 && (flags & kShapeSimulation) != 0))
    {
        m_Foundation.report(kErrorInvalidParameter, "createShape: invalid geometry or flags", __FILE__, __LINE__);
        return nullptr;
    }
    return new Shape(geometry, localPose, &material, flags);
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    RigidStatic* actor = new RigidStatic(pose);
    actor->Rebuild();
    return actor;
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    RigidDynamic* actor = new RigidDynamic(pose);
    actor->Rebuild();
    return actor;
}
} // namespace physics3d
