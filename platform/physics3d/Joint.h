#pragma once
// A joint holds two actors, or an actor and the world (null), together: a fixed joint keeps
// a frame on each coinciding. It acts while its actors are in one scene. It may break: when
// the force or torque it applied in a step is above its limit it stops acting for good, and
// that step's results report it once.
#include <limits>
#include <memory>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class RigidActor;
class Scene;
struct JointConstraint;

class Joint
{
public:
    static constexpr float kUnbreakable = std::numeric_limits<float>::max();

    // Removes the joint from its scene and destroys it.
    void release();
    // Null for the world, or once that actor was released.
    RigidActor* getActor(int index) const { return m_Actors[index & 1]; }
    const Pose& getLocalPose(int index) const { return m_LocalPoses[index & 1]; }
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    bool isBroken() const { return m_Broken; }
    // What the joint applied to its first actor (or the world) in the last step; zero when it
    // did not act.
    void getForce(Vec3& linear, Vec3& angular) const;
    // The scene that simulates the joint; null while it does not act.
    Scene* getScene() const { return m_Scene; }

    void* userData = nullptr;

private:
    friend class Physics;
    friend class RigidActor;
    friend class Scene;
    Joint(RigidActor* actor0, const Pose& localPose0, RigidActor* actor1, const Pose& localPose1);
    ~Joint();
    // Builds the library's constraint when both actors are in one scene; Unbind takes it away.
    void Bind();
    void Unbind();
    void ForgetActor(const RigidActor& actor);
    // After a step, on the step's thread: true once, when the step's force passed a limit.
    bool CheckBreak();

    RigidActor* m_Actors[2];
    Pose m_LocalPoses[2];
    float m_BreakForce = kUnbreakable;
    float m_BreakTorque = kUnbreakable;
    bool m_Broken = false;
    bool m_ActorLost = false;
    Scene* m_Scene = nullptr;
    std::unique_ptr<JointConstraint> m_Constraint;
};
} // namespace physics3d
