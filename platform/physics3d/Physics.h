#pragma once
// The physics object: made from a foundation, it creates scenes, actors, shapes and
// materials. One exists at a time; its tolerances scale what the kit's defaults mean.
#include "physics3d/Actor.h"
#include "physics3d/Cooking.h"
#include "physics3d/Foundation.h"
#include "physics3d/HeightField.h"
#include "physics3d/Joint.h"
#include "physics3d/Material.h"
#include "physics3d/Mesh.h"
#include "physics3d/Scene.h"
#include "physics3d/Shape.h"

namespace physics3d
{
class Physics
{
public:
    // Null for another kit version or without a foundation.
    static Physics* create(uint32_t version, Foundation* foundation, const TolerancesScale& scale);
    // The one physics object, or null.
    static Physics* get();
    void release();

    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    Foundation& getFoundation() const { return m_Foundation; }
    Scene* createScene(const SceneDesc& desc);
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    // A shape whose geometry has a negative or non-finite size is refused (null).
    Shape* createShape(const Geometry& geometry, Material& material, int flags = kShapeSimulation | kShapeSceneQuery,
                       const Pose& localPose = Pose());
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    // Shapes created and not yet destroyed.
    static size_t getNbShapes();

    // Meshes from a cooked stream; null (reported) when the stream is not a valid one of
    // that kind.
    ConvexMesh* createConvexMesh(InputData& stream);
    TriangleMesh* createTriangleMesh(InputData& stream);
    TriangleMesh* createTriangleMesh(CookedMeshData&& mesh);
    // A triangle mesh from plain arrays, without a remap table (faces are its own triangles).
    TriangleMesh* createTriangleMesh(const Vec3* vertices, uint32_t vertexCount, const uint32_t* indices,
                                     uint32_t triangleCount, uint32_t flags = 0);
    // A joint keeping a frame on each actor coinciding (a null actor is the world); null
    // (reported) unless one of them is dynamic and they differ.
    Joint* createFixedJoint(RigidActor* actor0, const Pose& localPose0, RigidActor* actor1, const Pose& localPose1);
    // A height field from its samples; null (reported) for fewer than two rows or columns, a
    // grid of more than 32768 either way, or no samples.
    HeightField* createHeightField(const HeightFieldDesc& desc);
    // Convex and triangle meshes and height fields not yet destroyed.
    static size_t getNbMeshes();

private:
    Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}
    friend class Cooking;
    Foundation& m_Foundation;
    TolerancesScale m_Scale;
};
} // namespace physics3d
