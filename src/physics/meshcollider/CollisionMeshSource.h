#pragma once
// What mesh colliders and cooking read of a mesh: its name, whether it is readable and its
// vertex data available on the CPU, its positions and triangles, and the holder of the kit
// meshes it shares with colliders. The Mesh class answers for its own objects through the
// resolver it installs; without a resolver no mesh is found and mesh colliders stay without
// shape.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Vector3f.h"

class CollisionMeshData;
class Mesh;
class Object;

class CollisionMeshSource
{
public:
    virtual ~CollisionMeshSource() = default;
    virtual int32_t GetInstanceID() const = 0;
    virtual const char* GetName() const = 0;
    // Marked readable: a collider may cook it privately (with the scale baked in).
    virtual bool IsReadable() const = 0;
    // The vertex data is on the CPU, so it can be extracted at all.
    virtual bool IsVertexDataAccessible() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleIndexCount() const = 0;
    virtual void GetPositions(dynamic_array<Vector3f>& out) const = 0;
    // The triangle indices of all sub-meshes, 32 bits each.
    virtual void GetTriangleIndices(dynamic_array<uint32_t>& out) const = 0;
    // The kit meshes the mesh shares; their holder also knows when they went stale.
    virtual CollisionMeshData& GetCollisionMeshData() = 0;
    // The engine mesh object the holder hands to cooking.
    virtual Mesh* GetMesh() = 0;
    // Makes the node's owner a user of the mesh (moving the node from any other list): users
    // hear "OnDidModifyMesh" when the mesh changes and "OnDidModifyMeshDelete" when it goes.
    virtual void AddUser(IntrusiveListNode<Object>& node) = 0;
};

struct CollisionMeshResolver
{
    CollisionMeshSource* (*byInstanceID)(int32_t instanceID) = nullptr;
    CollisionMeshSource* (*byMesh)(Mesh* mesh) = nullptr;
};

void SetCollisionMeshResolver(const CollisionMeshResolver& resolver);
CollisionMeshSource* ResolveCollisionMesh(int32_t instanceID);
CollisionMeshSource* ResolveCollisionMesh(Mesh* mesh);
