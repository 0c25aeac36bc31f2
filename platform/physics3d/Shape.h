#pragma once
// A shape: one geometry at a local pose on an actor, with its filter data, flags, material
// and offsets, and a user pointer back to the engine's collider.
#include <memory>

#include "physics3d/KitTypes.h"

class btCollisionShape;

namespace physics3d
{
class Material;
class RigidActor;

enum ShapeFlag : int
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
};

class Shape
{
public:
    const Geometry& getGeometry() const { return m_Geometry; }
    // A new geometry or local pose rebuilds the actor's simulation objects (velocities kept).
    void setGeometry(const Geometry& geometry);
    const Pose& getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const Pose& pose);
    const FilterData& getSimulationFilterData() const { return m_SimulationFilter; }
    const FilterData& getQueryFilterData() const { return m_QueryFilter; }
    // New data makes the scene filter the shape's pairs again (touching pairs the filter now
    // drops end).
    void setSimulationFilterData(const FilterData& data);
    // Filters the shape's pairs again with unchanged data (the filter's own inputs changed).
    void resetFiltering();
    void setQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    int getFlags() const { return m_Flags; }
    // A trigger reports pairs but takes no part in the solver; it cannot also simulate.
    void setFlags(int flags);
    bool isTrigger() const { return (m_Flags & kShapeTrigger) != 0; }
    // Whether the shape is a simulation object of its own rather than a part of its actor's
    // solid body (triggers, triangle meshes and height fields).
    bool isOwnObject() const;
    Material* getMaterial() const { return m_Material; }
    void setMaterial(Material* material);
    // How far apart the shape and another begin to be solved as a contact; it also rounds a
    // box's edges (never by more than its smallest half extent).
    float getContactOffset() const { return m_ContactOffset; }
    // A new offset rebuilds the actor's simulation objects (velocities kept); a negative or
    // non-finite offset is refused (reported).
    void setContactOffset(float offset);
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset) { m_RestOffset = offset; }
    RigidActor* getActor() const { return m_Actor; }
    // The world box of the geometry at the actor's pose times the local pose.
    void getWorldBounds(Vec3& minimum, Vec3& maximum) const;

    void* userData = nullptr;

private:
    friend class Physics;
    friend class RigidActor;
    friend class Scene;
    Shape(const Geometry& geometry, const Pose& localPose, Material* material, int flags);
    ~Shape();
    void RebuildActor();
    friend struct ShapeAccess;
    std::unique_ptr<btCollisionShape> MakeKitGeometry() const;
    Geometry m_Geometry;
    Pose m_LocalPose;
    FilterData m_SimulationFilter;
    FilterData m_QueryFilter;
    Material* m_Material;
    int m_Flags;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
    RigidActor* m_Actor = nullptr;
    int m_ChildIndex = -1; // position in the actor's solid shape, -1 for a trigger
};
} // namespace physics3d
