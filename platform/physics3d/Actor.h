#pragma once
// Actors: a static actor never moves by the solver; a dynamic actor is a rigid body (or a
// kinematic one, moved by its target). Every shape of an actor is owned by it.
#include <memory>
#include <vector>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class Joint;
class Scene;
class Shape;
struct ActorBody;

class RigidActor
{
public:
    bool isDynamic() const { return m_Dynamic; }
    Scene* getScene() const { return m_Scene; }
    // Removes the actor from its scene and destroys it with its shapes; its joints stop
    // acting for good.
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
    friend class Joint;
    friend class Physics;
    friend class Scene;
    friend class Shape;
    RigidActor(bool dynamic, const Pose& pose);
    virtual ~RigidActor();
    // Re-creates the simulation objects after the shapes changed.
    void Rebuild();
    static Vec3 SolidInertia(const std::vector<Shape*>& shapes, float mass);

    bool m_Dynamic;
    Scene* m_Scene = nullptr;
    std::vector<Shape*> m_Shapes;
    std::vector<Joint*> m_Joints;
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
    // Changes the mass only: the inertia stays as it is.
    void setMass(float mass);
    float getMass() const;
    // Sets the mass and derives the inertia from the solid shapes that take part in the
    // simulation (triggers and shapes without the simulation flag are left out).
    void setMassAndUpdateInertia(float mass);
    // The centre of mass in the actor's frame: the kit's bodies keep it at the actor's origin.
    Pose getCMassLocalPose() const { return Pose(); }
    Vec3 getLinearVelocity() const;
    // Auto-wake wakes a sleeping body when the new velocity is not zero.
    void setLinearVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool autowake = true);
    void addForce(const Vec3& force);
    // A force applied at a world position (it turns the body too).
    void addForceAtPosition(const Vec3& force, const Vec3& position);
    // A change of momentum applied at once (mass times velocity).
    void addImpulse(const Vec3& impulse);
    // Without gravity the scene's gravity does not act on the body.
    void setGravityEnabled(bool enabled);
    bool isGravityEnabled() const { return m_GravityEnabled; }
    // Continuous collision detection: a swept sphere of the given radius (0 turns it off).
    void setContinuousRadius(float radius);
    // Inertia about the axes of the mass frame. Until one is given (here or by
    // setMassAndUpdateInertia) it follows the solid shapes, (1, 1, 1) without any. A zero
    // component makes the body infinitely stiff about that axis.
    Vec3 getMassSpaceInertiaTensor() const;
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    bool getKinematicTarget(Pose& target) const;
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
    bool m_GravityEnabled = true;
    float m_ContinuousRadius = 0.0f;
    bool m_InertiaGiven = false;
    Vec3 m_Inertia{1.0f, 1.0f, 1.0f};
    Pose m_Target;
};
} // namespace physics3d
