/*
 * Ties one Box2D body to a component: the component's fields hold the settings, and the body
 * receives them when it is created, after loading and from the setters. CreateBody and DestroyBody
 * frame the body's life and hand colliders, joints and parent links over in a fixed order. Mass
 * flows the other way: Box2D's mass reset calls a global hook, which leads to ComputeMass, which
 * writes the result back to the body and rebuilds the freeze joints. MoveRotation borrows the
 * body's angular velocity and damping, and the pose record gives them back later.
 */
#include "physics2d/bodies/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_joint.h"
#include "box2d/b2_wheel_joint.h"
#include "box2d/b2_world.h"
#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "box2d/b2_contact.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/init/Physics2DModule.h"
#include "physics2d/joints/Joint2D.h"
#include "physics2d/settings/ClampSetting2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "player/loop/PlayerLoop.h"
#include "player/time/TimeManager.h"

namespace
{
constexpr float kBodyRadiansToDegrees = 57.29578f;
constexpr float kBodyDegreesToRadians = 0.017453292f;
// Compared with the squared linear speed, so it means roughly 0.00035 units per second there, but
// with the plain angular speed in radians. ComputeMass also uses it as the smallest central
// inertia.
constexpr float kAtRestEpsilon = 1.1920929e-7f;

constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultLinearDrag = 0.0f;
constexpr float kDefaultAngularDrag = 0.05f;
constexpr float kDefaultGravityScale = 1.0f;

void WarnWithContext(Object* context, const char* text)
{
    LogMessage(text, 0, "", __LINE__, kLogWarning, context != nullptr ? context->GetInstanceID() : 0, 0, context);
}

// A component without a game object counts as inactive.
bool IsGameObjectActive(const Tolva::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

float FixedDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Box2D's mass reset for bodies owned by a Rigidbody2D.
void ResetRigidbodyMass(b2Body* body)
{
    // The user data is the component pointer that CreateBody stored. A body with zero there has no
    // owner, and the hook leaves its mass alone.
    if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
        owner->ComputeMass();
}

} // namespace

void ClearContactsOutsidePlay()
{
    // Contacts are dropped only while the player loop's world is not running and automatic
    // simulation is on. It is called after a body or a freeze joint has been destroyed.
    if (IsPlayerLoopWorldRunning())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (settings != nullptr && settings->GetAutoSimulation() && manager != nullptr)
        manager->DestroyAllContacts();
}

namespace
{

void WakeOnLayersChanged(Object* receiver, int, MessageData&) { static_cast<Rigidbody2D*>(receiver)->SetSleepState(false); }

void OnAnimatorMoveBuiltin(Object* receiver, int, MessageData& data)
{
    // The animator passes its record through the object slot, tagged with the message's type.
    if (data.objectData != nullptr)
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.objectData));
}

void InitializeRigidbody2DClass()
{
    // The hook is one global shared by all bodies, so it is set for the class and not per
    // component. Cleanup clears it again.
    b2_massResetHook = &ResetRigidbodyMass;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kLayersChanged, &WakeOnLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin, TypeOf<RootMotionData>());
}
void CleanupRigidbody2DClass() { b2_massResetHook = nullptr; }

// Reads an older bool field; absent data leaves the target alone.
template<class TransferFunction>
bool TransferOldBool(TransferFunction& transfer, bool& value, const char* name)
{
    // Only transfer types that can tell whether a field was found take this branch. For the others
    // the old name is never passed on and the result is false, so callers keep their current
    // value.
    if constexpr (requires { transfer.DidReadLastTransfer(); })
    {
        transfer.Transfer(value, name);
        return transfer.DidReadLastTransfer();
    }
    else
    {
        (void)transfer;
        (void)value;
        (void)name;
        return false;
    }
}
} // namespace

// Values other than dynamic and kinematic, including the old value 3, become a static body.
int ToBox2DBodyType(int32_t bodyType)
{
    switch (bodyType)
    {
    case Rigidbody2D::kDynamic: return b2_dynamicBody;
    case Rigidbody2D::kKinematic: return b2_kinematicBody;
    default: return b2_staticBody;
    }
}

void SleepBox2DBody(b2Body& body) { body.SetAwake(false); }

// A static body is put to sleep instead, so callers can use this without checking the type first.
void WakeBox2DBody(b2Body& body)
{
    // Box2D's own wake restarts the sleep timer even of an awake body; an awake body here
    // keeps counting towards sleep.
    if (body.GetType() == b2_staticBody)
        SleepBox2DBody(body);
    else if (!body.IsAwake())
        body.SetAwake(true);
}

float AngleFromRotation2D(float z, float w)
{
    // A quaternion and its negation are the same rotation. Making w non-negative keeps the result
    // within half a turn either way: z = 0.7071, w = -0.7071 becomes z = -0.7071, w = 0.7071 and
    // gives -90 degrees, where the unflipped pair would give 270.
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

// ---------------------------------------------------------------------------------------
void Rigidbody2DPoseRecord::Reset(bool copySynced)
{
    // The record stays invalid until BeginStep. A held angular velocity is not touched here;
    // ApplyPendingAngularVelocity has to end that separately.
    valid = false;
    if (copySynced)
        previous = current = lastSynced;
}

void Rigidbody2DPoseRecord::BeginStep()
{
    // The last pose becomes the start of the new step. Until current is written again, both poses
    // are equal.
    previous = current;
    valid = true;
}

void Rigidbody2DPoseRecord::ApplyPendingAngularVelocity()
{
    // Ends the hold that MoveRotation began, giving back the angular velocity saved there and the
    // damping it set to zero. Without a hold there is nothing to restore, and the body's own
    // values stand.
    if (!angularHoldPending)
        return;
    // Cleared before the body is looked up, so a hold is also dropped when the body is already
    // gone.
    angularHoldPending = false;
    b2Body* b = body != nullptr ? body->GetBody() : nullptr;
    if (b == nullptr)
        return;
    if (b->GetType() != b2_staticBody && !b->IsFixedRotation())
    {
        // A zero velocity is restored without waking a sleeping body.
        if (heldAngularVelocity != 0.0f)
            b->SetAwake(true);
        b->SetAngularVelocity(heldAngularVelocity);
    }
    // Outside the check above because MoveRotation zeroes the damping even when rotation is fixed.
    b->SetAngularDamping(body->GetAngularDrag());
}

// ---------------------------------------------------------------------------------------
void Rigidbody2D::RegisterClass()
{
    ObjectClassDescription description{"Rigidbody2D", "", kRigidbody2DClassID, false, false,
                                       &InitializeRigidbody2DClass, nullptr, &CleanupRigidbody2DClass};
    description.module = kPhysics2DModuleName;
    RegisterObjectClass<Rigidbody2D>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode)
    : Tolva::Component(label, mode)
    , m_Mass(kDefaultMass)
    , m_LinearDrag(kDefaultLinearDrag)
    , m_AngularDrag(kDefaultAngularDrag)
    , m_GravityScale(kDefaultGravityScale)
    , m_Simulated(true)
    , m_UseAutoMass(false)
    , m_UseFullKinematicContacts(false)
    , m_Constraints(0)
    , m_Interpolate(kInterpolateNone)
    , m_SleepingMode(1)
    , m_CollisionDetection(0)
    , m_BodyType(kDynamic)
    , m_Body(nullptr)
    , m_FreezeJointX(nullptr)
    , m_FreezeJointY(nullptr)
    , m_ParentBody(nullptr)
{
    // The links are embedded in the component and carry a pointer back to their owner, so code
    // walking a list can get from a link to the component or its pose record.
    m_DepthLink.owner = this;
    m_PoseRecord.link.owner = &m_PoseRecord;
    m_PoseRecord.body = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // Deactivation destroyed the body; the links go with the component.
    m_DepthLink.RemoveFromList();
    m_PoseRecord.link.RemoveFromList();
}

// Restores the stored fields only. An existing body keeps its old values until AwakeAfterLoad or a
// setter passes the new ones on.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = kDefaultMass;
    m_LinearDrag = kDefaultLinearDrag;
    m_AngularDrag = kDefaultAngularDrag;
    m_GravityScale = kDefaultGravityScale;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_BodyType = kDynamic;
    m_Material.m_InstanceID = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampSettingOrDefault2D(m_Mass, kMinMass, kMaxValue, kDefaultMass);
    m_LinearDrag = ClampSettingOrDefault2D(m_LinearDrag, 0.0f, kMaxValue, kDefaultLinearDrag);
    m_AngularDrag = ClampSettingOrDefault2D(m_AngularDrag, 0.0f, kMaxValue, kDefaultAngularDrag);
    m_GravityScale = ClampSettingOrDefault2D(m_GravityScale, -kMaxValue, kMaxValue, kDefaultGravityScale);
    // The unsigned cast lets one comparison reject both ends of the range: -1 turns into
    // 4294967295 and fails like 3 does.
    if (uint32_t(m_Interpolate) >= 3)
        m_Interpolate = kInterpolateNone;
    if (uint32_t(m_SleepingMode) >= 3)
        m_SleepingMode = 1;
    if (uint32_t(m_CollisionDetection) >= 2)
        m_CollisionDetection = 0;
    // 3 was a static body to Box2D only; it now is one to the component too.
    if (m_BodyType == 3)
        m_BodyType = kStatic;
    else if (uint32_t(m_BodyType) >= 4)
        m_BodyType = kDynamic;
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_BodyType, "m_BodyType", kMetaReferenceField);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    // The bools above can leave the data off a four-byte boundary, so it is padded before the
    // floats. Moving a field across this point changes the layout.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", 0xC00000);
    // The old fields are read after the current ones so that they win over the defaults. Data of
    // version 1 passes through both blocks: a true m_FixedAngle adds kFreezeRotation, and a true
    // m_IsKinematic makes the body kinematic.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool fixedAngle = false;
        // Only the rotation bit changes; the position bits read above are kept.
        if (TransferOldBool(transfer, fixedAngle, "m_FixedAngle"))
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        bool isKinematic = false;
        if (TransferOldBool(transfer, isKinematic, "m_IsKinematic"))
            m_BodyType = isKinematic ? kKinematic : kDynamic;
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Rigidbody2D)

// ---------------------------------------------------------------------------------------
void Rigidbody2D::CreateBody()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    // Calling this twice is harmless, and without a physics world the component simply stays
    // without a body.
    if (m_Body != nullptr || manager == nullptr || manager->GetPhysics2DWorld() == nullptr)
        return;
    b2BodyDef def;
    def.type = b2BodyType(ToBox2DBodyType(m_BodyType));
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    // Sleeping mode 0 forbids sleep and mode 2 starts the body asleep. A static body may sleep
    // whatever the mode and starts asleep.
    def.allowSleep = m_BodyType == kStatic || m_SleepingMode != 0;
    def.awake = m_BodyType != kStatic && m_SleepingMode != 2;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = m_Simulated;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // For an inactive object the body is made at the origin with angle zero, and lastSynced keeps
    // its earlier pose.
    if (IsGameObjectActive(*this))
        if (Transform* transform = QueryTransform())
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            def.position.Set(position.x, position.y);
            def.angle = AngleFromRotation2D(rotation.z, rotation.w);
            m_PoseRecord.lastSynced.position = position;
            m_PoseRecord.lastSynced.rotation = rotation;
        }
    // The class installs the hook; a body made after something else replaced it still
    // gets its mass computed here.
    b2_massResetHook = &ResetRigidbodyMass;
    m_Body = manager->GetPhysics2DWorld()->CreateBody(&def);
    // m_Body has to be assigned before this call, since the hook leads to ComputeMass, which
    // dereferences it. For a dynamic body this also creates the freeze joints.
    m_Body->ResetMassData();
    // Previous and current both take the pose just read, so no blend can start from a pose of an
    // earlier body.
    m_PoseRecord.Reset(true);
    manager->AddRigidbody(*this);
    manager->RegisterRigidbodyTransform(*this);
    FindParentBody(nullptr);
    // Colliders already built on another body below this one move here.
    ReattachChildColliders();
}

void Rigidbody2D::DestroyBody(int mode)
{
    if (m_Body == nullptr)
        return;
    // This component can still be found on its object, so it is passed as the one to skip;
    // otherwise the bodies below would link to it again. Mode 2 leaves those links alone.
    if (mode != 2)
        RelinkChildBodies(this);
    PhysicsManager2D* owner = GetPhysicsManager2D();
    if (owner != nullptr)
        owner->GetContacts().StopPendingCallbacks(this);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) > 0)
    {
        // Instance IDs are kept instead of pointers, so a collider that disappears while another
        // is being rebuilt is skipped and not dereferenced.
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (Collider2D* collider : colliders)
            ids.push_back(collider->GetInstanceID());
        const bool active = IsGameObjectActive(*this);
        for (int32_t id : ids)
            if (Collider2D* collider = static_cast<Collider2D*>(InstanceIDToLoadedObject(id)))
            {
                // While the object is active its colliders outlive the body and are built again.
                // On an inactive object their shapes are destroyed.
                if (active)
                    collider->RecreateCollider(this);
                else
                    collider->DestroyShapes(Collider2D::kDeactivate, mode != 2);
            }
    }
    if (owner != nullptr)
        owner->GetContacts().ForgetBody(*this);
    // Destroys the freeze joints without making new ones. It comes after the colliders because a
    // mass reset caused by their removal can create the joints again through ComputeMass, and
    // before the body because Box2D frees a body's joints with it, which would leave both pointers
    // dangling.
    UpdateConstraints(true);
    // The joint components attached to the body let go of their Box2D joints first: the
    // body's destruction would free them behind their owners' backs.
    if (m_Body != nullptr && m_Body->GetJointList() != nullptr)
    {
        dynamic_array<int32_t> joints(kMemTempAlloc);
        for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
            if (Joint2D* joint = JointOf(edge->joint))
                joints.push_back(joint->GetInstanceID());
        for (int32_t id : joints)
            if (Joint2D* joint = static_cast<Joint2D*>(InstanceIDToLoadedObject(id)))
                joint->DestroyJoint();
    }
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr && manager->GetPhysics2DWorld() != nullptr)
        manager->GetPhysics2DWorld()->DestroyBody(m_Body);
    // Cleared only now, since the steps above still reach the body through this field, including
    // any mass reset that ends in ComputeMass.
    m_Body = nullptr;
    ClearContactsOutsidePlay();
    if (manager != nullptr)
    {
        manager->RemoveRigidbody(*this);
        manager->UnregisterRigidbodyTransform(*this);
    }
}

void Rigidbody2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (IsGameObjectActive(*this) && m_Body == nullptr)
        CreateBody();
    if ((mode & 0x7) == 0)
    {
        if (m_Body != nullptr)
            m_Body->SetEnabled(m_Simulated);
        // The loaded type is already in the field, so without force the call would see no change
        // and return before touching the body.
        SetBodyType(m_BodyType, true);
        // SetMass refuses a value under auto-mass and logs a warning, so the recalculation is
        // started directly here.
        if (m_UseAutoMass)
        {
            if (m_Body != nullptr)
                m_Body->ResetMassData();
        }
        else
            SetMass(m_Mass);
        m_LinearDrag = ClampSettingOrDefault2D(m_LinearDrag, 0.0f, kMaxValue, kDefaultLinearDrag);
        m_AngularDrag = ClampSettingOrDefault2D(m_AngularDrag, 0.0f, kMaxValue, kDefaultAngularDrag);
        if (m_Body != nullptr)
        {
            m_Body->SetLinearDamping(m_LinearDrag);
            if (!m_PoseRecord.angularHoldPending)
                m_Body->SetAngularDamping(m_AngularDrag);
        }
        SetGravityScale(m_GravityScale);
        m_PoseRecord.Reset(true);
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
        // Mode 0 wakes the body on each pass through here. In the other modes the sleep state is
        // set only on activation: asleep for mode 2, awake for mode 1.
        if (m_SleepingMode == 0)
            SetSleepState(false);
        else if (mode & kActivateAwakeFromLoad)
            SetSleepState(m_SleepingMode == 2);
    }
    // Colliders and bodies below may have been linked to a body higher up before this one existed,
    // so both are looked up again.
    if (mode & kInstantiateOrCreateFromCodeAwakeFromLoad)
    {
        ReattachChildColliders();
        RelinkChildBodies(nullptr);
    }
    if (mode == 0 || (mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kAnimationAwakeFromLoad)))
    {
        SetMaterial(m_Material.m_InstanceID);
        RefreshColliders();
        FindParentBody(nullptr);
    }
}

void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const int32_t previous = m_BodyType;
    m_BodyType = type;
    // Without a body the type is only stored, and CreateBody picks it up later.
    if ((!force && previous == type) || m_Body == nullptr)
        return;
    if (PhysicsManager2D* manager = GetPhysicsManager2D(); manager != nullptr && previous != type)
        manager->GetContacts().StopPendingCallbacks(this);
    // Contacts are marked while the present fixtures still exist; the loop below rebuilds them.
    // m_BodyType already holds the new type at that point.
    RemoveColliderContacts();
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateCollider(nullptr);
    m_Body->SetType(b2BodyType(ToBox2DBodyType(type)));
    m_PoseRecord.Reset(true);
    // Runs after SetType so that the new type decides: a body that is now static gets its damping
    // back but no velocity.
    m_PoseRecord.ApplyPendingAngularVelocity();
    // ComputeMass rebuilds the freeze joints for dynamic bodies only. This call also covers
    // kinematic bodies, which need them, and static ones, which must lose them.
    UpdateConstraints(false);
    RefreshColliders();
    FindParentBody(nullptr);
}

void Rigidbody2D::SetSimulated(bool value, bool resetPoses)
{
    m_Simulated = value;
    if (m_Body == nullptr)
        return;
    // The transform may have moved while the body was disabled. The body takes that pose before
    // SetEnabled, so it enters the simulation there and not at its old place.
    if (value && resetPoses)
    {
        m_PoseRecord.Reset(true);
        m_PoseRecord.ApplyPendingAngularVelocity();
        if (Transform* transform = QueryTransform())
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            m_Body->SetTransform(b2Vec2(position.x, position.y), AngleFromRotation2D(rotation.z, rotation.w));
        }
    }
    m_Body->SetEnabled(value);
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarnWithContext(this, "Mass cannot be set on the rigid-body when it is using auto-mass.");
        return;
    }
    m_Mass = ClampSettingOrDefault2D(mass, kMinMass, kMaxValue, kDefaultMass);
    // The mass is not written to the body directly: the reset runs ComputeMass, which scales the
    // inertia to match the new value.
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = ClampSettingOrDefault2D(drag, 0.0f, kMaxValue, kDefaultLinearDrag);
    if (m_Body != nullptr)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampSettingOrDefault2D(scale, -kMaxValue, kMaxValue, kDefaultGravityScale);
    // Differences up to a millionth are stored but not passed on, so setting the same scale again
    // does not wake a sleeping body.
    if (m_Body == nullptr || std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 0.000001f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // Going from 0 to 1 must wake the body or it would hang in the air. Going from 1 to 0 leaves a
    // sleeping body asleep.
    if (m_GravityScale != 0.0f)
        WakeBox2DBody(*m_Body);
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(mode != 0);
    if (mode == 0)
        WakeBox2DBody(*m_Body);
    m_Body->SetStartAsleep(mode == 2);
    // Putting a Box2D body to sleep zeroes its velocities, so a moving body is left to come to
    // rest by itself and is not stopped dead.
    if (mode == 2 && m_Body->GetLinearVelocity().LengthSquared() < kAtRestEpsilon &&
        std::fabs(m_Body->GetAngularVelocity()) < kAtRestEpsilon)
        SleepBox2DBody(*m_Body);
}

void Rigidbody2D::SetSleepState(bool asleep)
{
    if (m_Body == nullptr)
        return;
    if (asleep)
        SleepBox2DBody(*m_Body);
    else
        WakeBox2DBody(*m_Body);
}

// Without a body the answer is false.
bool Rigidbody2D::IsSleeping() const { return m_Body != nullptr && !m_Body->IsAwake(); }

void Rigidbody2D::WakeBody()
{
    if (m_Body != nullptr)
        WakeBox2DBody(*m_Body);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_BodyType == kStatic)
    {
        WarnWithContext(this, "Cannot use 'velocity' on a static body.");
        return;
    }
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    const b2Vec2 v(velocity.x, velocity.y);
    // A zero velocity stops the body without waking it.
    if (v.LengthSquared() > 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(v);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return 0.0f;
    // During a hold the body spins at the speed MoveRotation chose, so the saved velocity is
    // reported instead. The result is in degrees per second: 3.14159 radians give 180.
    const float omega = m_PoseRecord.angularHoldPending ? m_PoseRecord.heldAngularVelocity : m_Body->GetAngularVelocity();
    return omega * kBodyRadiansToDegrees;
}

void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    const b2Vec2 f(force.x, force.y);
    // An impulse changes the velocity at once, while a force is gathered and acts over the next
    // step. Any mode other than kImpulse counts as a force.
    if (mode == kImpulse)
        m_Body->ApplyLinearImpulseToCenter(f, true);
    else
        m_Body->ApplyForceToCenter(f, true);
}

void Rigidbody2D::AddTorque(float torque, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    if (mode == kImpulse)
        m_Body->ApplyAngularImpulse(torque, true);
    else
        m_Body->ApplyTorque(torque, true);
}

// Turns the body by giving it the angular velocity that covers the remaining angle in one fixed
// step, so it still passes through the solver and is not teleported. The angle is in degrees.
void Rigidbody2D::MoveRotation(float angle)
{
    if (m_BodyType == kStatic)
    {
        WarnWithContext(this, "Cannot use 'MoveRotation' on a static body.");
        return;
    }
    if (m_Body == nullptr)
        return;
    // Transform changes still waiting must reach the body before its angle is read.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    const float target = angle * kBodyDegreesToRadians;
    const float current = m_Body->GetAngle();
    // Wraps the difference to the shorter way round. From 170 to -170 degrees the plain difference
    // is -340, and this gives 20.
    const float delta = std::atan2(std::sin(target - current), std::cos(target - current));
    // A second call before the hold ends must not save the velocity set by the first one, or the
    // body's real spin would be lost.
    if (!m_PoseRecord.angularHoldPending)
        m_PoseRecord.heldAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        // A turn of 90 degrees in a step of 0.02 seconds needs 1.5708 / 0.02 = 78.54 radians per
        // second.
        const float omega = delta / FixedDeltaTime();
        if (omega * omega > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(omega);
    }
    // Damping would slow the spin within the step and leave the body short of the target.
    m_Body->SetAngularDamping(0.0f);
    m_PoseRecord.angularHoldPending = true;
}

void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    // A record that is already handled is ignored, so the same motion is not applied twice.
    if (m_Body == nullptr || m_BodyType == kStatic || motion.handled)
        return;
    const float targetAngle = AngleFromRotation2D(motion.rotation.z, motion.rotation.w);
    if (m_BodyType == kKinematic)
    {
        // The position is a delta added to where the body is, while the rotation is absolute.
        const b2Vec2 p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(p.x + motion.deltaPosition.x, p.y + motion.deltaPosition.y), targetAngle);
    }
    else
    {
        Transform* transform = QueryTransform();
        const Quaternionf r = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
        const b2Vec2 c = m_Body->GetLinearVelocity();
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (m_GravityScale > 0.0f && settings != nullptr)
        {
            // Cancels the part of gravity that the animation takes over. With scale 1, mass 2 and
            // gravityWeight 0.25 the factor is -1.5, so a gravity of -9.81 gives an upward force
            // of 14.715 against a weight of 19.62.
            const float scale = m_GravityScale * m_Mass * -(1.0f - motion.gravityWeight);
            AddForce(Vector2f(settings->GetGravity().x * scale, settings->GetGravity().y * scale), kForce);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            TimeManager* time = GetTimeManager();
            // Without a time manager the animation contributes no velocity.
            const float inverseStep = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
            const Vector3f v = motion.deltaPosition * inverseStep;
            // For a unit quaternion the conjugate is the inverse. It takes the velocities into the
            // object's own frame, so that only its own up axis is blended.
            const Quaternionf inverse(-r.x, -r.y, -r.z, r.w);
            Vector3f l = RotateVectorByQuat(inverse, v);
            const Vector3f k = RotateVectorByQuat(inverse, Vector3f(c.x, c.y, 0.0f));
            // Weight 1 keeps the body's own vertical speed and weight 0 takes the animation's.
            // With weight 0.25, a body speed of -4 and an animation speed of 2 the result is -1 +
            // 1.5 = 0.5.
            l.y = motion.gravityWeight * k.y + (1.0f - motion.gravityWeight) * l.y;
            const Vector3f world = RotateVectorByQuat(r, l);
            const b2Vec2 velocity(world.x, world.y);
            if (velocity.LengthSquared() > 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(velocity);
        }
        MoveRotation(targetAngle * kBodyRadiansToDegrees);
    }
    WakeBody();
    motion.handled = true;
}

void Rigidbody2D::UpdateConstraints(bool skipCreation)
{
    if (m_Body == nullptr)
        return;
    // Has to come before the joints are destroyed. When the flag changes, Box2D resets the mass,
    // which re-enters this method through ComputeMass and can create joints; the loop below
    // removes those too. The nested call finds the flag unchanged, so the recursion ends there.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    b2World* world = m_Body->GetWorld();
    for (b2Joint** joint : {&m_FreezeJointX, &m_FreezeJointY})
        if (*joint != nullptr)
        {
            world->DestroyJoint(*joint);
            *joint = nullptr;
            ClearContactsOutsidePlay();
        }
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (skipCreation || m_BodyType == kStatic || manager == nullptr || manager->GetGroundBody() == nullptr)
        return;
    // A wheel joint without a spring keeps the body on the line through its centre along
    // the axis, leaving rotation and motion along the axis free.
    auto makeJoint = [&](const b2Vec2& axis) {
        b2WheelJointDef def;
        // Anchored at the present centre of mass, so the body is held at the coordinate it has
        // now.
        def.Initialize(manager->GetGroundBody(), m_Body, m_Body->GetWorldCenter(), axis);
        // Box2D otherwise stops jointed bodies from colliding, and the body would fall through
        // anything attached to the ground body.
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        return world->CreateJoint(&def);
    };
    // The axis is the direction that stays free, so freezing X uses the vertical axis and freezing
    // Y the horizontal one. With both joints only rotation is left.
    if (m_Constraints & kFreezePositionX)
        m_FreezeJointX = makeJoint(b2Vec2(0.0f, 1.0f));
    if (m_Constraints & kFreezePositionY)
        m_FreezeJointY = makeJoint(b2Vec2(1.0f, 0.0f));
}

// Reached through the mass reset hook. The fixtures supply the centre and the spread of mass; the
// total comes from m_Mass unless auto-mass takes it from the fixtures.
void Rigidbody2D::ComputeMass()
{
    b2Body& body = *m_Body;
    if (body.GetType() != b2_dynamicBody)
    {
        // Box2D's own reset gives static and kinematic bodies no mass.
        b2MassResetHook* hook = b2_massResetHook;
        // With the hook still set, the reset would call this method again without end. It is put
        // back straight after.
        b2_massResetHook = nullptr;
        body.ResetMassData();
        b2_massResetHook = hook;
        return;
    }
    float computedMass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        // Sensors and fixtures without density add neither mass nor inertia.
        if (f->GetDensity() == 0.0f || f->IsSensor())
            continue;
        const b2MassData& data = f->GetStoredMassData();
        computedMass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    // The sum is weighted by mass: 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3. Without any mass the
    // centre stays at the origin, and the total becomes 1 to avoid dividing by zero.
    if (computedMass > 0.0f)
        centre *= 1.0f / computedMass;
    else
        computedMass = 1.0f;
    if (m_UseAutoMass)
    {
        // Auto-mass overwrites the stored field, so the component then reports the computed mass.
        m_Mass = ClampSetting2D(computedMass, kMinMass, kMaxValue);
        computedMass = m_Mass;
    }
    b2MassData result;
    result.mass = m_Mass;
    result.center = centre;
    result.area = 0.0f;
    if (body.IsFixedRotation())
        result.I = 0.0f;
    else
    {
        float centralInertia = 1.0f;
        // The fixtures' inertia is about the body's origin, so the centre's share is removed
        // before scaling to the real mass. Inertia 40, computed mass 4 and centre x = 3 leave 40 -
        // 36 = 4; for m_Mass 2 that becomes 2. The lower limit keeps rounding from producing zero
        // or less.
        if (inertia > 0.0f)
            centralInertia = std::max(inertia - computedMass * b2Dot(centre, centre), kAtRestEpsilon) * m_Mass / computedMass;
        // Box2D expects the inertia about the origin, so the share is added back for the real
        // mass: 2 + 2 * 9 = 20 in the same example.
        result.I = centralInertia + m_Mass * b2Dot(centre, centre);
    }
    body.SetMassData(&result);
    // The centre of mass may have moved, and the freeze joints are anchored to it.
    UpdateConstraints(false);
}

// Takes the nearest body above this one, active or not. A static body gets no parent.
void Rigidbody2D::FindParentBody(const Rigidbody2D* excluded)
{
    m_ParentBody = nullptr;
    if (m_BodyType == kStatic)
        return;
    Transform* transform = QueryTransform();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Rigidbody2D* body = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
        if (body != nullptr && body != excluded)
        {
            m_ParentBody = body;
            return;
        }
    }
}

namespace
{
void RelinkBelow(Transform& transform, const Rigidbody2D* excluded)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        GameObject* go = child.GetGameObjectPtr();
        // The search stops at the first body on each branch: bodies further down find that one or
        // a nearer one first, so their link cannot change.
        if (Rigidbody2D* body = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr)
            body->FindParentBody(excluded);
        else
            RelinkBelow(child, excluded);
    }
}
} // namespace

void Rigidbody2D::RelinkChildBodies(const Rigidbody2D* excluded)
{
    if (Transform* transform = QueryTransform())
        RelinkBelow(*transform, excluded);
}

Rigidbody2D* FindRigidbody2DForCollider(GameObject* go, const Rigidbody2D* excluded)
{
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Starts at the collider's own object, unlike FindParentBody, and passes over bodies on
    // inactive objects as well as the excluded one.
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        Rigidbody2D* body = owner != nullptr ? owner->QueryComponent<Rigidbody2D>() : nullptr;
        if (body != nullptr && body != excluded && owner->IsActive())
            return body;
    }
    return nullptr;
}

size_t Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr || m_Body->GetFixtureList() == nullptr)
        return 0;
    // Entries the caller already had in the list are neither sorted nor counted.
    const size_t start = out.size();
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (Collider2D* collider = reinterpret_cast<Collider2D*>(f->GetUserData().pointer))
            out.push_back(collider);
    // A collider with several fixtures turns up once per fixture, and sorting brings the copies
    // together for unique: fixtures of A, B and A give two entries. The resulting order follows
    // addresses, not creation.
    std::sort(out.begin() + start, out.end());
    out.resize(size_t(std::unique(out.begin() + start, out.end()) - out.begin()));
    return out.size() - start;
}

void Rigidbody2D::RemoveColliderContacts()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (manager == nullptr || GetAttachedColliders(colliders) == 0)
        return;
    // The contacts are only marked here, not destroyed.
    for (Collider2D* collider : colliders)
        manager->GetContacts().MarkContactsForRefresh(*collider);
}

void Rigidbody2D::RefreshColliders()
{
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (m_Body == nullptr || GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().empty())
            continue;
        collider->RefreshContacts();
        // A static body does not wake, so the bodies touching it are woken instead; one asleep on
        // top of it would otherwise not react to the change.
        if (m_BodyType == kStatic)
            for (b2ContactEdge* edge = m_Body->GetContactList(); edge != nullptr; edge = edge->next)
                if (!edge->contact->IsKeptDisabled())
                {
                    edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
                    edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
                }
    }
    WakeBox2DBody(*m_Body);
}

void Rigidbody2D::SetUseFullKinematicContacts(bool value)
{
    if (value == m_UseFullKinematicContacts)
        return;
    // Stored before the refresh so that the contacts are evaluated with the new value.
    m_UseFullKinematicContacts = value;
    RefreshColliders();
}

void Rigidbody2D::SetMaterial(int32_t instanceID)
{
    m_Material.m_InstanceID = instanceID;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->ApplyMaterial();
}

namespace
{
void CollectRegisteredColliders(Transform& transform, dynamic_array<int32_t>& ids)
{
    GameObject* go = transform.GetGameObjectPtr();
    // An inactive object ends the search for its whole subtree, since nothing below it can be
    // active.
    if (go == nullptr || !go->IsActive())
        return;
    for (int c = 0; c < go->GetComponentCount(); ++c)
    {
        Tolva::Component& component = go->GetComponentAtIndex(c);
        if (component.Is<Collider2D>() && static_cast<Collider2D&>(component).IsAddedToManager())
            ids.push_back(component.GetInstanceID());
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRegisteredColliders(transform.GetChild(i), ids);
}
} // namespace

void Rigidbody2D::ReattachChildColliders()
{
    Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    // The IDs are gathered first and looked up one by one, because moving a collider to another
    // body may change what the walk would see. Colliders below other bodies are included too, and
    // each finds its own body again.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectRegisteredColliders(*transform, ids);
    for (int32_t id : ids)
        if (Collider2D* collider = static_cast<Collider2D*>(InstanceIDToLoadedObject(id)))
            collider->ReevaluateBody();
}

void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    // The old pose cannot be used, so the body restarts at the origin. Its velocities are cleared
    // as well, or they could carry the bad values into the next step.
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
    // The joints were built for the former pose and have to be set up again for the new one.
    RecreateAttachedJoints();
}

void Rigidbody2D::RecreateAttachedJoints()
{
    if (m_Body == nullptr || m_Body->GetJointList() == nullptr)
        return;
    // Rebuilding changes the body's joint list: collect the components first.
    dynamic_array<int32_t> joints(kMemTempAlloc);
    // Joints for which JointOf finds no component are passed over.
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
        if (Joint2D* joint = JointOf(edge->joint))
            joints.push_back(joint->GetInstanceID());
    for (int32_t id : joints)
        if (Joint2D* joint = static_cast<Joint2D*>(InstanceIDToLoadedObject(id)))
            joint->RecreateJoint();
}
