// The joint base and the anchored joint: building, rebuilding and destroying the Box2D
// joint, the connected body, the break limits and the anchors.
#include "physics2d/joints/Joint2D.h"

#include <cmath>
#include <cstdio>

#include "box2d/b2_body.h"
#include "box2d/b2_joint.h"
#include "box2d/b2_world.h"
#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/init/Physics2DModule.h"
#include "physics2d/joints/AnchoredJoint2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
constexpr float kInfinity = BreakableJoint2D::kUnbreakable;

// The format must hold exactly one %s, which takes the name. Text past 511 characters is cut off,
// and a null context logs with instance ID 0.
void WarnJoint(Object* context, const char* format, const char* name)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, name);
    LogMessage(text, 0, "", __LINE__, kLogWarning, context != nullptr ? context->GetInstanceID() : 0, 0, context);
}

// NaN fails the comparison and so takes the 0 branch; a plain std::max could let it through,
// depending on argument order. 12 stays 12, -3 becomes 0.
float CheckedBreakLimit(float value) { return value > 0.0f ? value : 0.0f; }

// One bad component discards both: (2, NaN) becomes (0, 0), not (2, 0).
Vector2f FiniteAnchor(const Vector2f& p) { return std::isfinite(p.x) && std::isfinite(p.y) ? p : Vector2f(0.0f, 0.0f); }

// Every concrete joint reads the older collision switch; the class tree is complete by now.
void InitializeJoint2DClass() { RegisterFieldNameConversionForDerived("Joint2D", "m_CollideConnected", "m_EnableCollision"); }
} // namespace

// Reads back what CreateJointCommon stored. The cast is right only because a Joint2D pointer went
// in; with two base classes, the address of the BreakableJoint2D part could differ.
Joint2D* JointOf(b2Joint* joint) { return reinterpret_cast<Joint2D*>(joint->GetUserData().pointer); }

// ---------------------------------------------------------------------------------------
void Joint2D::RegisterClass()
{
    RegisterObjectClass<Joint2D>(InPhysics2DModule(ObjectClassDescription{"Joint2D", "", kJoint2DClassID, true, false, &InitializeJoint2DClass, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Joint2D)

Joint2D::Joint2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Joint(nullptr), m_EnableCollision(false), m_BreakForce(kInfinity), m_BreakTorque(kInfinity)
{
}

Joint2D::~Joint2D() = default;

void Joint2D::Reset()
{
    Super::Reset();
    m_ConnectedRigidBody.m_InstanceID = 0;
    m_EnableCollision = false;
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
}

// Repairs field values only. A joint that is already built is not touched from here, and list
// membership for breaking is not refreshed.
void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_BreakForce = CheckedBreakLimit(m_BreakForce);
    m_BreakTorque = CheckedBreakLimit(m_BreakTorque);
}

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping pass wants object references only, so it sees the one reference field and leaves
    // out the plain values.
    if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
        return;
    }
    transfer.SetVersion(kSerializeVersion);
    // Joint types without a connected body hide the two fields in the editor.
    const uint32_t connectedFlags = AcceptsConnectedBody() ? 0u : 1u;
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", connectedFlags);
    // Pads after the single bool so that the reference behind it starts on an aligned offset.
    // Moving a field across this call changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", connectedFlags);
    transfer.Transfer(m_BreakForce, "m_BreakForce", 1);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", 1);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Joint2D)

bool Joint2D::IsGameObjectActive() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// An ID whose object is gone, or is not a Rigidbody2D, yields null while the stored ID stays as it
// was. The type check is what makes the static_cast valid.
Rigidbody2D* Joint2D::GetConnectedRigidbody() const
{
    if (m_ConnectedRigidBody.m_InstanceID == 0)
        return nullptr;
    Object* o = PPtrToObject(m_ConnectedRigidBody.m_InstanceID);
    return o != nullptr && o->Is<Rigidbody2D>() ? static_cast<Rigidbody2D*>(o) : nullptr;
}

// Although const, this can create the Box2D body as a side effect, so a joint can be built before
// its Rigidbody2D has made one. The result is still null when CreateBody produces nothing.
b2Body* Joint2D::GetOwnBody() const
{
    const GameObject* go = GetGameObjectPtr();
    Rigidbody2D* own = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
    if (own == nullptr)
        return nullptr;
    if (own->GetBody() == nullptr)
        own->CreateBody();
    return own->GetBody();
}

// A connected Rigidbody2D that is unset, gone or without a body falls through to the ground body,
// so such a joint pins its own body to the world instead of failing.
b2Body* Joint2D::GetConnectedBody() const
{
    if (Rigidbody2D* connected = GetConnectedRigidbody())
    {
        if (connected->GetBody() == nullptr)
            connected->CreateBody();
        if (connected->GetBody() != nullptr)
            return connected->GetBody();
    }
    PhysicsManager2D* manager = GetPhysicsManager2D();
    return manager != nullptr ? manager->GetGroundBody() : nullptr;
}

// A second call returns at once, because m_Joint is already null. Without a manager or world the
// pointer is only dropped, since Box2D frees a world's joints along with the world.
void Joint2D::DestroyJoint()
{
    if (m_Joint == nullptr)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr && manager->GetPhysics2DWorld() != nullptr)
        manager->GetPhysics2DWorld()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
    ClearContactsOutsidePlay();
}

// The old joint has to go first: CreateJointCommon overwrites m_Joint without looking at it, which
// would leave the previous Box2D joint in the world with no owner.
void Joint2D::RecreateJoint()
{
    DestroyJoint();
    if (IsGameObjectActive() && GetEnabled())
        CreateJoint();
}

// Expects m_Joint to be null on entry. Each early return leaves it so, which means a caller must
// test m_Joint before using it.
void Joint2D::CreateJointCommon(b2JointDef& definition)
{
    if (!IsGameObjectActive())
        return;
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || manager->GetPhysics2DWorld() == nullptr || manager->IsDestroyingWorld())
        return;
    b2Body* own = GetOwnBody();
    if (own == nullptr)
    {
        WarnJoint(this, "Cannot create 2D joint on '%s' as it has no Rigidbody2D.", GetGameObjectPtr()->GetName());
        return;
    }
    b2Body* connected = GetConnectedBody();
    if (connected == nullptr)
        return;
    // Box2D requires two different bodies. This happens, for example, when the connected reference
    // names the Rigidbody2D on the joint's own GameObject.
    if (own == connected)
    {
        WarnJoint(this, "Cannot create 2D joint on '%s' as it connects to itself.\n", GetGameObjectPtr()->GetName());
        return;
    }
    definition.bodyA = SwapsBodies() ? connected : own;
    definition.bodyB = SwapsBodies() ? own : connected;
    definition.collideConnected = m_EnableCollision;
    // Must be set before CreateJoint, which copies the definition; JointOf depends on it.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = manager->GetPhysics2DWorld()->CreateJoint(&definition);
    // Box2D does not wake bodies when a joint is created, so a sleeping pair would ignore the new
    // joint until something else woke it.
    WakeBox2DBody(*own);
    WakeBox2DBody(*connected);
    RegisterBreakable();
}

// Unlinking first keeps a repeated call from linking twice and also takes out a joint whose limits
// were both raised to kInfinity. A force limit of 50 with torque at kInfinity is enough to be
// listed.
void Joint2D::RegisterBreakable()
{
    GetBreakableLink().RemoveFromList();
    if (m_BreakForce == kInfinity && m_BreakTorque == kInfinity)
        return;
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AddBreakableJoint(*this);
}

void Joint2D::SetConnectedBody(int32_t instanceID)
{
    if (!AcceptsConnectedBody())
    {
        WarnJoint(this, "The connected body for the '%s' type cannot be set.", GetType()->className);
        return;
    }
    m_ConnectedRigidBody.m_InstanceID = instanceID;
    // Runs before the rebuild because building may read body poses, as ComputeAnchors does.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    RecreateJoint();
}

void Joint2D::SetBreakForce(float value)
{
    m_BreakForce = CheckedBreakLimit(value);
    // The break limits are not part of the Box2D joint, so only the list membership is refreshed
    // and nothing is rebuilt. An unbuilt joint registers later, in CreateJointCommon.
    if (m_Joint != nullptr)
        RegisterBreakable();
}

void Joint2D::SetBreakTorque(float value)
{
    m_BreakTorque = CheckedBreakLimit(value);
    if (m_Joint != nullptr)
        RegisterBreakable();
}

void Joint2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Mode 0 rebuilds and refreshes colliders, a mode with one of these flags only rebuilds, and
    // other modes do neither here.
    if (mode != 0 && (mode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0)
        return;
    RecreateJoint();
    if (mode != 0)
        return;
    if (const GameObject* go = GetGameObjectPtr())
        if (Rigidbody2D* own = go->QueryComponent<Rigidbody2D>())
            own->RefreshColliders();
    if (Rigidbody2D* connected = GetConnectedRigidbody())
        connected->RefreshColliders();
}

void Joint2D::Deactivate(int mode)
{
    DestroyJoint();
    Super::Deactivate(mode);
}

void Joint2D::MainThreadCleanup()
{
    // Destroyed without a deactivation first: the world must not keep a joint pointing here.
    DestroyJoint();
    // DestroyJoint does not unlink the joint from the breakable list, so it is done here before
    // the component goes away.
    GetBreakableLink().RemoveFromList();
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------------------
void AnchoredJoint2D::RegisterClass()
{
    RegisterObjectClass<AnchoredJoint2D>(InPhysics2DModule(ObjectClassDescription{"AnchoredJoint2D", "", kAnchoredJoint2DClassID, true, false, nullptr, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AnchoredJoint2D)

AnchoredJoint2D::AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_AutoConfigureConnectedAnchor(true), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Anchor = FiniteAnchor(m_Anchor);
    m_ConnectedAnchor = FiniteAnchor(m_ConnectedAnchor);
}

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The anchors hold no object references, so a remapping pass ends with the base class.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x800000);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AnchoredJoint2D)

// A new anchor rebuilds a built joint; one that is not built only keeps the anchor for its
// next build.
void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint();
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    // While m_AutoConfigureConnectedAnchor is on, ComputeAnchors replaces this value whenever it
    // runs.
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint();
}

// Box2D bodies carry no scale, so the anchors are multiplied by the transform's scale here. With
// anchor (1, 0), scale 2 and an unrotated own body at (3, 0), localAnchorA is (2, 0) and the world
// point (5, 0). An unscaled, unrotated connected body at (10, 0) then gets localAnchorB (-5, 0).
void AnchoredJoint2D::ComputeAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB)
{
    const Transform* own = QueryTransform();
    const Vector3f scaleA = own != nullptr ? own->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    localAnchorA.Set(m_Anchor.x * scaleA.x, m_Anchor.y * scaleA.y);
    Rigidbody2D* connected = GetConnectedRigidbody();
    const Transform* connectedTransform = connected != nullptr ? connected->QueryTransform() : nullptr;
    const Vector3f scaleB = connectedTransform != nullptr ? connectedTransform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    if (!m_AutoConfigureConnectedAnchor)
    {
        localAnchorB.Set(m_ConnectedAnchor.x * scaleB.x, m_ConnectedAnchor.y * scaleB.y);
        return;
    }
    b2Body* bodyA = GetOwnBody();
    const b2Vec2 world = bodyA != nullptr ? b2Mul(bodyA->GetTransform(), localAnchorA) : localAnchorA;
    if (connected != nullptr)
    {
        b2Body* bodyB = GetConnectedBody();
        localAnchorB = bodyB != nullptr ? b2MulT(bodyB->GetTransform(), world) : world;
        // Dividing by the scale undoes the multiplication in the manual branch: -5 at scale 2 is
        // stored as -2.5, and gives -5 again once auto-configuration is turned off.
        m_ConnectedAnchor = Vector2f(localAnchorB.x / scaleB.x, localAnchorB.y / scaleB.y);
    }
    else
    {
        // Without a connected Rigidbody2D the world point itself serves as the anchor, with no
        // scale applied.
        localAnchorB = world;
        m_ConnectedAnchor = Vector2f(world.x, world.y);
    }
}

// Expects anchors already scaled, as ComputeAnchors returns them. Anchor (2, 0) on an unrotated
// body at (3, 0) and anchor (0, 0) on one at (10, 0) measure 5. Auto-configured anchors share one
// world point and measure about 0.
float AnchoredJoint2D::MeasureAnchorDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const
{
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    const b2Vec2 a = bodyA != nullptr ? b2Mul(bodyA->GetTransform(), localAnchorA) : localAnchorA;
    const b2Vec2 b = bodyB != nullptr ? b2Mul(bodyB->GetTransform(), localAnchorB) : localAnchorB;
    return (b - a).Length();
}
