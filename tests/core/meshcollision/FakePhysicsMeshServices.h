/*
 * Gives tests a physics module without real physics. Creation calls log their arguments and return
 * a handle that is really a position in the names table, and release calls translate the handle
 * back into its name. Handles point at no memory, so they may be compared or passed to Name but
 * never dereferenced.
 */
#pragma once
// A physics module that hands out numbered fake meshes and records every call.
#include <cstdint>
#include <string>
#include <vector>

#include "core/meshcollision/CollisionMeshData.h"

class FakePhysicsMeshServices : public IPhysicsMeshServices
{
public:
    struct Cook
    {
        Mesh* mesh;
        bool convex;
        int32_t options;
        bool identity;
        bool flag;
        float skinWidth;
    };

    void* CookMesh(Mesh* mesh, bool convex, int32_t options, const Matrix4x4f& transform, bool flag, float skinWidth) override
    {
        bool identity = true;
        for (int i = 0; i < 16; ++i)
            identity = identity && transform.m_Data[i] == kIdentityMatrix4x4f.m_Data[i];
        // Recorded before the failure check, so failed attempts count as cooks too.
        cooks.push_back(Cook{mesh, convex, options, identity, flag, skinWidth});
        if (failCooking)
            return nullptr;
        return NewMesh(convex ? "cooked-convex" : "cooked-triangle");
    }
    void* CreateMeshFromBakedData(bool convex, const void* bytes, size_t count) override
    {
        // The explicit count means the bytes need no terminating zero.
        baked.push_back(std::string(convex ? "convex:" : "triangle:") + std::string(static_cast<const char*>(bytes), count));
        return NewMesh(convex ? "baked-convex" : "baked-triangle");
    }
    void ReleaseConvexMesh(PhysicsConvexMesh* mesh) override { released.push_back(Name(mesh)); }
    void ReleaseTriangleMesh(PhysicsTriangleMesh* mesh) override { released.push_back(Name(mesh)); }

    // Meshes are indices into the names table, offset by one so none is null.
    void* NewMesh(const char* what)
    {
        // The number is taken before the push: the first mesh is #0 and its handle is 1.
        names.push_back(std::string(what) + "#" + std::to_string(names.size()));
        return reinterpret_cast<void*>(uintptr_t(names.size()));
    }
    std::string Name(const void* mesh) const
    {
        const uintptr_t i = reinterpret_cast<uintptr_t>(mesh);
        // Entries are never removed, so a released mesh can still be named; null or an unknown
        // handle gives "?".
        return i >= 1 && i <= names.size() ? names[i - 1] : "?";
    }

    bool failCooking = false;
    std::vector<Cook> cooks;
    std::vector<std::string> baked;
    std::vector<std::string> released;
    std::vector<std::string> names;
};

// Leaving the scope sets the services to null instead of restoring earlier ones, so scopes must
// not be nested.
class ScopedPhysicsMeshServices
{
public:
    explicit ScopedPhysicsMeshServices(IPhysicsMeshServices* s) { SetIPhysicsMeshServices(s); }
    ~ScopedPhysicsMeshServices() { SetIPhysicsMeshServices(nullptr); }
};
