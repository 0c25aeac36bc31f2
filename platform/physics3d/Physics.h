#pragma once
// The physics object: made from a foundation, it creates scenes, actors, shapes and
// materials. One exists at a time; its tolerances scale what the kit's defaults mean.
#include "physics3d/Actor.h"
#include "physics3d/Foundation.h"
#include "physics3d/Material.h"
#include "physics3d/Scene.h"
#include "physics3d/Shape.h"

namespace physics3d
{
class Physics
{
public:
    // Null for another kit version or without a foundation.
    static Physics* create(uint32_t version, Foundation* foundation, const TolerancesScale& scale);
    void release();

    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    Scene* createScene(const SceneDesc& desc);
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    // A shape whose geometry has a negative or non-finite size is refused (null).
    Shape* createShape(const Geometry& geometry, Material& material, int flags = kShapeSimulation | kShapeSceneQuery,
                       const Pose& localPose = Pose());
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    // Shapes created and not yet destroyed.
    static size_t getNbShapes();

private:
    Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}
    Foundation& m_Foundation;
    TolerancesScale m_Scale;
};
} // namespace physics3d
