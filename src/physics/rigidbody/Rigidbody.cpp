/*
 * Keeps a Rigidbody component and its kit actor in step. The fields hold the wanted settings and
 * outlive the actor, which Create replaces when the body enters or leaves the scene, so having no
 * actor is a normal state that the methods check for. AwakeAfterLoad builds the actor, reapplies
 * the fields and takes over the Transform's pose. Mass, inertia and frozen axes are settled
 * together in UpdateMassDistribution, which has to run again after a change to any of them.
 * Kinematic bodies are moved through a target for the next step, dynamic ones by setting pose or
 * velocity.
 */
#include "physics/rigidbody/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/modules/RootMotionData.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "player/time/TimeManager.h"

namespace
{
constexpr uint32_t kConstraintsMetaFlags = 0xC00001u;
constexpr uint32_t kCollisionDetectionMetaFlags = 0x800000u;

// A component without a GameObject counts as inactive.
bool IsBodyActive(const Tolva::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

physics3d::Vec3 ToKitVec(const Vector3f& v)
{
    return physics3d::Vec3{v.x, v.y, v.z};
}

Vector3f FromKitVec(const physics3d::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf FromKitQuat(const physics3d::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// A copy, not the actor's own list, so callers can clean up or recreate colliders, which changes
// the actor's shapes, while walking it. A collider appears once for each shape that names it.
std::vector<Collider*> CollidersOf(const physics3d::RigidDynamic& actor)
{
    std::vector<Collider*> colliders;
    for (physics3d::Shape* shape : actor.getShapes())
        if (shape->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shape->userData));
    return colliders;
}

void AutoSyncTransforms()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
}

void OnAnimatorMove(Object* receiver, int, MessageData& data)
{
    // The message carries the motion's address in objectData; the handler reads and marks the
    // sender's own RootMotionData, not a copy.
    if (data.objectData != nullptr)
        static_cast<Rigidbody*>(receiver)->OnAnimatorMoveBuiltin(*reinterpret_cast<RootMotionData*>(data.objectData));
}

void RegisterRigidbodyMessages()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin, &OnAnimatorMove,
                                                nullptr);
}
} // namespace

// Lengths within 0.01 of 1 pass, so (0, 0, 0, 1.005) is accepted and (0, 0, 0, 1.02) is not.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

bool PoseEqualsTransform(const Vector3f& position, const Quaternionf& rotation, const Vector3f& otherPosition,
                         const Quaternionf& otherRotation)
{
    // Compared with squared lengths, so positions up to about 0.00001 apart count as equal.
    constexpr float kEpsilon = 9.9999994e-11f;
    if (SqrMagnitude(position - otherPosition) > kEpsilon)
        return false;
    const Quaternionf difference(rotation.x - otherRotation.x, rotation.y - otherRotation.y,
                                 rotation.z - otherRotation.z, rotation.w - otherRotation.w);
    const Quaternionf sum(rotation.x + otherRotation.x, rotation.y + otherRotation.y, rotation.z + otherRotation.z,
                          rotation.w + otherRotation.w);
    // A quaternion and its negative are the same rotation, so either a tiny difference or a tiny
    // sum means equal. (0, 0, 0, 1) against (0, 0, 0, -1) has difference 2 but sum 0.
    return Dot(difference, difference) <= kEpsilon || Dot(sum, sum) <= kEpsilon;
}

void Rigidbody::RegisterClass()
{
    ObjectClassDescription description{"Rigidbody", "", kRigidbodyClassID, false, false, &RegisterRigidbodyMessages,
                                       nullptr, nullptr};
    description.module = "Physics";
    RegisterObjectClass<Rigidbody>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Rigidbody)

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Mass(1.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.05f)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Constraints(0)
    , m_Interpolate(0)
{
    // The link carries its owner, so that a walk over the depth lists can get from a link to its
    // body.
    m_DepthLink.owner = this;
}

// Both links sit in lists owned elsewhere; left in, those lists would point into freed memory.
Rigidbody::~Rigidbody()
{
    m_DepthLink.RemoveFromList();
    if (m_Interpolation != nullptr)
        m_Interpolation->link.RemoveFromList();
}

// The order of the calls is the order of the data, so fields cannot be moved without changing the
// format.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The fields just before are single bytes; the stream is padded here before the wider ones
    // that follow.
    transfer.Align();
    // Version 1 data knew a single switch for rotation: true becomes all of kFreezeRotation, while
    // false or a missing value becomes no constraint at all.
    if (TransferFunction::kIsConverting && transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = transfer.DidReadLastTransfer() && freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", kCollisionDetectionMetaFlags);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Rigidbody)

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters carry the defaults through to the kit, including wake-ups and the
    // rebuilt mass. The plain assignments after them cover a body that has no actor yet.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_Constraints = 0;
    m_IsKinematic = false;
    m_UseGravity = true;
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    // Collision detection is set back only while there is no actor; a live body keeps its current
    // choice.
    if (m_Actor == nullptr)
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    m_Interpolate = 0;
}

// Only the lower bound is enforced here; SetMass applies the upper one as well.
void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN mass fails both comparisons: it takes the smallest mass as well.
    if (!(m_Mass >= kMinMass))
        m_Mass = kMinMass;
}

// Brings a loaded or changed body to life. The order matters: the actor has to exist before the
// settings can reach it, and it takes its pose after that, because a kinematic body is given a
// target along with it. An inactive body gets an actor too, just outside the scene.
void Rigidbody::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    const bool active = IsBodyActive(*this);
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr)
        manager->SetRigidbodyTransformInterest(*this, active);
    Create(active);
    // Create does nothing when the actor already matches, so changed fields would not reach it
    // without this pass. Mode bit 0x1 leaves it out.
    if ((int(mode) & 0x1) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        const int32_t mode2 = m_CollisionDetection;
        // The setter returns early when the mode equals the applied one. A value of -1 makes them
        // differ, so that the actor and its colliders are updated even for an unchanged mode.
        m_AppliedCollisionDetection = -1;
        SetCollisionDetectionMode(mode2);
        const bool detect = m_DetectCollisions;
        // Same trick for a flag: the applied value is set to the opposite, so the setter cannot
        // return early.
        m_AppliedDetectCollisions = !detect;
        SetDetectCollisions(detect);
    }
    UpdateInterpolationRecord();
    if (active)
        SetPoseFromTransform();
    // A target that was pending while the body was kinematic means nothing to a dynamic one.
    if (!m_IsKinematic)
        m_KinematicTargetPending = false;
    // Colliders already in the hierarchy hang on a static actor or another body: they move
    // onto this one.
    if ((int(mode) & 0x8) != 0)
        if (Transform* transform = QueryTransform())
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    UpdateDepthOrder();
}

// The list holds plain pointers without ownership; adding a collider twice keeps one entry. These
// are the colliders SetIsKinematic rebuilds.
void Rigidbody::AddDependentCollider(Collider& collider)
{
    if (std::find(m_DependentColliders.begin(), m_DependentColliders.end(), &collider) == m_DependentColliders.end())
        m_DependentColliders.push_back(&collider);
}

// Does nothing for a collider that is not listed. It shifts the entries behind it, so it must not
// run while the member list itself is being walked.
void Rigidbody::RemoveDependentCollider(Collider& collider)
{
    m_DependentColliders.erase(std::remove(m_DependentColliders.begin(), m_DependentColliders.end(), &collider),
                               m_DependentColliders.end());
}

void Rigidbody::MainThreadCleanup()
{
    // The list is moved to a local first, so a collider that unregisters itself from the callback
    // does not disturb the loop. A moved-from vector has no guaranteed content, hence the clear.
    const std::vector<Collider*> dependents = std::move(m_DependentColliders);
    m_DependentColliders.clear();
    for (Collider* collider : dependents)
        collider->DependentRigidbodyGone(*this);
    // The body is going away, so its colliders are detached and not attached to it again.
    ReleaseActor(false);
    Super::MainThreadCleanup();
}

void Rigidbody::Deactivate(int mode)
{
    // Trigger pairs and Transform interest go first, while the old actor and its shapes still
    // exist.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        manager->RemoveTriggerPairsOfRigidbody(*this);
        manager->SetRigidbodyTransformInterest(*this, false);
    }
    // Any mode but 2 swaps the actor for one outside the scene; the settings and velocities carry
    // over.
    if (mode != 2)
        Create(false);
    m_DepthLink.RemoveFromList();
}

// Gives the body an actor that is in the scene or not, as asked. An actor of the other kind is not
// moved but replaced: a new one is made, the old one's state is copied and the old one released.
// If the kit, the scene or the new actor is not available, the body stays as it was.
void Rigidbody::Create(bool addToScene)
{
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    physics3d::Physics* physics = GetKitPhysics();
    physics3d::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    physics3d::RigidDynamic* actor = physics->createRigidDynamic(physics3d::Pose());
    if (actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    actor->setSolverIterationCounts(manager != nullptr ? manager->GetDefaultSolverIterations() : 6,
                                    manager != nullptr ? manager->GetDefaultSolverVelocityIterations() : 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    // The way back from kit to engine: the query filter reads this pointer to find the Rigidbody
    // of a shape it meets.
    actor->userData = this;
    if (m_Actor != nullptr)
    {
        // Velocities, iteration counts, sleep threshold and pose live in the old actor alone, so
        // they must be read before ReleaseActor destroys it.
        const physics3d::Vec3 linear = m_Actor->getLinearVelocity();
        const physics3d::Vec3 angular = m_Actor->getAngularVelocity();
        int positionIterations = 0, velocityIterations = 0;
        m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleep = m_Actor->getSleepThreshold();
        const physics3d::Pose pose = m_Actor->getGlobalPose();
        ReleaseActor(true);
        m_InScene = addToScene;
        m_Actor = actor;
        m_Actor->setGlobalPose(pose);
        actor->setKinematic(m_IsKinematic);
        actor->setMass(std::clamp(m_Mass, kMinMass, kMaxMass));
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setGravityEnabled(m_UseGravity);
        // Overrides the manager's defaults set above, so values changed on this body survive the
        // swap.
        actor->setSolverIterationCounts(ClampSolverIterations(positionIterations),
                                        ClampSolverIterations(velocityIterations));
        actor->setSleepThreshold(sleep);
        UpdateMassDistribution();
        // A starting radius; SetCollisionDetectionMode measures the shapes when it next applies a
        // mode.
        if (m_CollisionDetection != 0)
            actor->setContinuousRadius(0.05f);
        if (addToScene)
            scene->addActor(*actor);
        // Goes through the setters and not straight to the actor, so frozen axes are zeroed again.
        SetVelocity(FromKitVec(linear));
        SetAngularVelocity(FromKitVec(angular));
    }
    else
    {
        m_InScene = addToScene;
        m_Actor = actor;
        actor->setMass(std::clamp(m_Mass, kMinMass, kMaxMass));
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setGravityEnabled(m_UseGravity);
        actor->setKinematic(m_IsKinematic);
        // A first actor has no shapes yet to derive an inertia from. The unit tensor holds until
        // UpdateMassDistribution runs.
        actor->setMassSpaceInertiaTensor(physics3d::Vec3{1.0f, 1.0f, 1.0f});
        m_AppliedCollisionDetection = m_CollisionDetection;
        if (m_CollisionDetection != 0)
            actor->setContinuousRadius(0.05f);
        if (addToScene)
            scene->addActor(*actor);
    }
    // The contact bits live in the shapes' filter data, so they are written again for the shapes
    // on the new actor.
    if (addToScene)
        if (const GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetSupportedMessages());
    UpdateInterpolationRecord();
}

// Detaches the colliders, destroys the actor and drops what depends on it. The depth link is taken
// out even without an actor, and Create does not put it back: that is the work of
// UpdateDepthOrder.
void Rigidbody::ReleaseActor(bool reattachColliders)
{
    if (m_Actor != nullptr)
    {
        const std::vector<Collider*> colliders = CollidersOf(*m_Actor);
        for (Collider* collider : colliders)
            collider->Cleanup();
        physics3d::RigidDynamic* actor = m_Actor;
        // The member is cleared before the release, so nothing reached from here can find a dying
        // actor through this body.
        m_Actor = nullptr;
        m_InScene = false;
        actor->release();
        // Colliders that are disabled or on inactive objects stay without a shape.
        if (reattachColliders)
            for (Collider* collider : colliders)
                if (collider->GetGameObjectPtr() != nullptr && collider->GetGameObjectPtr()->IsActive() &&
                    collider->GetEnabled())
                    collider->Create(this);
        if (m_Interpolation != nullptr)
            m_Interpolation->link.RemoveFromList();
        m_Interpolation.reset();
        // With no actor, applied and wanted values are made equal, so a setter called with the
        // same value has nothing to do.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthLink.RemoveFromList();
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = ContactReportBits(mask);
    if (HandlesMessage(mask, kOnTriggerStay))
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->PromoteTriggerPairsOfRigidbody(*this);
    for (physics3d::Shape* shape : m_Actor->getShapes())
    {
        physics3d::FilterData data = shape->getSimulationFilterData();
        // The low byte stays and the rest is replaced: word0 of 0x1205 with bits 0x300 becomes
        // 0x305. Merging without the mask would leave bits of messages no longer handled.
        data.word0 = bits | (data.word0 & 0xFF);
        shape->setSimulationFilterData(data);
    }
}

// The inertia depends on the mass, so the whole distribution is worked out again, not just the
// mass.
void Rigidbody::SetMass(float mass)
{
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    UpdateMassDistribution();
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    // Compared with the old field, so it must come before the assignment below. A body resting in
    // the air without gravity would otherwise go on sleeping when gravity is switched on.
    if (use && !m_UseGravity)
        WakeUpIfSleeping();
    if (m_Actor != nullptr)
        m_Actor->setGravityEnabled(use);
    m_UseGravity = use;
}

// Switches between kinematic and dynamic and rebuilds the dependent colliders around the switch.
// Without an actor the wish is only stored, for Create to apply.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || m_Actor->isKinematic() == kinematic)
        return;
    // Shapes a dynamic body may not carry go before the switch and come back after it.
    std::vector<int32_t> dependents;
    // IDs are noted instead of pointers because cleaning up and creating colliders can change the
    // dependent list; an ID whose object is gone resolves to null and is passed over.
    for (Collider* collider : m_DependentColliders)
        dependents.push_back(collider->GetInstanceID());
    if (!kinematic)
        for (int32_t id : dependents)
            if (auto* collider = static_cast<Collider*>(PPtrToObject(id)))
                collider->Cleanup();
    m_Actor->setKinematic(kinematic);
    for (int32_t id : dependents)
        if (auto* collider = static_cast<Collider*>(PPtrToObject(id)))
        {
            collider->Cleanup();
            collider->CreateIfNeeded();
        }
    UpdateInterpolationRecord();
    // Runs after the switch because a kinematic body gets a mass only, whereas a dynamic one needs
    // inertia and constraints too.
    UpdateMassDistribution();
    m_IsKinematic = m_Actor->isKinematic();
    m_KinematicTargetPending = false;
    if (!m_IsKinematic)
        WakeUpIfSleeping();
}

// Puts frozen axes back where the Transform has them and takes their motion away. Position is
// handled at the centre of mass along world axes, rotation about the axes of the mass frame. It
// changes position but keeps the actor's rotation.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr)
        return;
    const Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    const physics3d::Pose massPose = m_Actor->getCMassLocalPose();
    const Vector3f massOffset = FromKitVec(massPose.p);
    const Quaternionf massRotation = FromKitQuat(massPose.q);
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const physics3d::Pose actorPose = m_Actor->getGlobalPose();
    const Quaternionf actorRotation = FromKitQuat(actorPose.q);
    Vector3f velocity = FromKitVec(m_Actor->getLinearVelocity());

    // Frozen axes of the centre of mass keep the Transform's value, the pose before the step.
    const Vector3f fromTransform = position + RotateVectorByQuat(rotation, massOffset);
    Vector3f centre = FromKitVec(actorPose.p) + RotateVectorByQuat(actorRotation, massOffset);
    const int32_t positionBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & positionBits[axis]) != 0)
        {
            // With the Transform at x = 2, the actor at x = 2.3 and no mass offset, freezing X
            // puts the centre back to 2 and clears the x velocity, while y and z keep the actor's
            // values.
            centre[axis] = fromTransform[axis];
            velocity[axis] = 0.0f;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(ToKitVec(velocity), false);

    // A zero inertia component holds the body about that axis of its mass frame.
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        const Quaternionf massFrame = actorRotation * massRotation;
        // The inertia tensor is a diagonal in the mass frame, so the angular velocity is turned
        // into that frame to clear the matching component, and turned back when it is written.
        Vector3f angular = RotateVectorByQuat(Conjugate(massFrame), FromKitVec(m_Actor->getAngularVelocity()));
        Vector3f inertia = FromKitVec(m_Actor->getMassSpaceInertiaTensor());
        const int32_t rotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        bool changed = false;
        // An axis with zero inertia is already held. It is passed over, so repeated calls do not
        // write the same state again.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & rotationBits[axis]) != 0 && inertia[axis] > 0.0f)
            {
                inertia[axis] = 0.0f;
                angular[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToKitVec(inertia));
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(ToKitVec(RotateVectorByQuat(massFrame, angular)), true);
        }
    }

    physics3d::Pose pose = actorPose;
    // The kit wants the actor's origin, so the mass offset that was added to get the centre is
    // taken off again.
    pose.p = ToKitVec(centre - RotateVectorByQuat(actorRotation, massOffset));
    m_Actor->setGlobalPose(pose);
}

// A freed axis needs its inertia back. UpdateMassDistribution computes it afresh and then zeroes
// what is still frozen; on a kinematic body this waits until it turns dynamic.
void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Freeing an axis lets a resting body move again.
    if ((m_Constraints & ~constraints) != 0)
        WakeUpIfSleeping();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Tested against the applied mode, not the wanted one, which lets AwakeAfterLoad force a pass.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Continuous detection sweeps a sphere of the body's smallest shape.
    float radius = 0.0f;
    if (mode != 0)
    {
        radius = 0.05f;
        for (physics3d::Shape* shape : m_Actor->getShapes())
        {
            const physics3d::Geometry& geometry = shape->getGeometry();
            const float size = geometry.type == physics3d::GeometryType::kBox
                                   ? std::min({geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z})
                                   : geometry.radius;
            // The first shape replaces the starting 0.05, later ones can only lower it: a box with
            // half extents 0.5, 0.1 and 1 followed by a sphere of 0.3 gives 0.1. A body without
            // shapes keeps 0.05.
            radius = radius == 0.05f ? size : std::min(radius, size);
        }
    }
    m_Actor->setContinuousRadius(radius);
    for (Collider* collider : CollidersOf(*m_Actor))
        collider->SetCollisionDetectionBits(mode);
}

// Stored on the body for the query filter and, inverted, as a disabled bit on each of its
// colliders.
void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    for (Collider* collider : CollidersOf(*m_Actor))
        collider->SetCollisionsDisabledBit(!detect);
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationRecord();
}

namespace
{
// A velocity with the axes its constraints freeze set to zero.
Vector3f ZeroFrozenAxes(Vector3f v, int constraints, int freezeX, int freezeY, int freezeZ)
{
    if (constraints & freezeX)
        v.x = 0.0f;
    if (constraints & freezeY)
        v.y = 0.0f;
    if (constraints & freezeZ)
        v.z = 0.0f;
    return v;
}
} // namespace

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKitVec(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Frozen axes are cleared before the kit sees them, so a caller cannot start a motion that the
// constraints forbid. Without an actor the value is lost, as no field keeps it.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    const Vector3f v = ZeroFrozenAxes(velocity, m_Constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    m_Actor->setLinearVelocity(ToKitVec(v));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKitVec(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    const Vector3f v = ZeroFrozenAxes(velocity, m_Constraints, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    m_Actor->setAngularVelocity(ToKitVec(v));
}

// Does nothing on a kinematic body or one outside the scene, and a zero force does not reach the
// kit.
void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_Actor->isKinematic())
        return;
    if (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f)
        return;
    KitForceMode kitMode = kKitForce;
    Vector3f kitForce = force;
    ConvertForceMode(force, mode, m_Mass, kitMode, kitForce);
    if (kitMode == kKitImpulse)
        m_Actor->addImpulse(ToKitVec(kitForce));
    else
        m_Actor->addForce(ToKitVec(kitForce));
}

// Brings four modes down to the kit's two. Those that ignore mass are multiplied by it, since the
// kit divides by it again: on mass 2 a velocity change of (0, 3, 0) becomes an impulse of (0, 6,
// 0), which adds 3 to the speed. Unknown modes count as a plain force.
void Rigidbody::ConvertForceMode(const Vector3f& force, int32_t mode, float mass, KitForceMode& kitMode,
                                 Vector3f& kitForce)
{
    kitMode = mode == kImpulse || mode == kVelocityChange ? kKitImpulse : kKitForce;
    kitForce = mode == kVelocityChange || mode == kAcceleration ? force * mass : force;
}

// Without an actor the outputs are left alone, so callers must set them first, as GetPosition and
// GetRotation do.
void Rigidbody::GetPose(Vector3f& position, Quaternionf& rotation) const
{
    if (m_Actor == nullptr)
        return;
    const physics3d::Pose pose = m_Actor->getGlobalPose();
    position = FromKitVec(pose.p);
    rotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
}

Vector3f Rigidbody::GetPosition() const
{
    // Pending Transform changes are pushed first; otherwise the pose could be older than what the
    // Transform shows.
    AutoSyncTransforms();
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    GetPose(position, rotation);
    return position;
}

Quaternionf Rigidbody::GetRotation() const
{
    AutoSyncTransforms();
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    GetPose(position, rotation);
    return rotation;
}

// Sets position, rotation or both; a null pointer keeps that part. It builds on the target already
// waiting, so setting the position and then the rotation before a step combines the two instead of
// the second undoing the first.
void Rigidbody::SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    physics3d::Pose target;
    if (!m_Actor->getKinematicTarget(target))
    {
        // With no target waiting, the current pose is the base, and it must include pending
        // Transform changes.
        AutoSyncTransforms();
        target = m_Actor->getGlobalPose();
    }
    if (position != nullptr)
        target.p = ToKitVec(*position);
    if (rotation != nullptr)
        target.q = physics3d::Quat{rotation->x, rotation->y, rotation->z, rotation->w};
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position) { SetKinematicTarget(&position, nullptr); }

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation) { SetKinematicTarget(nullptr, &rotation); }

// Moves the body at once and keeps its rotation. A kinematic body gets the target as well, because
// an older one would pull it away again in the next step.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physics3d::Pose pose = m_Actor->getGlobalPose();
    pose.p = ToKitVec(position);
    if (m_IsKinematic)
    {
        SetKinematicTargetPosition(position);
        m_KinematicTargetPending = false;
    }
    else if (m_Interpolation != nullptr)
    {
        // The pose jumps here instead of being simulated, so the interpolation record is flagged.
        m_Interpolation->reset = 1;
    }
    m_Actor->setGlobalPose(pose);
    m_Actor->wakeUp();
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // A quaternion that is not of unit length is logged and changes nothing, actor or not.
    if (!IsUnitQuaternion(rotation))
    {
        LogMessage(kRotationMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicTargetPending = false;
    }
    else if (m_Interpolation != nullptr)
    {
        m_Interpolation->reset = 1;
    }
    physics3d::Pose pose = m_Actor->getGlobalPose();
    pose.q = physics3d::Quat{rotation.x, rotation.y, rotation.z, rotation.w};
    m_Actor->setGlobalPose(pose);
    m_Actor->wakeUp();
}

// On a kinematic body this sets the target alone, so the turn happens in the next step, whereas
// SetRotation also turns it at once. A dynamic body is turned at once, but its interpolation
// record is not flagged.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        LogMessage(kRotationMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicTargetPending = false;
        return;
    }
    physics3d::Pose pose = m_Actor->getGlobalPose();
    pose.q = physics3d::Quat{rotation.x, rotation.y, rotation.z, rotation.w};
    m_Actor->setGlobalPose(pose);
    m_Actor->wakeUp();
}

// Kinematic bodies are reported as awake, and so is a body without an actor.
bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && !m_Actor->isKinematic() && m_Actor->isSleeping();
}

void Rigidbody::WakeUpIfSleeping()
{
    if (m_Actor != nullptr && !m_Actor->isKinematic() && m_InScene && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

// Works out mass and inertia from the shapes attached now, so it must run again when mass,
// constraints or the kinematic state change.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    const std::vector<physics3d::Shape*>& shapes = m_Actor->getShapes();
    // Triggers have no part in the mass: a body with nothing but triggers gets the unit tensor,
    // like one without shapes.
    const bool solid = std::any_of(shapes.begin(), shapes.end(), [](const physics3d::Shape* shape) { return !shape->isTrigger(); });
    if (solid)
    {
        m_Actor->setMassAndUpdateInertia(m_Mass);
    }
    else
    {
        // The kit keeps the centre of mass at the actor's origin, as this case asks.
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(physics3d::Vec3{1.0f, 1.0f, 1.0f});
    }
    // Must come last: the inertia just written has replaced the zeros that hold frozen axes.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Carries a changed Transform over to the actor. A kinematic body gets a target for the next step,
// and teleport also moves the actor right away. A dynamic body follows only when teleport is set.
void Rigidbody::SyncFromTransform(bool teleport)
{
    if (m_Actor == nullptr)
        return;
    const Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const physics3d::Pose target = ToKitPose(position, rotation);
    if (m_IsKinematic)
    {
        physics3d::Pose current;
        // Compared with the waiting target rather than the pose, as that is where the body is
        // already heading; an equal one is not set again.
        if (!m_Actor->getKinematicTarget(current))
            current = m_Actor->getGlobalPose();
        const Vector3f currentPosition = FromKitVec(current.p);
        const Quaternionf currentRotation(current.q.x, current.q.y, current.q.z, current.q.w);
        if (!PoseEqualsTransform(position, rotation, currentPosition, currentRotation) && m_InScene)
            m_Actor->setKinematicTarget(target);
        m_KinematicTargetPending = true;
    }
    else if (m_Interpolation != nullptr)
    {
        m_Interpolation->reset = 1;
    }
    if (teleport)
    {
        const physics3d::Pose pose = m_Actor->getGlobalPose();
        // Writing an unchanged pose would wake a resting body for nothing.
        if (!PoseEqualsTransform(position, rotation, FromKitVec(pose.p), Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w)))
        {
            m_Actor->setGlobalPose(target);
            if (!m_IsKinematic)
                m_Actor->wakeUp();
        }
    }
}

// The unconditional form used on loading: no comparison and no wake-up. In the scene a kinematic
// body gets the same pose as its target, so the next step does not move it.
void Rigidbody::SetPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    const Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const physics3d::Pose pose = ToKitPose(position, rotation);
    if (m_IsKinematic && m_InScene)
    {
        m_Actor->setKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
    m_Actor->setGlobalPose(pose);
}

// Files the body under its Transform's depth in the hierarchy. It is unlinked first, so a body
// outside the scene ends up in no list.
void Rigidbody::UpdateDepthOrder()
{
    m_DepthLink.RemoveFromList();
    if (!m_InScene)
        return;
    const Transform* transform = QueryTransform();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (transform != nullptr && manager != nullptr)
        manager->SetRigidbodyDepth(m_DepthLink, transform->GetHierarchyDepth());
}

// The record exists exactly while interpolation is on, the body is in the scene and there is a
// manager. Otherwise it is unlinked before it is destroyed, so the manager's list never keeps a
// dead entry.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Interpolate != 0 && m_InScene && manager != nullptr)
    {
        if (m_Interpolation == nullptr)
        {
            m_Interpolation = std::make_unique<RigidbodyInterpolationRecord>();
            m_Interpolation->body = this;
        }
        manager->LinkInterpolationRecord(*m_Interpolation);
        return;
    }
    if (m_Interpolation != nullptr)
        m_Interpolation->link.RemoveFromList();
    m_Interpolation.reset();
}

// Applies an animation's root motion to the body, once: the handled flag is checked on entry and
// set at the end. A kinematic body takes the movement as a change of pose, a dynamic one as a
// velocity.
void Rigidbody::OnAnimatorMoveBuiltin(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.handled)
        return;
    if (m_IsKinematic)
    {
        AutoSyncTransforms();
        SetPosition(FromKitVec(m_Actor->getGlobalPose().p) + motion.deltaPosition);
        SetRotation(motion.rotation);
    }
    else
    {
        // The motion steers the body in its own frame: it takes the motion's horizontal speed,
        // and of the vertical keeps its own share by the gravity weight.
        const Quaternionf q = GetRotation();
        const Quaternionf inverse = Conjugate(q);
        const TimeManager* time = GetTimeManager();
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const float w = motion.gravityWeight;
        // The movement of one frame becomes a speed: 0.1 units at 50 frames a second is 5 units a
        // second. Without a time manager the factor is 0, and so is the motion's speed.
        const Vector3f d = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDelta);
        const Vector3f v = RotateVectorByQuat(inverse, FromKitVec(m_Actor->getLinearVelocity()));
        // A gravity weight of 1 keeps the body's own vertical speed and 0 takes the motion's. With
        // weight 0.25, a body falling at -4 and a motion rising at 2 give -1 + 1.5 = 0.5.
        const Vector3f velocity(d.x, v.y * w + d.y * (1.0f - w), d.z);
        if (m_Actor->isGravityEnabled())
            if (const PhysicsManager* manager = GetPhysicsManagerIfExists())
                AddForce(manager->GetGravity() * -(1.0f - w), kForce);
        // Turned back to world space with the rotation read above, so this must come before
        // MoveRotation changes it.
        SetVelocity(RotateVectorByQuat(q, velocity));
        MoveRotation(motion.rotation);
    }
    motion.handled = true;
}
