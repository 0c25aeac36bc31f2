// The three primitive colliders: their fields, the geometry computed from them and the
// Transform's lossy scale, and the pose of the shape (the centre, for the capsule also the
// axis rotation).
#include <algorithm>
#include <cmath>

#include "graphics/renderer/RendererLocalBounds.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferFlags.h"

namespace
{
// Lower bounds for the computed dimensions, so that a zero size or a zero scale still gives the
// kit a shape with some volume.
constexpr float kMinHalfExtent = 1.1920929e-7f;
constexpr float kMinDimension = 1e-5f;
constexpr uint32_t kDirectionMetaFlags = 0x800000u;

// The world pose of a centre in the Transform's local space, with an extra rotation.
ColliderPose CenterPose(const Transform* transform, const Vector3f& center, const Quaternionf& extra)
{
    ColliderPose pose{center, extra};
    if (transform != nullptr)
    {
        // TransformPoint applies the scale to the centre as well, while the size is scaled
        // separately in the geometry. The extra rotation stands on the right, so it acts in local
        // space before the Transform's own.
        pose.position = transform->TransformPoint(center);
        pose.rotation = transform->GetRotation() * extra;
    }
    return pose;
}

physics3d::Vec3 PrimitiveVec(const Vector3f& v)
{
    return physics3d::Vec3{v.x, v.y, v.z};
}

template<class T>
void RegisterPrimitive(const char* name, int32_t classID)
{
    ObjectClassDescription description{name, "", classID, false, false, nullptr, nullptr, nullptr};
    description.module = "Physics";
    RegisterObjectClass<T>(description);
}
} // namespace

// ---- Box ----------------------------------------------------------------------------------------
void BoxCollider::RegisterClass()
{
    RegisterPrimitive<BoxCollider>("BoxCollider", kBoxColliderClassID);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

BoxCollider::~BoxCollider()
{
    // The records are members of this object, so they have to leave the warning queue before their
    // memory goes.
    m_NegativeScaleWarning.link.RemoveFromList();
    m_StaticBatchingWarning.link.RemoveFromList();
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    // Version 1 data holds half sizes under another name: extents of 0.5 become a size of 1. If
    // the field was not read, m_Size keeps its value.
    if (TransferFunction::kIsConverting && transfer.IsOldVersion(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents", kMetaVectorValue);
        if (transfer.DidReadLastTransfer())
            m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size", kMetaVectorValue);
    }
    transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(BoxCollider)

void BoxCollider::Reset()
{
    Super::Reset();
    // Only the fields are reset here; a live shape takes them over when AwakeAfterLoad runs them
    // through the setters.
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::SmartReset()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    // Without renderer bounds to fit, the box falls back to the unit cube of a new collider.
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
    {
        SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // The bounds hold half sizes and m_Size the full one, hence the doubling. The setters also
    // update a live shape.
    SetSize(bounds.extent * 2.0f);
    SetCenter(bounds.center);
    // A batched renderer's mesh is the combined one: the box fitted to it is not the object's.
    m_StaticBatchingWarning.link.RemoveFromList();
    if (IsRendererPartOfStaticBatch(*go) && m_Shape != nullptr)
        QueueWarning(m_StaticBatchingWarning, kStaticBatchingMessage, true);
}

void BoxCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Loaded fields are pushed into an existing shape before the base class refreshes the mass.
    // Without a shape nothing is needed, since Create reads the fields.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeAfterLoad(mode);
}

void BoxCollider::MainThreadCleanup()
{
    m_NegativeScaleWarning.link.RemoveFromList();
    m_StaticBatchingWarning.link.RemoveFromList();
    Super::MainThreadCleanup();
}

// Scales the size per axis, takes the magnitude and halves it: size 2 at scale -3 gives -6 and a
// half extent of 3. The sign is noted for the warning only.
Vector3f BoxCollider::ComputeHalfExtents()
{
    const Vector3f scale = GetLossyScale();
    const float values[3] = {m_Size.x * scale.x, m_Size.y * scale.y, m_Size.z * scale.z};
    bool negative = false;
    float half[3];
    for (int i = 0; i < 3; ++i)
    {
        // The product is tested, so a negative size under a negative scale cancels out and does
        // not count.
        negative = negative || values[i] < 0.0f;
        half[i] = std::max(std::fabs(values[i]) * 0.5f, kMinHalfExtent);
    }
    m_NegativeScaleWarning.link.RemoveFromList();
    // The old record is unlinked on each call and a new one is queued only for an existing shape.
    // During Create there is none yet, so a call from there only clears.
    if (m_Shape != nullptr && negative)
        QueueWarning(m_NegativeScaleWarning, kNegativeScaleMessage, true);
    return Vector3f(half[0], half[1], half[2]);
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    // The old shape has to go first, as the base class would overwrite m_Shape without detaching
    // it.
    if (m_Shape != nullptr)
        Cleanup();
    CreateWithGeometry(physics3d::Geometry::Box(PrimitiveVec(ComputeHalfExtents())), ignore);
}

void BoxCollider::Cleanup()
{
    // Warnings still waiting speak of the shape being removed, so they are dropped with it.
    m_NegativeScaleWarning.link.RemoveFromList();
    m_StaticBatchingWarning.link.RemoveFromList();
    Super::Cleanup();
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // The geometry is replaced on the same shape, which keeps its actor, flags and filter data.
    // The body's mass distribution follows the new volume.
    SetGeometry(physics3d::Geometry::Box(PrimitiveVec(ComputeHalfExtents())));
    UpdateRigidbodyMass();
}

ColliderPose BoxCollider::GetShapeWorldPose() const
{
    return CenterPose(QueryTransform(), m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return GetShapeWorldPose().position;
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    // The half extents depend on size and scale alike, so a new size takes the same path as a new
    // scale.
    ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // True asks for a mass update even when the collider sits on the body's own object, because
    // the centre has moved relative to the body.
    TransformChanged(true);
}

// ---- Sphere -------------------------------------------------------------------------------------
void SphereCollider::RegisterClass()
{
    RegisterPrimitive<SphereCollider>("SphereCollider", kSphereColliderClassID);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
    {
        SetRadius(0.5f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // The largest half size reaches the faces of the longest axis but not the corners: for extents
    // (1,1,1) the radius is 1, while a corner lies about 1.73 from the centre.
    SetRadius(std::max({bounds.extent.x, bounds.extent.y, bounds.extent.z}));
    SetCenter(bounds.center);
}

void SphereCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeAfterLoad(mode);
}

float SphereCollider::ComputeRadius() const
{
    const Vector3f scale = GetLossyScale();
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return std::max(std::fabs(m_Radius * largest), kMinDimension);
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    CreateWithGeometry(physics3d::Geometry::Sphere(ComputeRadius()), ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    SetGeometry(physics3d::Geometry::Sphere(ComputeRadius()));
    UpdateRigidbodyMass();
}

ColliderPose SphereCollider::GetShapeWorldPose() const
{
    return CenterPose(QueryTransform(), m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return GetShapeWorldPose().position;
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    TransformChanged(true);
}

// ---- Capsule ------------------------------------------------------------------------------------
void CapsuleCollider::RegisterClass()
{
    RegisterPrimitive<CapsuleCollider>("CapsuleCollider", kCapsuleColliderClassID);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction", kDirectionMetaFlags);
    transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        // Fits an upright capsule: the radius comes from the wider of X and Z, the height from Y.
        // Extents (0.5,1,0.3) give radius 0.5 and height 2.
        SetRadius(std::max(bounds.extent.x, bounds.extent.z));
        SetHeight(bounds.extent.y * 2.0f);
        SetCenter(bounds.center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
    m_Direction = 1;
    TransformChanged(true);
}

void CapsuleCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Each of these setters recomputes from the fields as they stand, the loaded direction
        // included, so no mix of old and new values remains at the end.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(true);
    }
    Super::AwakeAfterLoad(mode);
}

// Turns the full height, caps included, into radius and cylinder length. Radius 0.5 and height 2
// along Y at scale (1,3,2) give h = 6 and r = 0.5 * 2 = 1, so the cylinder is 6 - 2 = 4.
CapsuleCollider::Dimensions CapsuleCollider::ComputeDimensions() const
{
    const Vector3f scale = GetLossyScale();
    const float s[3] = {scale.x, scale.y, scale.z};
    // Only 0, 1 and 2 name an axis; any other stored value is treated as X.
    const int axis = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    const float h = std::fabs(m_Height * s[axis]);
    // The modulo picks the two axes across the capsule: for axis 2 these are 0 and 1. The larger
    // scale of the two wins, so the cross-section stays round.
    const float r = m_Radius * std::max(std::fabs(s[(axis + 1) % 3]), std::fabs(s[(axis + 2) % 3]));
    // When the caps take up the whole height, as with height 1 and radius 0.5, the difference is 0
    // or less and the floor leaves a near-sphere.
    const float cylinder = std::max(std::max(h, kMinDimension) - 2.0f * r, kMinDimension);
    return Dimensions{std::max(r, kMinDimension), cylinder};
}

// The kit's capsule lies along X, so direction 0 needs no turn, 1 turns it by 90 degrees about Z
// onto Y, and 2 about Y onto Z. Which end points up does not matter, as both are alike. Other
// values get the identity, matching the X fallback in ComputeDimensions.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    constexpr float kHalfSqrt2 = 0.70710677f;
    if (m_Direction == 1)
        return Quaternionf(-0.0f, -0.0f, -kHalfSqrt2, kHalfSqrt2);
    if (m_Direction == 2)
        return Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2);
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Dimensions d = ComputeDimensions();
    // The kit takes half the cylinder length without the caps, so a cylinder of 4 is passed as 2.
    CreateWithGeometry(physics3d::Geometry::Capsule(d.radius, d.cylinder * 0.5f), ignore);
}

// Radius and height are applied together, because the cylinder length depends on both: a larger
// radius shortens it at the same height.
void CapsuleCollider::ApplyDimensions()
{
    if (m_Shape == nullptr)
        return;
    const Dimensions d = ComputeDimensions();
    SetGeometry(physics3d::Geometry::Capsule(d.radius, d.cylinder * 0.5f));
    UpdateRigidbodyMass();
}

void CapsuleCollider::ScaleChanged()
{
    ApplyDimensions();
}

ColliderPose CapsuleCollider::GetShapeWorldPose() const
{
    // The axis rotation goes into the pose, so static actors and body-relative poses are both
    // turned through the base class.
    return CenterPose(QueryTransform(), m_Center, GetAxisRotation());
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return GetShapeWorldPose().position;
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyDimensions();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    ApplyDimensions();
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    m_Direction = direction;
    TransformChanged(true);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The geometry is unaffected by the centre; only the pose and the body's mass distribution
    // need an update.
    TransformChanged(true);
}
