/*
 * Builds, keeps and releases the convex and the triangle mesh of one holder through a single
 * installed services pointer. Each slot is filled either from baked bytes or by cooking, and a
 * null slot is what makes the on-demand paths cook. Reading baked data has to come before
 * PrepareForUsage, which cooks only the slots still empty.
 */
#include "core/meshcollision/CollisionMeshData.h"

namespace
{
// Not owned: nothing here deletes it, and each use tests it for null first.
IPhysicsMeshServices* gPhysicsMeshServices = nullptr;
}

void SetIPhysicsMeshServices(IPhysicsMeshServices* services)
{
    gPhysicsMeshServices = services;
}

IPhysicsMeshServices* GetIPhysicsMeshServices()
{
    return gPhysicsMeshServices;
}

void CollisionMeshData::ReleaseTriangle()
{
    if (m_TriangleMesh == nullptr)
        return;
    if (gPhysicsMeshServices != nullptr)
        gPhysicsMeshServices->ReleaseTriangleMesh(m_TriangleMesh);
    // Cleared so that a second Cleanup, such as the destructor's after an explicit call, finds
    // nothing to release.
    m_TriangleMesh = nullptr;
}

void CollisionMeshData::ReleaseConvex()
{
    if (m_ConvexMesh == nullptr)
        return;
    if (gPhysicsMeshServices != nullptr)
        gPhysicsMeshServices->ReleaseConvexMesh(m_ConvexMesh);
    m_ConvexMesh = nullptr;
}

void CollisionMeshData::Cleanup()
{
    ReleaseTriangle();
    ReleaseConvex();
}

void CollisionMeshData::VertexDataHasChanged()
{
    // With no mesh made yet there is nothing stale: a later cook reads the data as it is then.
    if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr)
        m_Changed = true;
}

void CollisionMeshData::CookTriangleMesh(Mesh* mesh)
{
    if (gPhysicsMeshServices == nullptr)
        return;
    // The cast from void* is unchecked, so the convex argument must match the slot's type. The old
    // pointer is overwritten unreleased; callers come here only when it is null.
    m_TriangleMesh = static_cast<PhysicsTriangleMesh*>(
        gPhysicsMeshServices->CookMesh(mesh, false, kSharedMeshCookingOptions, kIdentityMatrix4x4f, false, 0.0f));
}

void CollisionMeshData::CookConvexMesh(Mesh* mesh)
{
    if (gPhysicsMeshServices == nullptr)
        return;
    m_ConvexMesh = static_cast<PhysicsConvexMesh*>(
        gPhysicsMeshServices->CookMesh(mesh, true, kSharedMeshCookingOptions, kIdentityMatrix4x4f, false, 0.0f));
}

PhysicsTriangleMesh* CollisionMeshData::GetSharedTriangleMesh(Mesh* mesh)
{
    if (m_TriangleMesh == nullptr)
        CookTriangleMesh(mesh);
    return m_TriangleMesh;
}

PhysicsConvexMesh* CollisionMeshData::GetSharedConvexMesh(Mesh* mesh)
{
    if (m_ConvexMesh == nullptr)
        CookConvexMesh(mesh);
    return m_ConvexMesh;
}

void CollisionMeshData::PrepareForUsage(Mesh* mesh, int32_t meshUsageFlags)
{
    // Flags of 4 cook just the triangle mesh, 6 both.
    if ((meshUsageFlags & kMeshUsageTriangleCollision) != 0 && m_TriangleMesh == nullptr)
        CookTriangleMesh(mesh);
    if ((meshUsageFlags & kMeshUsageConvexCollision) != 0 && m_ConvexMesh == nullptr)
        CookConvexMesh(mesh);
}

void CollisionMeshData::CreateFromBakedData(const uint8_t* convexBytes, size_t convexCount, const uint8_t* triangleBytes,
                                            size_t triangleCount)
{
    if (gPhysicsMeshServices == nullptr)
        return;
    if (convexCount != 0)
    {
        // A mesh read again (reverting, reloading) must not leak the meshes of the first read.
        ReleaseConvex();
        // A null result leaves the slot empty, so a later PrepareForUsage or getter call can still
        // cook.
        m_ConvexMesh = static_cast<PhysicsConvexMesh*>(gPhysicsMeshServices->CreateMeshFromBakedData(true, convexBytes, convexCount));
    }
    if (triangleCount != 0)
    {
        ReleaseTriangle();
        m_TriangleMesh =
            static_cast<PhysicsTriangleMesh*>(gPhysicsMeshServices->CreateMeshFromBakedData(false, triangleBytes, triangleCount));
    }
}
