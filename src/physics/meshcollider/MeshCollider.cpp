/*
 * Turns a mesh reference into a physics shape and keeps it in step with the mesh, the Transform
 * and the rigid body. Create is the centre: it clears the old state, lets PrepareKitMesh pick a
 * shared kit mesh or cook a private one, joins the mesh's user list and hands the result to
 * CreateShapeFromKitMesh. Changes of mesh, convexity or skin width lead back to Create, while
 * ScaleChanged swaps the geometry of an existing shape. The collider owns and releases a private
 * kit mesh; a shared one stays with the mesh's holder.
 */
#include "physics/meshcollider/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "core/logging/Log.h"
#include "core/meshcollision/CollisionMeshData.h"
#include "core/text/StringUtilities.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformHierarchy.h"
#include "physics/meshcollider/CollisionMeshSource.h"
#include "physics/meshcollider/MeshCooking.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics3d/Physics.h"
#include "serialize/transfer/TransferFlags.h"

namespace
{
constexpr float kSmallestSkinWidth = 1e-20f;
constexpr float kLargestSkinWidth = 3.4028233e38f;
constexpr uint32_t kCookingOptionsMetaFlags = 0x800000u;

// A NaN width takes the smallest, like any width below it.
float ClampSkinWidth(float width)
{
    // A width of 0 or -1 becomes 1e-20 and infinity comes down to the upper bound, so the result
    // is finite and above zero.
    return width >= kSmallestSkinWidth ? std::min(width, kLargestSkinWidth) : kSmallestSkinWidth;
}

bool IsMeshColliderActive(const Tolva::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// The pointer has lost its type, so the flag must be the convexity the mesh was cooked with, not
// the collider's present setting.
void ReleaseKitMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<physics3d::ConvexMesh*>(mesh)->release();
    else
        static_cast<physics3d::TriangleMesh*>(mesh)->release();
}

physics3d::MeshScale KitScale(const Vector3f& scale, const physics3d::Quat& rotation = physics3d::Quat())
{
    physics3d::MeshScale result;
    result.scale = physics3d::Vec3{scale.x, scale.y, scale.z};
    result.rotation = rotation;
    return result;
}

// The mesh tells its users when it changes and when it goes.
void RegisterMeshColliderMessages()
{
    MessageHandler& handler = GetMessageHandler();
    // A change only marks the collider dirty, while deletion drops the shape at once. The casts
    // hold because both callbacks are registered for the MeshCollider type.
    handler.RegisterMessageCallback(
        TypeOf<MeshCollider>(), kDidModifyMesh,
        [](Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->MeshModified(); }, nullptr);
    handler.RegisterMessageCallback(
        TypeOf<MeshCollider>(), kDidDeleteMesh,
        [](Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->MeshDeleted(); }, nullptr);
}
} // namespace

void MeshCollider::RegisterClass()
{
    ObjectClassDescription description{"MeshCollider", "", kMeshColliderClassID, false, false,
                                       &RegisterMeshColliderMessages, nullptr, nullptr};
    description.module = "Physics";
    RegisterObjectClass<MeshCollider>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode)
{
    // The mesh's user list holds only the node; the owner leads from it back to this collider.
    m_MeshUser.owner = this;
}

MeshCollider::~MeshCollider()
{
    // Both list nodes are members of this object, so they must leave their lists before its memory
    // goes.
    m_Warning.link.RemoveFromList();
    m_MeshUser.RemoveFromList();
    UnlinkDependent();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    // The order of these transfers and alignments is the stored layout, so changing it calls for a
    // new version and a conversion branch like the one below.
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    bool converted = false;
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Older data holds only whether to inflate: it adds to the options already held.
            bool inflate = false;
            transfer.Transfer(inflate, "m_InflateMesh");
            if (transfer.DidReadLastTransfer() && inflate)
                m_CookingOptions |= kCookingInflateConvex;
            // Keeps the newer m_CookingOptions field from being transferred for data that holds
            // m_InflateMesh in its place.
            converted = true;
        }
    }
    if (!converted)
        transfer.Transfer(m_CookingOptions, "m_CookingOptions", kCookingOptionsMetaFlags);
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(MeshCollider)

void MeshCollider::Reset()
{
    Super::Reset();
    // A collider without a mesh takes the one its GameObject shows.
    if (m_Mesh.m_InstanceID == 0)
        if (const GameObject* go = GetGameObjectPtr())
            if (const MeshFilter* filter = go->QueryComponent<MeshFilter>();
                filter != nullptr && filter->GetSharedMesh() != m_Mesh.m_InstanceID)
            {
                // The ID is 0 on this path, so the inequality above means the filter does have a
                // mesh.
                m_Mesh.m_InstanceID = filter->GetSharedMesh();
                if (IsMeshColliderActive(*this))
                    Create(nullptr);
            }
    m_Convex = false;
    m_CookingOptions = kDefaultCookingOptions;
    m_ShapeCookingOptions = kDefaultCookingOptions;
    m_SkinWidth = 0.01f;
    // Lets the next SetSharedMesh get past its early return even when it is given the same ID.
    m_MeshDirty = true;
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Loading writes the field directly, past the clamp in SetSkinWidth.
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
    if (m_Shape != nullptr)
    {
        // The geometry type tells how the existing shape was built, while m_Convex already holds
        // the loaded value.
        const bool convexShape = m_Shape->getGeometry().type == physics3d::GeometryType::kConvexMesh;
        if (convexShape != m_Convex)
            SetConvex(m_Convex);
        // Checked again because SetConvex may have rebuilt: turning concave on a non-kinematic
        // body leaves no shape.
        if (m_Shape != nullptr)
        {
            // If SetConvex has just rebuilt the shape, the ID matches and the dirty flag is clear,
            // so this does nothing more.
            SetSharedMesh(m_Mesh.m_InstanceID);
            SetSkinWidth(m_SkinWidth);
        }
    }
    Super::AwakeAfterLoad(mode);
}

void MeshCollider::MainThreadCleanup()
{
    m_Warning.link.RemoveFromList();
    m_MeshUser.RemoveFromList();
    // An existing shape still uses the private kit mesh, so it is released here only when there is
    // no shape.
    if (m_Shape == nullptr)
        ReleaseOwnedKitMesh();
    UnlinkDependent();
    Super::MainThreadCleanup();
}

void MeshCollider::UnlinkDependent()
{
    // May be called repeatedly: the pointer is cleared after the first call, and later ones do
    // nothing.
    if (m_DependentOf != nullptr)
        m_DependentOf->RemoveDependentCollider(*this);
    m_DependentOf = nullptr;
}

// Forgets the body without calling back into it, unlike UnlinkDependent. A notice from a body
// other than the linked one is ignored.
void MeshCollider::DependentRigidbodyGone(Rigidbody& body)
{
    if (m_DependentOf == &body)
        m_DependentOf = nullptr;
}

std::string MeshCollider::DeferredWarningContext()
{
    const std::string context = Collider::DeferredWarningContext();
    CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh.m_InstanceID);
    if (mesh == nullptr)
        return context;
    const TextString joined =
        JoinWithSeparator(JoinWithSeparator(TextString(context.c_str()), ", ", MeshAssetPathFragment()), " ", MeshNameFragment(*mesh));
    return std::string(joined.c_str(), joined.size());
}

// Together with SetConvex this keeps a collider from becoming both concave and a trigger:
// convexity has to be set before the trigger flag, and the trigger flag cleared before convexity.
// A refused call logs an error and changes nothing.
void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        LogMessage(kConcaveTriggerMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    Super::SetIsTrigger(trigger);
}

void MeshCollider::SetSharedMesh(int32_t instanceID)
{
    // Compares with the mesh last used for building, not with m_Mesh. After loading, m_Mesh may
    // already hold the new ID, and comparing with that would miss the change.
    if (instanceID == m_ShapeMesh && !m_MeshDirty)
        return;
    m_Mesh.m_InstanceID = instanceID;
    // An inactive or disabled collider only stores the ID.
    if (IsMeshColliderActive(*this) && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    if (!convex && m_IsTrigger)
    {
        LogMessage(kConcaveTriggerMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    m_Convex = convex;
    if (IsMeshColliderActive(*this))
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = ClampSkinWidth(width);
    // The width matters only to an inflated convex hull. It is compared with the width recorded by
    // PrepareKitMesh, so setting the same value again does not cook again.
    if (m_Convex && (m_CookingOptions & kCookingInflateConvex) != 0 && m_SkinWidth != m_ShapeSkinWidth &&
        IsMeshColliderActive(*this))
        Create(nullptr);
}

// Looks at the matrix only when the type has the non-uniform bit. A diagonal of (2, 1, 3) with
// zeros elsewhere gives false; an off-diagonal 0.02 or a diagonal -1 gives true.
bool MeshCollider::NeedsBakedScale(const Matrix3x3f& m, uint32_t transformType)
{
    if ((transformType & kNonUniformScale) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float value = m.Get(row, column);
            if (row != column ? std::fabs(value) > 0.01f : value < 0.0f)
                return true;
        }
    return false;
}

void MeshCollider::ReleaseOwnedKitMesh()
{
    ReleaseKitMesh(m_OwnedKitMesh, m_OwnedIsConvex);
    m_OwnedKitMesh = nullptr;
}

// Returns the kit mesh for the present mesh, options and transform, or null when there is nothing
// to use. The scale it gives back belongs in the shape's geometry: the matrix diagonal for a
// shared mesh, (1, 1, 1) for a private one whose vertices already carry it. Create and
// ScaleChanged both depend on this pairing.
void* MeshCollider::PrepareKitMesh(Vector3f& scale, bool& shared)
{
    CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh.m_InstanceID);
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetTriangleIndexCount() == 0)
        return nullptr;
    const Transform* transform = QueryTransform();
    const uint32_t transformType = transform != nullptr ? transform->GetTransformType() : 0;
    const Matrix3x3f m = transform != nullptr ? transform->GetWorldRotationAndScale() : Matrix3x3f();
    // Recorded for SetSkinWidth, which compares against it to decide whether a rebuild is needed.
    if ((m_CookingOptions & kCookingInflateConvex) != 0)
        m_ShapeSkinWidth = m_SkinWidth;

    void* kitMesh = nullptr;
    CollisionMeshData& holder = mesh->GetCollisionMeshData();
    if (!holder.CanShare(m_CookingOptions, NeedsBakedScale(m, transformType)))
    {
        // Private cooking needs a readable mesh, so one that works at a plain scale can fail here
        // once the transform gains shear.
        if (!mesh->IsReadable())
        {
            LogMessage("This MeshCollider requires the mesh to be marked as readable in order to be usable with the "
                       "given transform.",
                       0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
            return nullptr;
        }
        Matrix4x4f scaleMatrix;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                scaleMatrix.Get(row, column) = m.Get(row, column);
        kitMesh = CookMesh(*mesh, m_Convex, m_CookingOptions, scaleMatrix, transformType, m_SkinWidth);
        shared = false;
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        // The previous private mesh is replaced only after a successful cook; a failed one leaves
        // it and its convexity flag as they were.
        if (kitMesh != nullptr)
        {
            ReleaseOwnedKitMesh();
            m_OwnedKitMesh = kitMesh;
            m_OwnedIsConvex = m_Convex;
        }
        return kitMesh;
    }
    scale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    kitMesh = m_Convex ? static_cast<void*>(holder.GetSharedConvexMesh(mesh->GetMesh()))
                       : static_cast<void*>(holder.GetSharedTriangleMesh(mesh->GetMesh()));
    shared = true;
    // With a shared mesh in hand the collider no longer needs a private one, so at most one of the
    // two is in use.
    if (kitMesh != nullptr)
        ReleaseOwnedKitMesh();
    return kitMesh;
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    // A queued warning counts as state to clear: a concave collider refused a shape is still
    // linked to its mesh and perhaps to a body.
    if (m_Shape != nullptr || m_Warning.link.IsInList())
        Cleanup();
    // Recorded before cooking, so the ID of a mesh that failed is remembered too.
    m_ShapeMesh = m_Mesh.m_InstanceID;
    m_ShapeCookingOptions = m_CookingOptions;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = PrepareKitMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedKitMesh = shared;
    // Joined before the shape is attempted, so a collider that ends with only a warning still
    // hears of changes to its mesh.
    if (CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh.m_InstanceID))
        mesh->AddUser(m_MeshUser);
    CreateShapeFromKitMesh(kitMesh, ignore, scale);
    m_MeshDirty = false;
}

// A convex mesh gets a shape on any body. A triangle mesh gets one only without a body or on a
// kinematic one, and only when it is not a trigger; otherwise a warning is queued and no shape is
// made.
void MeshCollider::CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignore, const Vector3f& scale)
{
    m_Warning.link.RemoveFromList();
    if (m_Convex)
    {
        CreateWithGeometry(physics3d::Geometry::Convex(static_cast<physics3d::ConvexMesh*>(kitMesh), KitScale(scale)),
                           ignore);
        return;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    // The link is made whether or not the body is kinematic, so it also exists when no shape
    // follows. The old body is left before the new one is stored, because UnlinkDependent works on
    // m_DependentOf.
    if (body != nullptr && body != m_DependentOf)
    {
        UnlinkDependent();
        body->AddDependentCollider(*this);
        m_DependentOf = body;
    }
    if (body == nullptr || body->GetIsKinematic())
    {
        // Checked again although the setters refuse this pairing, since Transfer writes m_Convex
        // without going through them.
        if (!m_IsTrigger)
        {
            CreateWithGeometry(
                physics3d::Geometry::Triangles(static_cast<physics3d::TriangleMesh*>(kitMesh), KitScale(scale)), ignore);
            return;
        }
        QueueWarning(m_Warning, kTriggerWarning, false);
    }
    else
    {
        QueueWarning(m_Warning, kDynamicBodyWarning, false);
    }
    // No shape uses a private mesh cooked for it: it goes at once.
    ReleaseOwnedKitMesh();
}

void MeshCollider::Cleanup()
{
    m_Warning.link.RemoveFromList();
    m_MeshUser.RemoveFromList();
    UnlinkDependent();
    // Taken out of the member so that the kit mesh outlives the base cleanup, which still deals
    // with the shape using it, and is released exactly once afterwards.
    void* owned = m_OwnedKitMesh;
    const bool ownedConvex = m_OwnedIsConvex;
    m_OwnedKitMesh = nullptr;
    Super::Cleanup();
    ReleaseKitMesh(owned, ownedConvex);
    m_MeshDirty = false;
}

// Keeps the shape and replaces only its geometry, where Create would build a new one. A failure
// leaves the shape at its former scale.
void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = PrepareKitMesh(scale, shared);
    if (kitMesh == nullptr)
    {
        LogMessage("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, "",
                   __LINE__, kLogWarning, GetInstanceID(), 0, this);
        return;
    }
    m_SharedKitMesh = shared;
    // Starts from the current geometry so that its other values, such as the rotation of the mesh
    // scale, carry over.
    physics3d::Geometry geometry = m_Shape->getGeometry();
    geometry.meshScale.scale = physics3d::Vec3{scale.x, scale.y, scale.z};
    // The casts rely on the shape's type agreeing with m_Convex, by which PrepareKitMesh chose the
    // kind of mesh.
    if (geometry.type == physics3d::GeometryType::kConvexMesh)
        geometry.convexMesh = static_cast<physics3d::ConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<physics3d::TriangleMesh*>(kitMesh);
    m_Shape->setGeometry(geometry);
    UpdateRigidbodyMass();
}

void MeshCollider::TransformChanged(bool updateMass)
{
    if (m_Shape != nullptr)
    {
        Super::TransformChanged(updateMass);
        return;
    }
    // Without a shape, each transform change tries again: a scale or parent that prevented one
    // before may now allow it.
    if (IsMeshColliderActive(*this) && GetEnabled())
        Create(nullptr);
}
