/*
 * Keeps the local position, rotation and scale of a tree of objects in arrays shared by the tree,
 * one slot per transform. World reads climb the parent indices to the root, and the inverse
 * conversions run from the root down. Setters write the slot, then mark the subtree for the
 * interested systems and, unless told otherwise, queue the hierarchy. The serialized fields are a
 * second copy that feeds new or reloaded slots. The pointer tree (m_Father, m_Children) and the
 * slot order describe the same tree, so re-parenting and reordering update both, and objects are
 * checked again after messages.
 */
#include "objects/transform/Transform.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transform/TransformTransfer.h"


MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kSendToScripts);

// Minus one stands for a system that is not registered. The indexes serve as bit numbers, so a
// negative one must be filtered out before any shift.
int32_t gOwnChangeFlagSystem = -1;
int32_t gRectTransformChangeSystem = -1;
int32_t gRectTransformHierarchySystem = -1;

namespace
{
// Null until SetTransformSceneServices runs. The users test it, and without it a root transform
// joins no scene.
TransformSceneServices* gSceneServices = nullptr;
// Both come from SetRectTransformHooks, so this code can recognise a rect transform and set its
// anchored position without including that class.
const RuntimeTypeInfo* gRectTransformType = nullptr;
void (*gSetAnchoredPositionRaw)(Transform&, float, float) = nullptr;
// Transform::Find's nesting depth (process-wide, main thread only).
int gFindNesting = 0;
constexpr int kMaxFindNesting = 2000;

inline Vector3f ToVector3(const TransformFloat4& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToQuaternion(const TransformFloat4& v) { return Quaternionf(v.x, v.y, v.z, v.w); }
// A slot stores positions and scales in four floats; the fourth is written as 0 and ToVector3
// ignores it.
inline TransformFloat4 FromVector3(const Vector3f& v) { return TransformFloat4{v.x, v.y, v.z, 0.0f}; }
inline TransformFloat4 FromQuaternion(const Quaternionf& q) { return TransformFloat4{q.x, q.y, q.z, q.w}; }

// The result is 1 or -1 and never 0, so a zero scale cannot wipe out a rotation in MirrorRotation.
// The sign bit decides, which makes -0.0 count as negative.
inline float SignOf(float f) { return std::signbit(f) ? -1.0f : 1.0f; }
// A scale too close to zero inverts to 0 instead of a huge number or infinity: 0.5 gives 2, and 0
// gives 0. Inverse conversions therefore collapse a flattened axis to 0 and stay finite.
inline float InverseScale(float s) { return std::fabs(s) >= 1e-9f ? 1.0f / s : 0.0f; }
inline Vector3f InverseScale(const Vector3f& s) { return Vector3f(InverseScale(s.x), InverseScale(s.y), InverseScale(s.z)); }

// The rotation passes an ancestor level with scale s: mirror by the signs of s.
inline Quaternionf MirrorRotation(Quaternionf q, const TransformFloat4& s)
{
    // Each vector component takes the signs of the other two axes. With the scale (-1, 1, 1), x
    // keeps its sign while y and z flip, so turns about x stay and turns about y or z reverse.
    // Mirroring twice with the same scale gives the rotation back, which WorldToLocalRotation
    // relies on.
    const float sx = SignOf(s.x), sy = SignOf(s.y), sz = SignOf(s.z);
    q.x *= sy * sz;
    q.y *= sx * sz;
    q.z *= sx * sy;
    return q;
}

// Applies just the signs of the scale, so the length of the vector is kept. The comparison is with
// zero, so unlike SignOf it leaves a component alone when the scale is -0.0.
inline Vector3f NegateByScale(Vector3f d, const TransformFloat4& s)
{
    if (s.x < 0.0f)
        d.x = -d.x;
    if (s.y < 0.0f)
        d.y = -d.y;
    if (s.z < 0.0f)
        d.z = -d.z;
    return d;
}

// Brings a rotation to length 1 before it is stored: (0, 0, 0, 2) has the squared length 4 and
// becomes (0, 0, 0, 1). A near-zero input has no direction to keep and gives the identity, and so
// does a NaN, because the comparison then fails.
Quaternionf NormalizeRotation(const Quaternionf& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (s > 1e-30f)
    {
        const float inv = 1.0f / std::sqrt(s);
        return Quaternionf(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
    }
    return Quaternionf::identity();
}

// The slots from the root down to `slot` (root first). Most trees are shallow: a small
// buffer on the stack, a heap vector beyond it.
class SlotPath
{
public:
    // The parent indices lead only upwards, so the slots are gathered from the bottom and the
    // index operator reverses them. For the chain 0, 3, 7 the pushes are 7, 3, 0 and path[0] is
    // At(2), the root. A slot of -1 gives an empty path.
    SlotPath(const TransformHierarchy* h, int32_t slot)
    {
        for (int32_t s = slot; s >= 0; s = h->parentIndices[s])
            Push(s);
    }
    // i = 0 is the root.
    int32_t operator[](size_t i) const { return At(m_Count - 1 - i); }
    size_t size() const { return m_Count; }

private:
    void Push(int32_t s)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = s;
        else
        {
            // The first slot beyond the buffer copies all 64 inline entries to the heap. From then
            // on the vector holds the whole path, so At can choose between the two by whether the
            // vector is empty.
            if (m_Heap.empty())
                m_Heap.assign(m_Inline, m_Inline + kInline);
            m_Heap.push_back(s);
        }
        ++m_Count;
    }
    int32_t At(size_t i) const { return m_Heap.empty() ? m_Inline[i] : m_Heap[i]; }
    static constexpr size_t kInline = 64;
    int32_t m_Inline[kInline];
    std::vector<int32_t> m_Heap;
    size_t m_Count = 0;
};

// World position from local values at `slot` (v given in slot's parent space walking up).
Vector3f LocalToWorldPoint(const TransformHierarchy* h, int32_t slot, Vector3f v)
{
    return tmath::ToVector3(tmath::PointToWorld(h, slot, tmath::Load(v)));
}

// Transforms whose world values are read one by one are mostly read in the order of their
// tree (a scene walked, a list made as the objects were spawned), which is slot order, and
// each read waits first for its Transform object, allocated somewhere else. A read names
// the transform a few slots ahead so that the caller can start bringing it in (a prefetch
// in the reading function itself: a helper that only prefetched would count as free of
// effects and be dropped). Only a hint: a free slot may still name a destroyed transform,
// and a prefetch touches nothing.
inline const Transform* TransformAhead(const TransformHierarchy* h, uint32_t slot)
{
    // The bound is the capacity and not the number of live slots, which keeps the index inside the
    // array. With a capacity of 10, slot 1 looks at slot 9 and slot 2 gets null.
    constexpr uint32_t kAhead = 8;
    return slot + kAhead < h->capacity ? h->transforms[slot + kAhead] : nullptr;
}

// World position of the transform at `slot`: its local position carried up through the
// ancestors, nearest first.
inline Vector3f WorldPositionOfSlot(const TransformHierarchy* h, int32_t slot)
{
    // The walk starts at the parent because a transform's position is already given in its
    // parent's space. LocalToWorldPoint starts at the slot itself, since its point lies in that
    // slot's own space.
    return tmath::ToVector3(tmath::PointToWorld(h, h->parentIndices[slot], tmath::Load(h->localTRS[slot].t)));
}

// Into the space of `slot` (root first, down to slot).
Vector3f WorldToLocalPoint(const TransformHierarchy* h, int32_t slot, Vector3f v)
{
    // Undoes each level in reverse: take off the position, turn back, divide by the scale. The
    // root goes first because it was applied last on the way up. With a root at (10, 0, 0) of
    // scale 2 and a child at (1, 0, 0) of scale 1, the world point (14, 0, 0) becomes (2, 0, 0)
    // below the root and (1, 0, 0) in the child.
    SlotPath path(h, slot);
    for (size_t i = 0; i < path.size(); ++i)
    {
        const LocalTRS& trs = h->localTRS[path[i]];
        v = Scale(RotateVectorByQuat(Conjugate(ToQuaternion(trs.q)), v - ToVector3(trs.t)),
                         InverseScale(ToVector3(trs.s)));
    }
    return v;
}

// World rotation of the slot's space.
Quaternionf WorldRotation(const TransformHierarchy* h, int32_t slot)
{
    // The slot's own scale takes no part; only ancestors can mirror a rotation. At each level the
    // mirroring comes before the ancestor's rotation, the same order in which a point is scaled
    // and then rotated.
    Quaternionf r = ToQuaternion(h->localTRS[slot].q);
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
    {
        r = MirrorRotation(r, h->localTRS[a].s);
        r = ToQuaternion(h->localTRS[a].q) * r;
    }
    return r;
}

// A world rotation into the space below `slot` (the exact inverse of WorldRotation's walk).
Quaternionf WorldToLocalRotation(const TransformHierarchy* h, int32_t slot, Quaternionf r)
{
    SlotPath path(h, slot);
    for (size_t i = 0; i < path.size(); ++i)
    {
        // Per level the rotation is undone first and the mirroring second, the reverse of
        // WorldRotation. MirrorRotation is its own inverse, so the same call serves both
        // directions.
        const LocalTRS& trs = h->localTRS[path[i]];
        r = Conjugate(ToQuaternion(trs.q)) * r;
        r = MirrorRotation(r, trs.s);
    }
    return r;
}

// R(q) * S(s) as a 3x3 matrix.
Matrix3x3f RotationScale(const LocalTRS& trs)
{
    // Each column is multiplied by the scale of its axis, so a vector is scaled first and rotated
    // second. The scale is indexed as an array from its x member, which needs x, y and z to lie
    // next to each other.
    Matrix3x3f m;
    QuaternionToMatrix(ToQuaternion(trs.q), m);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= (&trs.s.x)[c];
    return m;
}

// S^-1 * R^T with inv(s) per component.
Matrix3x3f InverseRotationScale(const LocalTRS& trs)
{
    // The transposed rotation undoes the rotation, and each row is then divided by the scale of
    // its axis. An axis with a scale of about zero leaves a row of zeros, so the matrix stays
    // finite although no true inverse exists.
    Matrix3x3f rot;
    QuaternionToMatrix(ToQuaternion(trs.q), rot);
    Matrix3x3f m;
    for (int r = 0; r < 3; ++r)
    {
        const float inv = InverseScale((&trs.s.x)[r]);
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = rot.Get(c, r) * inv;
    }
    return m;
}

// The callers pass pure rotation matrices, for which the transpose is the inverse.
Matrix3x3f Transpose3(const Matrix3x3f& m)
{
    Matrix3x3f t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.Get(r, c) = m.Get(c, r);
    return t;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}

inline Vector3f Multiply3(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// Writes all sixteen elements, so the caller may pass a matrix that has not been initialised.
void SetMatrixFrom3x3(Matrix4x4f& m, const Matrix3x3f& r, const Vector3f& t)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            m.Get(row, c) = r.Get(row, c);
        m.Get(3, c) = 0.0f;
    }
    m.Get(0, 3) = t.x;
    m.Get(1, 3) = t.y;
    m.Get(2, 3) = t.z;
    m.Get(3, 3) = 1.0f;
}

GameObject* OwnerOf(const Transform* t) { return t != nullptr ? t->GetGameObjectPtr() : nullptr; }

void SendToOwner(Transform* t, const MessageIdentifier& message)
{
    if (t == nullptr)
        return;
    MessageData data;
    t->SendMessageAny(message, data);
}

// Set when the class made the dispatch singletons itself (no runtime initialisation ran).
bool gDispatchMadeByClassInit = false;

// Makes the dispatch singletons when the runtime has not done so, then registers the system behind
// the transforms' own change flags. gDispatchMadeByClassInit records who made the singletons,
// because the cleanup destroys only those made here.
void TransformClassInit()
{
    if (GetTransformChangeDispatchPtr() == nullptr || GetTransformHierarchyChangeDispatchPtr() == nullptr)
    {
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        gDispatchMadeByClassInit = true;
    }
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    gOwnChangeFlagSystem = dispatch.RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale));
    // A negative index means the registration gave no system, and shifting by it would be
    // undefined.
    if (gOwnChangeFlagSystem >= 0)
        dispatch.SetNeverQueueMask(uint64_t(1) << gOwnChangeFlagSystem);
}

// The dispatch is fetched through the pointer getter, because singletons made by the runtime may
// already be gone. The system's bits are cleared while the dispatch still exists, and the
// singletons are destroyed in the reverse order of their creation.
void TransformClassCleanup()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        if (gOwnChangeFlagSystem != -1)
            dispatch->ClearSystemBits(gOwnChangeFlagSystem);
    }
    gOwnChangeFlagSystem = -1;
    if (gDispatchMadeByClassInit)
    {
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        gDispatchMadeByClassInit = false;
    }
}
}

void Transform::RegisterClass()
{
    RegisterObjectClass<Transform>(
        ObjectClassDescription{"Transform", "", 4, false, false, &TransformClassInit, nullptr, &TransformClassCleanup});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Transform)

void SetTransformSceneServices(TransformSceneServices* services) { gSceneServices = services; }
TransformSceneServices* GetTransformSceneServices() { return gSceneServices; }

// The rect transform's class hands in its type and a raw setter. Until then IsRectTransform
// returns false and SetAnchoredPositionFromLocalRaw does nothing.
void SetRectTransformHooks(const RuntimeTypeInfo* rectTransformType, void (*setAnchoredPositionRaw)(Transform&, float, float))
{
    gRectTransformType = rectTransformType;
    gSetAnchoredPositionRaw = setAnchoredPositionRaw;
}

// ---------------------------------------------------------------------------------------
// Scene root lists.
TransformRootList::~TransformRootList()
{
    // Each Remove takes the first entry out, which ends the loop. It also clears the transform's
    // m_Scene, so no transform goes on naming the scene of a list that is gone.
    while (!empty())
        Remove(*begin()->owner);
}

// The list node is embedded in the transform, so linking allocates nothing and a transform has one
// node for whichever list it is in. The owner pointer leads from the node back to the transform.
void TransformRootList::PushBack(Transform& transform, RuntimeScene* scene)
{
    transform.m_SceneLink.owner = &transform;
    m_List.PushBack(transform.m_SceneLink);
    transform.m_Scene = scene;
}

// Needs no list argument, because the node unlinks itself. m_Scene is cleared here too, so a
// caller that still needs the scene must read it first.
void TransformRootList::Remove(Transform& transform)
{
    transform.m_SceneLink.RemoveFromList();
    transform.m_Scene = nullptr;
}

// ---------------------------------------------------------------------------------------
Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Tolva::Component(label, mode), m_LocalRotation(0, 0, 0, 1), m_LocalPosition(0, 0, 0), m_LocalScale(1, 1, 1),
      m_Hierarchy(nullptr), m_HierarchyIndex(0xFFFFFFFFu), m_Children(label), m_Father(nullptr), m_Scene(nullptr)
{
    // A node found in a scene list leads back to its transform through this pointer. The hierarchy
    // index starts at all ones because there is no slot yet; the code tests m_Hierarchy, not the
    // index, to find out.
    m_SceneLink.owner = this;
}

// The hierarchy is not freed here: MainThreadCleanup gives it up, together with the scene link of
// a root.
Transform::~Transform() = default;

void Transform::MainThreadCleanup()
{
    if (m_Father == nullptr)
        UnlinkFromScene();
    // The arrays are shared by the whole tree, so only the transform that holds slot 0 may destroy
    // them; any other just drops its pointer. Comparing with transforms[0] keeps a transform that
    // has lost its place there from freeing arrays that another one uses.
    if (m_Hierarchy != nullptr && m_HierarchyIndex == 0 && m_Hierarchy->transforms[0] == this)
        TransformHierarchy::Destroy(m_Hierarchy);
    m_Hierarchy = nullptr;
}

void Transform::UnlinkFromScene()
{
    if (!m_SceneLink.IsInList())
        return;
    // The services get m_Scene before the link is removed, because removal clears it. The second
    // test takes the transform out directly when there are no services or they left it linked.
    if (gSceneServices != nullptr)
        gSceneServices->RemoveRootTransform(m_Scene, *this);
    if (m_SceneLink.IsInList())
        TransformRootList::Remove(*this);
}

// Does nothing for a child, a null scene, a persistent object or absent services. It does not test
// whether the transform is linked already; its callers do that first.
void Transform::LinkIntoSceneIfRoot(RuntimeScene* scene)
{
    if (m_Father != nullptr || scene == nullptr || IsPersistent() || gSceneServices == nullptr)
        return;
    gSceneServices->AddRootTransform(scene, *this);
}

// The hierarchy and slot the public reads go through. A transform without a hierarchy (one
// read from a damaged file that never woke, say) reads as a root with its stored local
// values, through a one-slot stand-in, rather than through a null hierarchy.
class Transform::ReadSlot
{
public:
    explicit ReadSlot(const Transform& t)
    {
        if (t.m_Hierarchy != nullptr)
        {
            h = t.m_Hierarchy;
            slot = int32_t(t.m_HierarchyIndex);
            return;
        }
        m_TRS.t = FromVector3(t.m_LocalPosition);
        m_TRS.q = FromQuaternion(t.m_LocalRotation);
        m_TRS.s = FromVector3(t.m_LocalScale);
        m_Type = ClassifyTransformScale(t.m_LocalScale.x, t.m_LocalScale.y, t.m_LocalScale.z);
        m_Parent = -1;
        // The const is cast away only because the array holds non-const pointers; the readers see
        // the hierarchy through a const pointer.
        m_Self = const_cast<Transform*>(&t);
        m_Alone = TransformHierarchy{};
        m_Alone.capacity = 1;
        m_Alone.firstFree = -1;
        m_Alone.localTRS = &m_TRS;
        m_Alone.parentIndices = &m_Parent;
        m_Alone.transforms = &m_Self;
        m_Alone.transformTypes = &m_Type;
        h = &m_Alone;
        slot = 0;
    }
    ReadSlot(const ReadSlot&) = delete;
    ReadSlot& operator=(const ReadSlot&) = delete;

    const TransformHierarchy* h;
    int32_t slot;

private:
    // Filled only for a transform without a hierarchy (the reads of the others stay cheap).
    LocalTRS m_TRS;
    int32_t m_Parent;
    uint32_t m_Type;
    Transform* m_Self;
    TransformHierarchy m_Alone;
};

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// PushBack sets m_Scene only on a transform in a root list, so a child asks its topmost ancestor.
// The result is null when that root is in no scene.
RuntimeScene* Transform::GetScene() const
{
    if (m_SceneLink.IsInList())
        return m_Scene;
    const Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t->m_Scene;
}

// RebuildHierarchyFromRoot sizes the arrays with this count, and FillHierarchyRecursive then takes
// one slot per transform. Both must skip null children alike, or the fill would run past the
// arrays.
uint32_t Transform::CountSubtree() const
{
    uint32_t n = 1;
    for (const Transform* child : m_Children)
        if (child != nullptr)
            n += child->CountSubtree();
    return n;
}

// Slots are linked depth first, so the subtree ends at the last child of the last child, and so
// on. With children A and B, and C under B, the result is C's slot; a leaf gives its own. The walk
// uses the child lists, so what is appended there before the call changes the answer.
uint32_t Transform::GetLastDescendantIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->m_HierarchyIndex;
}

// A linear search that returns the end of the list when the child is absent; callers compare with
// the end before they erase or overwrite the entry.
Transform* const* Transform::FindChild(const Transform* child) const
{
    for (Transform* const* it = m_Children.begin(); it != m_Children.end(); ++it)
        if (*it == child)
            return it;
    return m_Children.end();
}

// The type of the own scale is combined with that of every ancestor, because a scale higher up
// also affects the world matrix. The finishing step runs once, after the root has been included.
uint32_t Transform::GetTransformType() const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    uint32_t type = h->transformTypes[r.slot];
    for (int32_t a = h->parentIndices[r.slot]; a >= 0; a = h->parentIndices[a])
        type = CombineTransformTypes(type, h->transformTypes[a]);
    return FinishCombinedTransformType(type);
}

// Builds slots for the whole tree, not for this transform alone. It can set m_Hierarchy, so
// callers read the hierarchy and the index only after this call.
void Transform::EnsureHierarchy()
{
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromRoot();
}

// Brings the slot's interest in line with whether its transform is a rect transform. The change
// system's bit stands for both systems, since the two are set together, and nothing is written
// when it already matches.
void Transform::UpdateRectTransformInterest()
{
    if (gRectTransformChangeSystem < 0 || m_Hierarchy == nullptr)
        return;
    const bool isRect = gRectTransformType != nullptr && IsDerivedFrom(gRectTransformType);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (dispatch.IsSystemInterested(m_Hierarchy, m_HierarchyIndex, gRectTransformChangeSystem) == isRect)
        return;
    dispatch.SetSystemInterested(m_Hierarchy, m_HierarchyIndex, gRectTransformChangeSystem, isRect);
    TransformHierarchyChangeDispatch::SetSystemInterested(m_Hierarchy, m_HierarchyIndex, gRectTransformHierarchySystem, isRect);
}

// Hands out slots depth first, a parent before its children, with c as the next unused slot. For a
// root with the children A and C, and B under A, the slots are root 0, A 1, B 2 and C 3. On
// leaving A, c is 3, so its subtree size is 3 - 1 = 2.
void Transform::FillHierarchyRecursive(TransformHierarchy* h, uint32_t& c, int32_t parentSlot)
{
    const uint32_t slot = c;
    // Kept before the members are redirected, because the values are copied from the old slot
    // below.
    TransformHierarchy* oldH = m_Hierarchy;
    const uint32_t oldIndex = m_HierarchyIndex;
    // Set this early because UpdateRectTransformInterest works through these two members.
    m_Hierarchy = h;
    m_HierarchyIndex = slot;
    h->parentIndices[slot] = parentSlot;
    h->transforms[slot] = this;
    if (oldH != nullptr)
    {
        // Pending change bits and interests move along with the values, so a change that was not
        // yet dispatched survives the rebuild.
        h->localTRS[slot] = oldH->localTRS[oldIndex];
        h->transformTypes[slot] = oldH->transformTypes[oldIndex];
        h->changeMasks[slot] = oldH->changeMasks[oldIndex];
        h->interestMasks[slot] = oldH->interestMasks[oldIndex];
        h->hierarchyInterest[slot] = oldH->hierarchyInterest[oldIndex];
    }
    else
    {
        // Without an old slot, the serialized fields are the only source of values. The scale has
        // to be stored before its type is worked out from the slot.
        h->localTRS[slot].t = FromVector3(m_LocalPosition);
        h->localTRS[slot].q = FromQuaternion(m_LocalRotation);
        h->localTRS[slot].s = FromVector3(m_LocalScale);
        TransformHierarchy::UpdateTransformType(h, slot);
        // A new slot starts out both interested in the own change flag and already marked with it.
        h->changeMasks[slot] = GetOwnChangeFlagMask();
        h->interestMasks[slot] = GetOwnChangeFlagMask();
        h->hierarchyInterest[slot] = 0;
        UpdateRectTransformInterest();
    }
    h->combinedChanges |= h->changeMasks[slot];
    ++c;
    // A child that failed to load stays out of the hierarchy until CheckConsistency drops it.
    for (Transform* child : m_Children)
        if (child != nullptr)
            child->FillHierarchyRecursive(h, c, int32_t(slot));
    h->subtreeSizes[slot] = c - slot;
}

// Starts at the root whichever transform asks, since a hierarchy covers a whole tree. The old
// arrays are remembered before the fill redirects the root, and destroyed only after the fill has
// copied from them.
void Transform::RebuildHierarchyFromRoot()
{
    Transform& root = GetRoot();
    TransformHierarchy* old = root.m_Hierarchy;
    const uint32_t n = root.CountSubtree();
    TransformHierarchy* h = TransformHierarchy::Create(n, root.GetMemoryLabel());
    // The capacity equals the number of transforms, so no slot is left over for the free list. A
    // later addition from another tree has to enlarge the arrays first.
    h->firstFree = -1;
    uint32_t c = 0;
    root.FillHierarchyRecursive(h, c, -1);
    // The pending bits now live in the new arrays, so it is the new hierarchy that has to be
    // queued.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(h);
    if (old != h)
        TransformHierarchy::Destroy(old);
    if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
        hd->DispatchToSubtree(h, 0, kHierarchyRebuilt);
}

// Moves the tree into arrays of another size, packed from slot 0. Nothing happens when the
// capacity is unchanged or too small for the live transforms. Slot numbers may change, so a
// hierarchy pointer or an index read before this call must not be used after it.
void Transform::ReallocateHierarchy(uint32_t newCapacity)
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr || newCapacity == h->capacity || newCapacity < h->subtreeSizes[0])
        return;
    Transform& root = *h->transforms[0];
    TransformHierarchy* fresh = TransformHierarchy::Create(newCapacity, root.GetMemoryLabel());
    TransformHierarchy::CopySubtreeCompact(h, 0, fresh, 0, 0, 0, false);
    // The transforms have to point at the new arrays before the old ones are destroyed.
    TransformHierarchy::RebindTransforms(fresh, 0);
    TransformHierarchy::Destroy(h);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(fresh);
    if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
        hd->DispatchToSubtree(fresh, 0, kHierarchyRebuilt);
}

// Doubles what is needed, to leave room for further additions. With 10 live transforms and an
// extra of 6, 16 slots are needed: a capacity of 12 grows to 32, and one of 16 is left alone.
void Transform::ReserveHierarchyCapacity(uint32_t extra)
{
    EnsureHierarchy();
    const uint64_t needed = uint64_t(extra) + m_Hierarchy->subtreeSizes[0];
    if (m_Hierarchy->capacity < needed)
        ReallocateHierarchy(uint32_t(needed * 2));
}

// Saves every slot's values into its transform and then frees the arrays. The linked order from
// slot 0 reaches the live slots and skips free ones. The next EnsureHierarchy builds the tree
// again from the saved values.
void Transform::DissolveHierarchy()
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
    {
        Transform* t = h->transforms[s];
        // Has to come before the pointer is cleared, because the copy returns at once without a
        // hierarchy.
        t->CopyTRSToSerializedFields();
        t->m_Hierarchy = nullptr;
    }
    TransformHierarchy::Destroy(h);
}

// Without a hierarchy the fields are already the current values, so there is nothing to copy.
void Transform::CopyTRSToSerializedFields()
{
    if (m_Hierarchy == nullptr)
        return;
    const LocalTRS& trs = m_Hierarchy->localTRS[m_HierarchyIndex];
    m_LocalPosition = ToVector3(trs.t);
    m_LocalRotation = ToQuaternion(trs.q);
    m_LocalScale = ToVector3(trs.s);
}

// Needs a hierarchy. The scale type is derived from the scale, so it is worked out again after the
// scale has been written. Marking the change is left to the caller.
void Transform::StoreSerializedValuesInSlot()
{
    LocalTRS& trs = m_Hierarchy->localTRS[m_HierarchyIndex];
    trs.t = FromVector3(m_LocalPosition);
    trs.q = FromQuaternion(m_LocalRotation);
    trs.s = FromVector3(m_LocalScale);
    TransformHierarchy::UpdateTransformType(m_Hierarchy, m_HierarchyIndex);
}

void Transform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromRoot();
    // In this mode the transform may have had a slot before its fields were read, as when
    // CopySerializedObject writes into a live object. The slot then still holds the former values,
    // so the fields are pushed into it and the whole subtree is marked for position, rotation and
    // scale.
    if (mode == kDefaultAwakeFromLoadInactive)
    {
        StoreSerializedValuesInSlot();
        TransformHierarchy* h = m_Hierarchy;
        TransformHierarchy::MarkSubtreeChanged(h, m_HierarchyIndex, h->positionInterest | h->rotationInterest | h->scaleInterest);
        QueueTransformHierarchyChanges(this);
    }
    // Only a root that is not linked yet is added; a second awake leaves it where it is.
    if (!m_SceneLink.IsInList() && m_Father == nullptr && gSceneServices != nullptr)
        LinkIntoSceneIfRoot(gSceneServices->GetLoadingOrActiveScene());
}

// Takes the transform out of its father's child list. Only mode 1 also sends the notices, frees
// the slots of the subtree and tells the father's owner; with another mode the slots stay as they
// are.
void Transform::RemoveFromParentForDestroy(int mode)
{
    if (mode == 1 && m_Hierarchy != nullptr)
    {
        // Sent while the subtree is still in place, so that its slots can still be walked.
        if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
            hd->DispatchToSubtree(m_Hierarchy, m_HierarchyIndex, kHierarchyRemoved);
    }
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    Transform* const* it = parent->FindChild(this);
    if (it != parent->m_Children.end())
        parent->m_Children.erase(const_cast<Transform**>(it));
    if (mode != 1)
        return;
    TransformHierarchy* h = m_Hierarchy;
    if (h != nullptr && h == parent->m_Hierarchy)
    {
        // The end of the run and its size are read before FreeRun gives the slots back. The size
        // then comes off the father and all above it, which keeps their subtree sizes equal to
        // their live transforms.
        const uint32_t slot = m_HierarchyIndex;
        const uint32_t last = TransformHierarchy::GetLastInRun(h, slot);
        const uint32_t size = h->subtreeSizes[slot];
        TransformHierarchy::FreeRun(h, slot, last);
        TransformHierarchy::AddToSubtreeSizes(h, parent->m_HierarchyIndex, -int32_t(size));
        if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
            hd->DispatchToAncestors(h, int32_t(parent->m_HierarchyIndex), kHierarchyChildrenChanged);
    }
    SendToOwner(parent, kOnTransformChildrenChanged);
}

// ---------------------------------------------------------------------------------------
// Local values.
Vector3f Transform::GetLocalPosition() const
{
    const ReadSlot r(*this);
    return ToVector3(r.h->localTRS[r.slot].t);
}
Quaternionf Transform::GetLocalRotation() const
{
    const ReadSlot r(*this);
    return ToQuaternion(r.h->localTRS[r.slot].q);
}
Vector3f Transform::GetLocalScale() const
{
    const ReadSlot r(*this);
    return ToVector3(r.h->localTRS[r.slot].s);
}

// Marks the whole subtree, because a change here moves the world values of all descendants. With
// queue false the hierarchy is marked but not queued, and the caller has to do that. A hierarchy
// must exist.
uint64_t Transform::MarkAndQueue(uint64_t mask, bool queue)
{
    TransformHierarchy::MarkSubtreeChanged(m_Hierarchy, m_HierarchyIndex, mask);
    if (queue)
        QueueTransformHierarchyChanges(this);
    return mask;
}

void Transform::SetLocalPositionInternal(const Vector3f& position, uint64_t extraMask, bool queue)
{
    EnsureHierarchy();
    TransformFloat4& t = m_Hierarchy->localTRS[m_HierarchyIndex].t;
    const bool changed = !(ToVector3(t) == position);
    t = FromVector3(position);
    // Only the interest in positions is marked: a move changes neither the rotation nor the scale
    // of anything below. The extra bits go with it, so they are not set when the value stayed the
    // same.
    if (changed)
        MarkAndQueue(m_Hierarchy->positionInterest | extraMask, queue);
}

void Transform::SetLocalRotationInternal(const Quaternionf& rotation, uint64_t extraMask, bool queue)
{
    EnsureHierarchy();
    // Normalised before the comparison, so another length of the same rotation, such as (0, 0, 0,
    // 2) over a stored (0, 0, 0, 1), does not count as a change.
    const Quaternionf q = NormalizeRotation(rotation);
    TransformFloat4& stored = m_Hierarchy->localTRS[m_HierarchyIndex].q;
    const bool changed = !(ToQuaternion(stored) == q);
    stored = FromQuaternion(q);
    // Turning a transform also moves its descendants, so position interest is marked along with
    // rotation interest.
    if (changed)
        MarkAndQueue(m_Hierarchy->positionInterest | m_Hierarchy->rotationInterest | extraMask, queue);
}

void Transform::SetLocalScaleInternal(const Vector3f& scale, uint64_t extraMask, bool queue)
{
    EnsureHierarchy();
    TransformFloat4& stored = m_Hierarchy->localTRS[m_HierarchyIndex].s;
    const bool changed = !(ToVector3(stored) == scale);
    stored = FromVector3(scale);
    if (changed)
    {
        // A scale change touches everything: descendants move, a changed sign mirrors their
        // rotations, and the slot's scale type has to follow.
        TransformHierarchy::UpdateTransformType(m_Hierarchy, m_HierarchyIndex);
        MarkAndQueue(m_Hierarchy->positionInterest | m_Hierarchy->rotationInterest | m_Hierarchy->scaleInterest | extraMask,
                     queue);
    }
}

void Transform::SetLocalPosition(const Vector3f& position) { SetLocalPositionInternal(position, 0, true); }
void Transform::SetLocalRotation(const Quaternionf& rotation) { SetLocalRotationInternal(rotation, 0, true); }
void Transform::SetLocalScale(const Vector3f& scale) { SetLocalScaleInternal(scale, 0, true); }
// The three variants below mark but do not queue, which lets a caller make several changes and
// queue once. The extra mask is applied only when the value really changed.
void Transform::SetLocalPositionAndMarkChanged(const Vector3f& position, uint64_t extraMask)
{
    SetLocalPositionInternal(position, extraMask, false);
}
void Transform::SetLocalRotationAndMarkChanged(const Quaternionf& rotation, uint64_t extraMask)
{
    SetLocalRotationInternal(rotation, extraMask, false);
}
void Transform::SetLocalScaleAndMarkChanged(const Vector3f& scale, uint64_t extraMask)
{
    SetLocalScaleInternal(scale, extraMask, false);
}

// Does the work of the three setters with one marking pass over the subtree instead of three.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    EnsureHierarchy();
    TransformHierarchy* h = m_Hierarchy;
    LocalTRS& trs = h->localTRS[m_HierarchyIndex];
    const Quaternionf q = NormalizeRotation(rotation);
    // All three comparisons come before the writes, because trs refers to the slot itself.
    const bool positionChanged = !(ToVector3(trs.t) == position);
    const bool rotationChanged = !(ToQuaternion(trs.q) == q);
    const bool scaleChanged = !(ToVector3(trs.s) == scale);
    trs.t = FromVector3(position);
    trs.q = FromQuaternion(q);
    trs.s = FromVector3(scale);
    uint64_t mask = 0;
    // A position alone marks position interest, a rotation adds rotation interest, and a scale
    // marks all three kinds.
    if (positionChanged || rotationChanged)
        mask |= h->positionInterest;
    if (rotationChanged)
        mask |= h->rotationInterest;
    if (scaleChanged)
    {
        TransformHierarchy::UpdateTransformType(h, m_HierarchyIndex);
        mask |= h->positionInterest | h->rotationInterest | h->scaleInterest;
    }
    if (positionChanged || rotationChanged || scaleChanged)
        MarkAndQueue(mask, true);
}

// ---------------------------------------------------------------------------------------
// World values.
Vector3f Transform::GetPosition() const
{
    const ReadSlot r(*this);
    if (const Transform* ahead = TransformAhead(r.h, r.slot))
        __builtin_prefetch(&ahead->m_Hierarchy, 0);
    return WorldPositionOfSlot(r.h, r.slot);
}

Vector3f GetWorldPosition(const TransformAccess& access) { return WorldPositionOfSlot(access.hierarchy, int32_t(access.index)); }

void GetWorldPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation)
{
    position = WorldPositionOfSlot(access.hierarchy, int32_t(access.index));
    rotation = WorldRotation(access.hierarchy, int32_t(access.index));
}

Quaternionf Transform::GetRotation() const
{
    const ReadSlot r(*this);
    return WorldRotation(r.h, r.slot);
}

// Gets both values in one walk to the root. The rotation follows the same steps as WorldRotation,
// so the two must be changed together.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    const ReadSlot read(*this);
    const TransformHierarchy* h = read.h;
    const int32_t slot = read.slot;
    if (const Transform* ahead = TransformAhead(h, uint32_t(slot)))
        __builtin_prefetch(&ahead->m_Hierarchy, 0);
    tmath::Lanes v = tmath::Load(h->localTRS[slot].t);
    Quaternionf r = ToQuaternion(h->localTRS[slot].q);
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
    {
        const LocalTRS& trs = h->localTRS[a];
        v = tmath::ToParentSpace(trs, v);
        r = ToQuaternion(trs.q) * MirrorRotation(r, trs.s);
    }
    position = tmath::ToVector3(v);
    rotation = r;
}

// Multiplies the rotation and scale of all levels, then takes the world rotation off again. What
// stays is the scale along the transform's own axes, plus off-diagonal parts when a rotated child
// sits under an uneven scale. SetWorldPose needs the whole matrix to restore the scale.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    const int32_t slot = r.slot;
    Matrix3x3f w = RotationScale(h->localTRS[slot]);
    // The matrix w is a factor and the result in one call, so the multiplication has to allow that
    // overlap.
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
        tmath::MultiplyMatrices3x3(RotationScale(h->localTRS[a]), w, w);
    Matrix3x3f result;
    tmath::MultiplyMatrices3x3(Transpose3(RotationMatrix(GetRotation())), w, result);
    return result;
}

// Keeps the diagonal and drops any skew, so the result is exact only when there is none. A child
// of scale 1, turned 90 degrees about z under a parent of scale (2, 1, 1), gets (1, 2, 1): its own
// y axis lies along the stretched x axis.
Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f m = GetWorldRotationAndScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// A null pointer leaves that part as it is. World values are converted into the parent's space,
// while a root stores them directly. Under an unrotated parent at (5, 0, 0) of scale 1, the world
// position (7, 0, 0) is stored as (2, 0, 0).
void Transform::SetPositionAndRotationInternal(const Vector3f* position, const Quaternionf* rotation, bool queue)
{
    EnsureHierarchy();
    TransformHierarchy* h = m_Hierarchy;
    const int32_t parent = h->parentIndices[m_HierarchyIndex];
    LocalTRS& trs = h->localTRS[m_HierarchyIndex];
    bool positionChanged = false;
    bool rotationChanged = false;
    if (position != nullptr)
    {
        const Vector3f local = parent >= 0 ? WorldToLocalPoint(h, parent, *position) : *position;
        positionChanged = !(ToVector3(trs.t) == local);
        trs.t = FromVector3(local);
    }
    if (rotation != nullptr)
    {
        // Normalised after the conversion, because the products along the ancestors add rounding
        // errors.
        const Quaternionf local = NormalizeRotation(parent >= 0 ? WorldToLocalRotation(h, parent, *rotation) : *rotation);
        rotationChanged = !(ToQuaternion(trs.q) == local);
        trs.q = FromQuaternion(local);
    }
    if (positionChanged || rotationChanged)
        MarkAndQueue(h->positionInterest | (rotationChanged ? h->rotationInterest : 0), queue);
}

void Transform::SetPosition(const Vector3f& position) { SetPositionAndRotationInternal(&position, nullptr, true); }
void Transform::SetRotation(const Quaternionf& rotation) { SetPositionAndRotationInternal(nullptr, &rotation, true); }
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal(&position, &rotation, true);
}
// These mark the subtree but leave the queueing to the caller.
void Transform::SetPositionNoQueue(const Vector3f& position) { SetPositionAndRotationInternal(&position, nullptr, false); }
void Transform::SetRotationNoQueue(const Quaternionf& rotation) { SetPositionAndRotationInternal(nullptr, &rotation, false); }

// Shifts the transform by the distance between the target and the point's present place. With the
// transform at x = 1, the point at x = 3 and a target of x = 10, the new position is 10 - 3 + 1 =
// 8, which puts the point at 10.
void Transform::MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint)
{
    SetPosition(target - TransformPoint(localPoint) + GetPosition());
}

// Turns the transform in place about a world direction; its position does not change. The angle is
// in radians. The axis may have any length, and one of about zero length leaves the rotation as it
// was.
void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    const float len2 = Dot(worldAxis, worldAxis);
    const Vector3f a = len2 > 1e-30f ? worldAxis * (1.0f / std::sqrt(len2)) : Vector3f(0, 0, 0);
    const Vector3f v = a * angle;
    // The length of v is the size of the angle, while its sign stays in the direction of v.
    // Dividing the sine by theta makes v * s the unit axis times the sine of the half angle. A
    // zero theta is kept out of the division.
    const float theta = std::sqrt(Dot(v, v));
    Quaternionf turn = Quaternionf::identity();
    if (theta != 0.0f)
    {
        const float s = std::sin(theta * 0.5f) / theta;
        turn = Quaternionf(v.x * s, v.y * s, v.z * s, std::cos(theta * 0.5f));
    }
    // The turn stands on the left, so it acts in world space, after the present rotation.
    const Quaternionf world = turn * GetRotation();
    SetPositionAndRotationInternal(nullptr, &world, true);
}

// ---------------------------------------------------------------------------------------
// Matrices and conversions.
Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    const int32_t slot = r.slot;
    Matrix4x4f m;
    const LocalTRS& own = h->localTRS[slot];
    tmath::SetTRS(m, ToVector3(own.t), ToQuaternion(own.q), ToVector3(own.s));
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
    {
        const LocalTRS& trs = h->localTRS[a];
        Matrix4x4f p;
        tmath::SetTRS(p, ToVector3(trs.t), ToQuaternion(trs.q), ToVector3(trs.s));
        // Each ancestor goes on the left, because it acts after everything below it. The matrix m
        // is both a factor and the result.
        MultiplyMatrices4x4(p, m, m);
    }
    return m;
}

namespace
{
// The inverse of p = A * v + t is v = inv(A) * p - inv(A) * t, which explains the negated
// translation. An axis of zero scale gives a row of zeros, as in InverseRotationScale.
Matrix4x4f InverseTRSMatrix(const LocalTRS& trs)
{
    const Matrix3x3f a = InverseRotationScale(trs);
    Matrix4x4f m;
    SetMatrixFrom3x3(m, a, -Multiply3(a, ToVector3(trs.t)));
    return m;
}
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    const int32_t slot = r.slot;
    Matrix4x4f n = InverseTRSMatrix(h->localTRS[slot]);
    // Ancestors go on the right, so a world point meets the root's inverse first and the
    // transform's own last.
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
        MultiplyMatrices4x4(n, InverseTRSMatrix(h->localTRS[a]), n);
    // The bottom row of such a matrix is 0, 0, 0, 1; writing it outright removes what rounding
    // left there.
    n.Get(3, 0) = n.Get(3, 1) = n.Get(3, 2) = 0.0f;
    n.Get(3, 3) = 1.0f;
    return n;
}

// Built from the world position and rotation alone. Ancestor scales still count in the position,
// and their signs in the rotation, but no axis of the matrix is stretched.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    SetMatrixFrom3x3(m, RotationMatrix(rotation), position);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    // With no scale the inverse is the transposed rotation, and the translation becomes the
    // position turned back and negated.
    const Matrix3x3f rt = Transpose3(RotationMatrix(rotation));
    Matrix4x4f m;
    SetMatrixFrom3x3(m, rt, -Multiply3(rt, position));
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    const ReadSlot r(*this);
    return LocalToWorldPoint(r.h, r.slot, point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const ReadSlot r(*this);
    return WorldToLocalPoint(r.h, r.slot, point);
}

// A direction has no position and keeps its length: ancestors contribute their rotation and the
// signs of their scale, not its size. The transform's own scale is left out altogether, signs
// included.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    const int32_t slot = r.slot;
    Vector3f d = RotateVectorByQuat(ToQuaternion(h->localTRS[slot].q), direction);
    for (int32_t a = h->parentIndices[slot]; a >= 0; a = h->parentIndices[a])
        d = RotateVectorByQuat(ToQuaternion(h->localTRS[a].q), NegateByScale(d, h->localTRS[a].s));
    return d;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    const ReadSlot r(*this);
    const TransformHierarchy* h = r.h;
    SlotPath path(h, r.slot);
    Vector3f d = direction;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const LocalTRS& trs = h->localTRS[path[i]];
        d = RotateVectorByQuat(Conjugate(ToQuaternion(trs.q)), d);
        // The last entry of the path is the transform itself. Its scale signs are skipped because
        // TransformDirection does not apply them, and the two have to stay inverses.
        if (i + 1 < path.size())
            d = NegateByScale(d, trs.s);
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// Re-parenting, sibling order and search.
void Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& rotationAndScale)
{
    // The rotation is set first, because the scale below is measured along the axes of the new
    // local rotation. Nothing is queued here; SetParent does that once at its end.
    SetPositionAndRotationInternal(&position, &rotation, false);
    TransformHierarchy* h = m_Hierarchy;
    Matrix3x3f l;
    // The matrix had its world rotation taken off, so this puts it back. Undoing each ancestor
    // from the root down and then the local rotation leaves the local scale on the diagonal. A
    // world scale of 2 under a new parent of scale 4 gives 0.5. Skew cannot be stored and is
    // dropped.
    tmath::MultiplyMatrices3x3(RotationMatrix(rotation), rotationAndScale, l);
    const int32_t parent = h->parentIndices[m_HierarchyIndex];
    if (parent >= 0)
    {
        SlotPath path(h, parent);
        for (size_t i = 0; i < path.size(); ++i)
            tmath::MultiplyMatrices3x3(InverseRotationScale(h->localTRS[path[i]]), l, l);
    }
    Matrix3x3f local;
    tmath::MultiplyMatrices3x3(Transpose3(RotationMatrix(ToQuaternion(h->localTRS[m_HierarchyIndex].q))), l, local);
    SetLocalScaleInternal(Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2)), 0, false);
}

// The order of the tests matters: the present father is nothing to do even when an owner is being
// destroyed. A null parent passes the loop and makes the transform a root.
Transform::ReparentCheck Transform::CheckReparent(const Transform* newParent) const
{
    if (newParent == m_Father)
        return kReparentNothingToDo;
    GameObject* owner = GetGameObjectPtr();
    GameObject* newOwner = OwnerOf(newParent);
    GameObject* oldOwner = OwnerOf(m_Father);
    if ((owner != nullptr && owner->IsDestroying()) || (newOwner != nullptr && newOwner->IsDestroying()))
        return kReparentRefused;
    if ((oldOwner != nullptr && oldOwner->IsActivating()) || (newOwner != nullptr && newOwner->IsActivating()))
    {
        LogMessage("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, "", __LINE__, kLogError,
                   GetInstanceID());
        return kReparentRefused;
    }
    // Climbs from the new parent. Meeting this transform means that the parent is the transform
    // itself or one of its descendants, and the move would close a loop.
    for (const Transform* p = newParent; p != nullptr; p = p->m_Father)
        if (p == this)
            return kReparentRefused;
    return kReparentAllowed;
}

bool Transform::SetParent(Transform* newParent, int flags)
{
    ReparentCheck check = CheckReparent(newParent);
    // Asking for the present father counts as success; a refusal returns false.
    if (check != kReparentAllowed)
        return check == kReparentNothingToDo;

    // Receivers of the messages may destroy this transform, either parent or the game
    // objects around them, or re-parent them: every object is re-checked by instance ID
    // after each call out.
    const int32_t selfID = GetInstanceID();
    const int32_t newParentID = newParent != nullptr ? newParent->GetInstanceID() : 0;
    MessageData noData;
    BroadcastMessageAny(kOnBeforeTransformParentChanged, noData);
    if (!IsObjectAlive(selfID, this) || (newParent != nullptr && !IsObjectAlive(newParentID, newParent)))
        return false;
    // A receiver may have changed the tree; the move goes on only when it is still allowed.
    check = CheckReparent(newParent);
    if (check != kReparentAllowed)
        return check == kReparentNothingToDo;
    // Read only now, because a receiver of the message above may have moved the transform under
    // another father.
    Transform* oldParent = m_Father;
    const int32_t oldParentID = oldParent != nullptr ? oldParent->GetInstanceID() : 0;
    GameObject* owner = GetGameObjectPtr();

    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();

    const bool keepWorld = (flags & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    // World values have to be read before the tree changes, as the walk would otherwise go through
    // the new ancestors. Without the flag the local values stay and the world pose follows the new
    // parent.
    if (keepWorld)
    {
        worldPosition = GetPosition();
        worldRotation = GetRotation();
        worldRotationAndScale = GetWorldRotationAndScale();
    }
    Vector2f rectSize;
    const bool keepRect = GetRectSizeBeforeReparent(rectSize);
    const Vector3f rectWorldPosition = keepRect ? GetPosition() : Vector3f();

    if (oldParent != nullptr)
    {
        Transform* const* it = oldParent->FindChild(this);
        if (it != oldParent->m_Children.end())
            oldParent->m_Children.erase(const_cast<Transform**>(it));
    }
    uint32_t insertAfter = 0;
    if (newParent != nullptr)
    {
        // Within one hierarchy the run is only linked elsewhere and takes no new slots. From
        // another one it needs room: 5 transforms joining 12 need 17 slots, so a smaller capacity
        // grows to 34.
        if (oldParent == nullptr || oldParent->m_Hierarchy != newParent->m_Hierarchy)
        {
            const uint64_t needed = uint64_t(m_Hierarchy->subtreeSizes[m_HierarchyIndex]) + newParent->m_Hierarchy->subtreeSizes[0];
            if (needed > newParent->m_Hierarchy->capacity)
                newParent->ReallocateHierarchy(uint32_t(needed * 2));
        }
        // Read after a possible reallocation, which can renumber slots, and before the push, after
        // which the last descendant would be in the moving subtree. The transform has already left
        // its old father's list, so the walk cannot end inside the run being moved.
        insertAfter = newParent->GetLastDescendantIndex();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    // Taken before any slot is copied or linked anew, since rebinding changes m_Hierarchy and
    // m_HierarchyIndex.
    TransformHierarchy* oldH = m_Hierarchy;
    const uint32_t slot = m_HierarchyIndex;
    const uint32_t d = oldH->subtreeSizes[slot];
    const uint32_t runLast = TransformHierarchy::GetLastInRun(oldH, slot);
    uint32_t kind;
    if (oldParent == nullptr)
    {
        // A former root brings a whole hierarchy with it. The new parent cannot be null here,
        // because a root asked to become a root ends as nothing to do. The old arrays go last,
        // after the transforms have been bound to their new slots.
        TransformHierarchy* newH = newParent->m_Hierarchy;
        uint32_t first = 0, last = 0;
        TransformHierarchy::CopySubtreeToFreeSlots(oldH, 0, newH, first, last, 0, 0, 0, false);
        TransformHierarchy::LinkAfter(newH, insertAfter, first, last);
        TransformHierarchy::AddToSubtreeSizes(newH, newParent->m_HierarchyIndex, int32_t(d));
        TransformHierarchy::RebindTransforms(newH, first);
        TransformHierarchy::Destroy(oldH);
        kind = kHierarchyRebuiltAndReparented;
    }
    else if (newParent != nullptr && oldParent->m_Hierarchy == newParent->m_Hierarchy)
    {
        // The slots keep their numbers and only the links change. The size comes off the old chain
        // of ancestors and goes onto the new one, so ancestors common to both end up unchanged.
        TransformHierarchy::Unlink(oldH, slot, runLast);
        TransformHierarchy::AddToSubtreeSizes(oldH, oldParent->m_HierarchyIndex, -int32_t(d));
        TransformHierarchy::LinkAfter(oldH, insertAfter, slot, runLast);
        TransformHierarchy::AddToSubtreeSizes(oldH, newParent->m_HierarchyIndex, int32_t(d));
        TransformHierarchy::RebindTransforms(oldH, slot);
        kind = kHierarchyReparented;
    }
    else if (newParent != nullptr)
    {
        TransformHierarchy* newH = newParent->m_Hierarchy;
        uint32_t first = 0, last = 0;
        // The copy has to come before FreeRun, which gives up the slots it reads from.
        TransformHierarchy::CopySubtreeToFreeSlots(oldH, slot, newH, first, last, 0, 0, 0, false);
        TransformHierarchy::FreeRun(oldH, slot, runLast);
        TransformHierarchy::AddToSubtreeSizes(oldH, oldParent->m_HierarchyIndex, -int32_t(d));
        TransformHierarchy::LinkAfter(newH, insertAfter, first, last);
        TransformHierarchy::AddToSubtreeSizes(newH, newParent->m_HierarchyIndex, int32_t(d));
        TransformHierarchy::RebindTransforms(newH, first);
        kind = kHierarchyRebuiltAndReparented;
    }
    else
    {
        // The subtree becomes a tree of its own, in arrays of exactly its size and packed from
        // slot 0.
        TransformHierarchy* newH = TransformHierarchy::Create(d, GetMemoryLabel());
        TransformHierarchy::CopySubtreeCompact(oldH, slot, newH, 0, 0, 0, false);
        TransformHierarchy::FreeRun(oldH, slot, runLast);
        TransformHierarchy::AddToSubtreeSizes(oldH, oldParent->m_HierarchyIndex, -int32_t(d));
        TransformHierarchy::RebindTransforms(newH, 0);
        kind = kHierarchyRebuiltAndReparented;
    }

    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch != nullptr)
    {
        const uint64_t mask = dispatch->GetSystemMaskForInterests((1u << kInterestPosition) | (1u << kInterestRotation) |
                                                                  (1u << kInterestScale) | (1u << kInterestParent));
        TransformHierarchy::MarkSubtreeChanged(m_Hierarchy, m_HierarchyIndex, mask);
        dispatch->QueueHierarchy(m_Hierarchy);
    }
    if (keepWorld)
    {
        // Comes after the relinking, because it converts the saved world values through the new
        // ancestors.
        SetWorldPose(worldPosition, worldRotation, worldRotationAndScale);
        if (keepRect)
            KeepRectAfterReparent(rectWorldPosition, rectSize, true);
    }
    // Queued once, after the pose has been set without queueing.
    QueueTransformHierarchyChanges(this);
    if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
    {
        hd->DispatchToSubtree(m_Hierarchy, m_HierarchyIndex, kind);
        if (oldParent != nullptr)
            hd->DispatchToAncestors(oldParent->m_Hierarchy, int32_t(oldParent->m_HierarchyIndex), kHierarchyChildrenChanged);
        if (newParent != nullptr)
            hd->DispatchToAncestors(newParent->m_Hierarchy, int32_t(newParent->m_HierarchyIndex), kHierarchyChildrenChanged);
    }
    if (owner != nullptr)
        owner->ReevaluateActive();

    // The move is done: what a receiver destroys from here on is only skipped.
    if (IsObjectAlive(selfID, this))
        BroadcastMessageAny(kOnTransformParentChanged, noData);
    if (oldParent != nullptr && IsObjectAlive(oldParentID, oldParent))
        SendToOwner(oldParent, kOnTransformChildrenChanged);
    if (newParent != nullptr && IsObjectAlive(newParentID, newParent))
        SendToOwner(newParent, kOnTransformChildrenChanged);
    if (!IsObjectAlive(selfID, this))
        return true;

    // Scene roots follow where the transform is now (a receiver may have moved it again).
    if (m_Father != nullptr)
        UnlinkFromScene();
    else if (newParent == nullptr && !m_SceneLink.IsInList())
    {
        // A new root joins the scene of its old father, or the active scene when that father is
        // gone or in none.
        RuntimeScene* scene = oldParent != nullptr && IsObjectAlive(oldParentID, oldParent) ? oldParent->GetScene() : nullptr;
        if (scene == nullptr && gSceneServices != nullptr)
            scene = gSceneServices->GetActiveScene();
        LinkIntoSceneIfRoot(scene);
    }
    return true;
}

// An index outside the list means the last place. A negative index turns into a huge unsigned
// number and takes the same way: among 4 siblings, both 9 and -1 give position 3. A root has no
// siblings here and is left alone.
void Transform::SetSiblingIndex(int index)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    dynamic_array<Transform*>& siblings = parent->m_Children;
    const size_t countBefore = siblings.size();
    if (uint64_t(int64_t(index)) < countBefore && siblings[size_t(index)] == this)
        return;
    Transform* const* it = parent->FindChild(this);
    if (it != siblings.end())
        siblings.erase(const_cast<Transform**>(it));
    size_t at = uint64_t(int64_t(index)) < countBefore - 1 ? size_t(index) : countBefore - 1;
    // With an empty child list countBefore - 1 wraps to the largest value, so the position is
    // limited again by the present size.
    if (at > siblings.size())
        at = siblings.size();
    siblings.insert(siblings.begin() + at, this);

    TransformHierarchy* h = m_Hierarchy;
    if (h != nullptr && h == parent->m_Hierarchy)
    {
        const uint32_t slot = m_HierarchyIndex;
        const uint32_t last = TransformHierarchy::GetLastInRun(h, slot);
        TransformHierarchy::Unlink(h, slot, last);
        // The run goes behind the whole subtree of the sibling now before it, or directly behind
        // the parent's slot when it comes first. Linking it behind the sibling's own slot would
        // split that sibling from its descendants.
        const uint32_t after = at == 0 ? parent->m_HierarchyIndex : siblings[at - 1]->GetLastDescendantIndex();
        TransformHierarchy::LinkAfter(h, after, slot, last);
        if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
            hd->DispatchToAncestors(h, int32_t(parent->m_HierarchyIndex), kHierarchyChildrenChanged);
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        {
            // Reordering changes no world value, so only the systems interested in sibling order
            // are marked.
            TransformHierarchy::MarkSubtreeChanged(h, slot, dispatch->GetSystemMaskForInterests(1u << kInterestSiblingOrder));
            dispatch->QueueHierarchy(h);
        }
    }
    SendToOwner(parent, kOnTransformChildrenChanged);
}

// A root reports 0. A child missing from its father's list gets the number of children, because
// FindChild then returns the end.
int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    Transform* const* it = m_Father->FindChild(this);
    return int(it - m_Father->m_Children.begin());
}

// A transform counts as a child of itself, and a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // A receiver may destroy this transform or a child, or move children elsewhere: the
    // children are taken before delivery and reached only while they are alive and still
    // under this transform.
    const int32_t selfID = GetInstanceID();
    if (GameObject* owner = GetGameObjectPtr())
    {
        owner->SendMessageAny(message, data);
        if (!IsObjectAlive(selfID, this))
            return;
    }
    if (m_Children.empty())
        return;
    struct Child
    {
        Transform* transform;
        int32_t instanceID;
    };
    // Most lists fit these stack entries, which the array uses as its first storage. The instance
    // ID is stored next to the pointer so that a destroyed child can be recognised without reading
    // it.
    Child inlineChildren[16];
    dynamic_array<Child> children(kMemTempAlloc);
    children.assign_external(inlineChildren, inlineChildren, inlineChildren + 16);
    for (Transform* child : m_Children)
        children.push_back(Child{child, child->GetInstanceID()});
    for (const Child& child : children)
    {
        // A child that was destroyed or moved away since the list was taken is passed over; one
        // added during delivery is not visited.
        if (!IsObjectAlive(child.instanceID, child.transform) || child.transform->m_Father != this)
            continue;
        child.transform->BroadcastMessageAny(message, data);
        if (!IsObjectAlive(selfID, this))
            return;
    }
}

namespace
{
// Lowers the counter on every way out of Find, early returns included.
struct FindNestingScope
{
    FindNestingScope() { ++gFindNesting; }
    ~FindNestingScope() { --gFindNesting; }
};
}

Transform* Transform::Find(const char* path, bool activeOnly)
{
    FindNestingScope scope;
    // Each path segment can add a recursive call, so the limit bounds the stack depth for a very
    // long path; beyond it the search reports nothing found.
    if (gFindNesting > kMaxFindNesting || path == nullptr)
        return nullptr;
    if (path[0] == '\0')
        return this;
    if (path[0] == '/')
        return GameObject::Find(path);
    // Exactly ".." gives the father, and "../A" searches for "A" from the father, since path + 3
    // skips the two dots and the slash. A name that merely starts with two dots falls through to
    // the child search.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0')
            return m_Father;
        if (path[2] == '/')
            return m_Father != nullptr ? m_Father->Find(path + 3, false) : nullptr;
    }
    const char* slash = strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : strlen(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // Applies to the first segment only, because the recursive calls pass false.
        if (activeOnly)
        {
            GameObject* go = child->GetGameObjectPtr();
            if (go == nullptr || !go->IsActive())
                continue;
        }
        const char* name = child->GetName();
        if (strlen(name) != length || memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Siblings may share a name, so a miss below one child does not end the search. For "A/B"
        // with two children named A, of which only the second has a B, the loop goes on and finds
        // it.
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Defaults and load-time repairs.
void Transform::Reset()
{
    // Only the serialized fields are set. A slot in a hierarchy keeps its values until
    // StoreSerializedValuesInSlot copies the fields over.
    Super::Reset();
    m_LocalRotation = Quaternionf(0, 0, 0, 1);
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
}

namespace
{
inline void ZeroIfNotFinite(float& f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    // In a 32-bit float an exponent of all ones means infinity or NaN. The test on bits holds even
    // where the compiler may assume finite numbers. The bits of 1.0f are 0x3F800000, which does
    // not match the mask, so the value stays.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        f = 0.0f;
}
}

void Transform::CheckConsistency()
{
    // The own repairs come before the component's: re-attaching to the game object awakes
    // the transform, which builds the hierarchy from these values and children lists.
    ZeroIfNotFinite(m_LocalRotation.x);
    ZeroIfNotFinite(m_LocalRotation.y);
    ZeroIfNotFinite(m_LocalRotation.z);
    ZeroIfNotFinite(m_LocalRotation.w);
    for (int i = 0; i < 3; ++i)
    {
        ZeroIfNotFinite(m_LocalPosition[i]);
        ZeroIfNotFinite(m_LocalScale[i]);
    }
    Quaternionf& q = m_LocalRotation;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A near-zero rotation, which zeroed components can produce, becomes the identity. A length
    // already within 1e-5 of 1 is left alone, so good data keeps its exact bits instead of
    // shifting by rounding.
    if (len < 1e-5f)
        q = Quaternionf(0, 0, 0, 1);
    else if (std::fabs(len - 1.0f) >= 1e-5f)
        q = Quaternionf(q.x / len, q.y / len, q.z / len, q.w / len);

    // The father pointer wins over a child list that lacks this transform; it is added as the last
    // child.
    if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);

    size_t i = 0;
    // The index moves on only past an accepted child; after an erase the next child has slid into
    // the same place.
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            LogMessage("CheckConsistency: Transform child can't be loaded", 0, "", __LINE__, kLogError, GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            LogMessage("CheckConsistency: Transform child has another parent", 0, "", __LINE__, kLogError, child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // Runs from the back down to i + 1, so an erase shifts only entries already looked at and
        // the first link keeps its place. With 4 entries and i = 0 it visits 3, 2 and 1.
        for (size_t j = m_Children.size(); j-- > i + 1;)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
        }
        if (removed)
            LogMessage("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                       0, "", __LINE__, kLogError, child->GetInstanceID());
        ++i;
    }
    Super::CheckConsistency();
}

// ---------------------------------------------------------------------------------------
// Replacing and merging Transforms on one game object.
bool Transform::IsRectTransform() const { return gRectTransformType != nullptr && IsDerivedFrom(gRectTransformType); }

// Takes x and y from the serialized fields, not from the slot, so the fields must be current.
// Without the hook nothing happens.
void Transform::SetAnchoredPositionFromLocalRaw()
{
    if (gSetAnchoredPositionRaw != nullptr)
        gSetAnchoredPositionRaw(*this, m_LocalPosition.x, m_LocalPosition.y);
}

namespace
{
// Moves `from`'s scene root place onto `to` (when `to` is not placed itself).
void MoveSceneRootPlace(Transform& from, Transform& to)
{
    if (!from.GetSceneNode().IsInList())
        return;
    // Read first, because removal clears the scene in the transform.
    RuntimeScene* scene = from.GetSceneField();
    TransformSceneServices* services = GetTransformSceneServices();
    if (services != nullptr)
        services->RemoveRootTransform(scene, from);
    if (from.GetSceneNode().IsInList())
        TransformRootList::Remove(from);
    // The place passes on only to a root that has none yet; otherwise it is just given up.
    if (to.GetParent() == nullptr && !to.GetSceneNode().IsInList() && services != nullptr)
        services->AddRootTransform(scene, to);
}
}

void Transform::TakePlaceOf(Transform& old)
{
    // While a hierarchy exists the slot holds the current values, so they are saved to the fields
    // before being copied.
    old.CopyTRSToSerializedFields();
    m_LocalPosition = old.m_LocalPosition;
    m_LocalRotation = old.m_LocalRotation;
    m_LocalScale = old.m_LocalScale;

    Transform* father = old.m_Father;
    if (father != nullptr)
    {
        Transform* const* at = father->FindChild(&old);
        // Overwriting the entry instead of erasing and adding keeps the sibling index.
        if (at != father->m_Children.end())
            *const_cast<Transform**>(at) = this;
        m_Father = father;
        old.m_Father = nullptr;
    }
    else
    {
        MoveSceneRootPlace(old, *this);
    }
    for (Transform* child : old.m_Children)
    {
        child->m_Father = this;
        m_Children.push_back(child);
    }
    old.m_Children.clear();

    // The slot changes hands without a rebuild, so its values, pending changes and interests stay.
    // Any other hierarchy this transform had is destroyed first. The old pointer is cleared so
    // that its cleanup cannot destroy arrays that now belong to this transform.
    if (old.m_Hierarchy != nullptr)
    {
        TransformHierarchy::Destroy(m_Hierarchy == old.m_Hierarchy ? nullptr : m_Hierarchy);
        m_Hierarchy = old.m_Hierarchy;
        m_HierarchyIndex = old.m_HierarchyIndex;
        m_Hierarchy->transforms[m_HierarchyIndex] = this;
        old.m_Hierarchy = nullptr;
        // One of the two may be a rect transform and the other not, so the interest inherited with
        // the slot has to be checked.
        UpdateRectTransformInterest();
    }
}

// Joins the links of two transforms on the child lists and serialized fields alone. No slot is
// touched, so hierarchies that exist already do not follow.
void Transform::MergeFrom(Transform& removed, bool copyValues)
{
    Transform* father = removed.m_Father;
    if (father != nullptr)
    {
        Transform* const* at = father->FindChild(&removed);
        const bool listed = father->FindChild(this) != father->m_Children.end();
        if (at != father->m_Children.end())
        {
            // When this transform has a father or is listed already, the removed one's entry is
            // erased, which avoids a second link. Otherwise this transform takes over the entry
            // and with it the sibling index.
            if (listed || m_Father != nullptr)
                father->m_Children.erase(const_cast<Transform**>(at));
            else
                *const_cast<Transform**>(at) = this;
        }
        if (m_Father == nullptr)
            m_Father = father;
        removed.m_Father = nullptr;
    }
    else
    {
        MoveSceneRootPlace(removed, *this);
    }
    for (Transform* child : removed.m_Children)
    {
        // This transform may itself be listed under the removed one; adopting it would make it its
        // own father.
        if (child == nullptr || child == this)
            continue;
        child->m_Father = this;
        m_Children.push_back(child);
    }
    removed.m_Children.clear();
    if (copyValues)
    {
        m_LocalPosition = removed.m_LocalPosition;
        m_LocalRotation = removed.m_LocalRotation;
        m_LocalScale = removed.m_LocalScale;
    }
}

// The message pointer is optional. It is set on failure and cleared on success, so a caller can
// tell the two apart by it alone. The negative test comes first, because the cast would turn -1
// into a huge index.
Transform* Transform::GetChildForScript(int index, const char** exceptionMessage) const
{
    if (index < 0 || size_t(index) >= m_Children.size())
    {
        if (exceptionMessage != nullptr)
            *exceptionMessage = "Transform child out of bounds";
        return nullptr;
    }
    if (exceptionMessage != nullptr)
        *exceptionMessage = nullptr;
    return m_Children[size_t(index)];
}
