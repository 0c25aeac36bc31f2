#pragma once
// What the core's mesh collision holder needs of the 3D physics module: cooking a mesh's
// data into a collision mesh, making one from previously cooked bytes, and releasing them.
// The physics module installs its implementation at start-up (next to its IPhysics module
// interface) and clears it at shut-down; without one nothing is cooked.
#include <cstddef>
#include <cstdint>

#include "core/math/Matrix4x4f.h"

class Mesh;
// The physics module's own mesh objects; opaque here.
struct PhysicsConvexMesh;
struct PhysicsTriangleMesh;

class IPhysicsMeshServices
{
public:
    virtual ~IPhysicsMeshServices() = default;
    // The convex (convex true) or triangle mesh cooked from the mesh's data, or null when
    // cooking fails. The result is a PhysicsConvexMesh* or a PhysicsTriangleMesh*.
    virtual void* CookMesh(Mesh* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, bool flag,
                           float skinWidth) = 0;
    // A convex or triangle mesh from cooked bytes, or null.
    virtual void* CreateMeshFromBakedData(bool convex, const void* bytes, size_t byteCount) = 0;
    virtual void ReleaseConvexMesh(PhysicsConvexMesh* mesh) = 0;
    virtual void ReleaseTriangleMesh(PhysicsTriangleMesh* mesh) = 0;
};

void SetIPhysicsMeshServices(IPhysicsMeshServices* services);
IPhysicsMeshServices* GetIPhysicsMeshServices();
