#pragma once
// Actors: a static actor never moves by the solver; a dynamic actor is a rigid body (or a
// kinematic one, moved by its target). Every shape of an actor is owned by it.
#include <memory>
#include <vector>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class Scene;
class Shape;
struct ActorBody;

class RigidActor
{
public:
    bool isDynamic() const { return m_Dynamic; }
    Scene* getScene() const { return m_Scene; }
    // Removes the actor from its scene and destroys it with its shapes.
    void release();

    // The actor takes the shape; a shape already on an actor is refused (false).
    bool attachShape(Shape& shape);
    // Destroys the shape; pairs that involve it end without a report.
    void detachShape(Shape& shape);
    const std::vector<Shape*>& getShapes() const { return m_Shapes; }

    Pose getGlobalPose() const;
    void setGlobalPose(const Pose& pose);

    void* userData = nullptr;

protected:
    friend class Physics;
    friend class Scene;
    RigidActor(bool dynamic, const Pose& pose);
    virtual ~RigidActor();
    // Re-creates the simulation objects after the shapes changed.
    void Rebuild();

    bool m_Dynamic;
    Scene* m_Scene = nullptr;
    std::vector<Shape*> m_Shapes;
    std::unique_ptr<ActorBody> m_Body;
};

class RigidStatic : public RigidActor
{
    friend class Physics;
    explicit RigidStatic(const Pose& pose) : RigidActor(false, pose) {}
};

class RigidDynamic : public RigidActor
{
public:
    void setMass(float mass);
    float getMass() const;
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    void addForce(const Vec3& force);
    void setLinearDamping(float damping);
    void setAngularDamping(float damping);
    // The scene runs its solver at the largest count of its actors.
    void setSolverIterationCounts(int positionIterations, int velocityIterations);
    void getSolverIterationCounts(int& positionIterations, int& velocityIterations) const;
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const { return m_SleepThreshold; }
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setKinematic(bool kinematic);
    bool isKinematic() const { return m_Kinematic; }
    // A kinematic body reaches the target by the end of the next step.
    void setKinematicTarget(const Pose& target);

private:
    friend class Physics;
    friend class Scene;
    friend class RigidActor;
    explicit RigidDynamic(const Pose& pose) : RigidActor(true, pose) {}
    float m_Mass = 1.0f;
    int m_PositionIterations = 4;
    int m_VelocityIterations = 1;
    float m_SleepThreshold = 0.005f;
    bool m_Kinematic = false;
    bool m_HasTarget = false;
    Pose m_Target;
};
} // namespace physics3d
