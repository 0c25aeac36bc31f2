/*
 * Keeps two anchors a set distance apart, or no further apart than that when m_MaxDistanceOnly is
 * set, by means of a Box2D distance joint. CreateJoint turns the anchors and the distance into a
 * definition for CreateJointCommon. Later changes of distance go through ApplyDistanceToJoint into
 * the live joint, without rebuilding it.
 */
#include "physics2d/joints/DistanceJoint2D.h"

#include <algorithm>
#include <cmath>

#include "box2d/b2_distance_joint.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/init/Physics2DModule.h"

namespace
{
// Box2D's floor for a joint length (its linear slop): the shortest a rope can pull in to.
constexpr float kRopeMinLength = 0.005f;

float ClampDistance(float distance)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // the minimum.
    if (!(distance >= DistanceJoint2D::kMinDistance))
        return DistanceJoint2D::kMinDistance;
    return std::min(distance, DistanceJoint2D::kMaxDistance);
}
} // namespace

void DistanceJoint2D::RegisterClass()
{
    RegisterObjectClass<DistanceJoint2D>(InPhysics2DModule(ObjectClassDescription{"DistanceJoint2D", "", kDistanceJoint2DClassID, false, false, nullptr, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(DistanceJoint2D)

DistanceJoint2D::DistanceJoint2D(MemLabelId label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_AutoConfigureDistance(true), m_Distance(1.0f), m_MaxDistanceOnly(false)
{
    // A member of the base class cannot be set in the initializer list, so it is changed here,
    // after the base constructor has run.
    m_AutoConfigureConnectedAnchor = false;
}

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampDistance(m_Distance);
}

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    // Older joints never configured themselves.
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        m_AutoConfigureConnectedAnchor = false;
        m_AutoConfigureDistance = false;
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(DistanceJoint2D)

void DistanceJoint2D::CreateJoint()
{
    if (!IsGameObjectActive())
        return;
    if (Rigidbody2D* connected = GetConnectedRigidbody())
    {
        const GameObject* go = connected->GetGameObjectPtr();
        if (go == nullptr || !go->IsActive())
            return;
    }
    if (GetOwnBody() == nullptr)
    {
        // Let the common step say why nothing is built.
        b2DistanceJointDef definition;
        CreateJointCommon(definition);
        return;
    }
    b2DistanceJointDef definition;
    ComputeAnchors(definition.localAnchorA, definition.localAnchorB);
    // The measured distance replaces the stored one, so m_Distance afterwards tells the length
    // really used. It needs the anchors computed just above.
    if (m_AutoConfigureDistance)
        m_Distance = ClampDistance(MeasureAnchorDistance(definition.localAnchorA, definition.localAnchorB));
    definition.length = m_Distance;
    definition.maxLength = m_Distance;
    // With a distance of 2, a rope may range from 0.005 to 2, while a rod has both bounds at 2.
    definition.minLength = m_MaxDistanceOnly ? kRopeMinLength : m_Distance;
    // Zero stiffness switches off Box2D's spring, leaving the length bounds alone to hold the
    // bodies.
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    CreateJointCommon(definition);
}

void DistanceJoint2D::ApplyDistanceToJoint()
{
    if (m_Joint == nullptr)
        return;
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(m_Joint);
    if (m_MaxDistanceOnly)
    {
        // The lower bound stays at the rope minimum set when the joint was built.
        joint->SetMaxLength(m_Distance);
        return;
    }
    // Box2D keeps minimum <= maximum at each call: move the bound that makes room first.
    joint->SetLength(m_Distance);
    // Growing from 2 to 5 raises the maximum first, since a minimum of 5 would be cut back to the
    // old maximum of 2. Shrinking lowers the minimum first for the same reason.
    if (m_Distance >= joint->GetMaxLength())
    {
        joint->SetMaxLength(m_Distance);
        joint->SetMinLength(m_Distance);
    }
    else
    {
        joint->SetMinLength(m_Distance);
        joint->SetMaxLength(m_Distance);
    }
}

void DistanceJoint2D::SetDistance(float distance)
{
    // With automatic distance on, this value lasts only until CreateJoint measures again.
    m_Distance = ClampDistance(distance);
    ApplyDistanceToJoint();
}

void DistanceJoint2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAnimationAwakeFromLoad) != 0)
    {
        m_Distance = ClampDistance(m_Distance);
        ApplyDistanceToJoint();
    }
}
