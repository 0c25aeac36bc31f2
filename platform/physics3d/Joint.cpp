/*
 * Creates fixed joints and moves them between two states: bound, with a library constraint in a
 * scene's world, and unbound, with none. Bind and Unbind make those transitions and keep the
 * scene's joint list in step, while each actor's list holds the joint from creation to release. A
 * broken joint, or one that lost an actor, is never bound again.
 */
#include "physics3d/Joint.h"

#include <algorithm>

#include "physics3d/Actor.h"
#include "physics3d/KitInternal.h"
#include "physics3d/Physics.h"

namespace physics3d
{
Joint* Physics::createFixedJoint(RigidActor* actor0, const Pose& localPose0, RigidActor* actor1,
                                 const Pose& localPose1)
{
    const bool dynamic = (actor0 != nullptr && actor0->isDynamic()) || (actor1 != nullptr && actor1->isDynamic());
    // The equality test also refuses two nulls, which would tie the world to itself.
    if (actor0 == actor1 || !dynamic)
    {
        m_Foundation.report(kErrorInvalidParameter, "createFixedJoint: a joint needs two actors, one of them dynamic",
                            __FILE__, __LINE__);
        return nullptr;
    }
    Joint* joint = new Joint(actor0, localPose0, actor1, localPose1);
    for (RigidActor* actor : {actor0, actor1})
        if (actor != nullptr)
            actor->m_Joints.push_back(joint);
    // This may leave the joint unbound, for example while an actor has no scene; the joint is
    // still returned and a later Bind can succeed.
    joint->Bind();
    return joint;
}

Joint::Joint(RigidActor* actor0, const Pose& localPose0, RigidActor* actor1, const Pose& localPose1)
    : m_Actors{actor0, actor1}, m_LocalPoses{localPose0, localPose1}
{
}

Joint::~Joint() = default;

void Joint::release()
{
    // Has to come first, since it needs the constraint and scene to take the joint out of the
    // world before the memory goes.
    Unbind();
    for (RigidActor* actor : m_Actors)
        if (actor != nullptr)
            actor->m_Joints.erase(std::remove(actor->m_Joints.begin(), actor->m_Joints.end(), this),
                                  actor->m_Joints.end());
    delete this;
}

void Joint::setBreakForce(float force, float torque)
{
    m_BreakForce = force;
    m_BreakTorque = torque;
}

void Joint::getBreakForce(float& force, float& torque) const
{
    force = m_BreakForce;
    torque = m_BreakTorque;
}

void Joint::getForce(Vec3& linear, Vec3& angular) const
{
    linear = Vec3();
    angular = Vec3();
    if (m_Constraint == nullptr)
        return;
    linear = FromBt(m_Constraint->feedback.m_appliedForceBodyA);
    angular = FromBt(m_Constraint->feedback.m_appliedTorqueBodyA);
}

void Joint::Bind()
{
    if (m_Broken || m_ActorLost || m_Constraint != nullptr)
        return;
    Scene* scene = nullptr;
    for (RigidActor* actor : m_Actors)
    {
        if (actor == nullptr)
            continue;
        // Nothing has been built yet, so returning here leaves the joint cleanly unbound. Actors
        // in two different scenes end up here too.
        if (actor->m_Scene == nullptr || actor->m_Body == nullptr || actor->m_Body->object == nullptr ||
            (scene != nullptr && scene != actor->m_Scene))
            return;
        scene = actor->m_Scene;
    }
    // Reached with no scene only when both actors are null.
    if (scene == nullptr)
        return;
    // A dynamic actor's frame is relative to its body; the world and static actors stand in
    // as a fixed body at the origin, with the frame in world space.
    m_Constraint = std::make_unique<JointConstraint>();
    btRigidBody* bodies[2];
    btTransform frames[2];
    for (int i = 0; i < 2; ++i)
    {
        RigidActor* actor = m_Actors[i];
        if (actor != nullptr && actor->isDynamic())
        {
            bodies[i] = btRigidBody::upcast(actor->m_Body->object.get());
            frames[i] = ToBt(m_LocalPoses[i]);
        }
        else
        {
            bodies[i] = &m_Constraint->fixedBody;
            // The actor's pose is applied after the local one: an unrotated static actor at x = 5
            // with a local frame at x = 1 gives a world frame at x = 6.
            frames[i] = (actor != nullptr ? ToBt(actor->getGlobalPose()) : btTransform::getIdentity()) *
                        ToBt(m_LocalPoses[i]);
        }
    }
    m_Constraint->constraint = std::make_unique<btFixedConstraint>(*bodies[0], *bodies[1], frames[0], frames[1]);
    m_Constraint->constraint->setJointFeedback(&m_Constraint->feedback);
    // Jointed actors do not collide with each other.
    scene->m_World->world->addConstraint(m_Constraint->constraint.get(), true);
    scene->m_Joints.push_back(this);
    m_Scene = scene;
}

void Joint::Unbind()
{
    if (m_Constraint == nullptr)
        return;
    // The world holds only a raw pointer to the constraint, so it is removed there before reset
    // destroys it.
    m_Scene->m_World->world->removeConstraint(m_Constraint->constraint.get());
    m_Scene->m_Joints.erase(std::remove(m_Scene->m_Joints.begin(), m_Scene->m_Joints.end(), this),
                            m_Scene->m_Joints.end());
    m_Constraint.reset();
    m_Scene = nullptr;
}

void Joint::ForgetActor(const RigidActor& actor)
{
    // The constraint refers to the actor's rigid body, so it goes before the actor pointer is
    // cleared.
    Unbind();
    for (RigidActor*& held : m_Actors)
        if (held == &actor)
            held = nullptr;
    // Without that actor the joint never acts again (a null actor would mean the world).
    m_ActorLost = true;
}

bool Joint::CheckBreak()
{
    if (m_Broken || m_Constraint == nullptr)
        return false;
    const btJointFeedback& feedback = m_Constraint->feedback;
    // Compares vector lengths, and a value equal to its limit holds: with a force limit of 100, a
    // force of (60, 80, 0) has length 100 and does not break the joint, while (60, 81, 0) does.
    if (feedback.m_appliedForceBodyA.length() <= m_BreakForce && feedback.m_appliedTorqueBodyA.length() <= m_BreakTorque)
        return false;
    m_Broken = true;
    // Only disabled, not removed: the constraint and the scene's list entry stay until Unbind.
    m_Constraint->constraint->setEnabled(false);
    return true;
}
} // namespace physics3d
