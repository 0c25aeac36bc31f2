/*
 * Keeps three things in step for a UI transform: the layout fields, the cached m_Rect and the
 * local position in the hierarchy slot. Layout writes go through SetLayoutField and UpdateRect,
 * which recompute the rect from the parent's, write x and y to the slot and go on to the children
 * when the rect changed. Position writes from elsewhere come back as a change bit that
 * UpdateIfTransformChanged converts into the anchored position, which is why the public layout
 * getters and setters call it. The function pointers set through the hooks are optional and are
 * tested before use.
 */
#include "objects/recttransform/RectTransform.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/recttransform/RectTransformPropertyBinding.h"
#include "objects/recttransform/RectTransformTransfer.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
void (*gReapplyDrivenPropertiesHook)(RectTransform&) = nullptr;
RectSpriteQuery gSpriteQueryHook = nullptr;
RectTransformPropertyBinding* gPropertyBinding = nullptr;

RectTransform* AsRectTransform(Transform* t)
{
    return t != nullptr && t->IsDerivedFrom(TypeOf<RectTransform>()) ? static_cast<RectTransform*>(t) : nullptr;
}

// A negative system number means the change system is not registered; it gives an empty mask,
// since shifting by a negative count is undefined. System 3 gives the mask 8.
uint64_t RectChangeBit()
{
    return gRectTransformChangeSystem >= 0 ? uint64_t(1) << gRectTransformChangeSystem : 0;
}

// Counts the parents above a slot; a root, whose parent index is negative, has depth 0.
int SlotDepth(const TransformHierarchy* h, uint32_t index)
{
    int depth = 0;
    for (int32_t p = h->parentIndices[index]; p >= 0; p = h->parentIndices[p])
        ++depth;
    return depth;
}

// Stores the field only: neither the rect nor the hierarchy slot is updated by this path.
void SetAnchoredPositionRawHook(Transform& t, float x, float y)
{
    if (RectTransform* rect = AsRectTransform(&t))
        rect->SetAnchoredPositionRaw(Vector2f(x, y));
}

// Curves reach the local z through the animation module's binding 28; the module may start
// after the class is initialised, so the post-initialisation tries again.
void RegisterRectTransformPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // Both the class initialisation and the post-initialisation come here; the pointer test keeps
    // the second call from registering another binding.
    if (animation == nullptr || gPropertyBinding != nullptr)
        return;
    gPropertyBinding = TOLVA_NEW(RectTransformPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(TypeOf<RectTransform>(), kRectTransformBindingNumber, gPropertyBinding);
}

void RectTransformClassInit()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        gRectTransformChangeSystem = dispatch->RegisterSystem(1u << kInterestPosition);
    if (TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatchPtr())
        gRectTransformHierarchySystem = hd->RegisterSystem(kHierarchyReparented, &RectTransform::OnHierarchyChanged);
    SetRectTransformHooks(TypeOf<RectTransform>(), &SetAnchoredPositionRawHook);
    RegisterRectTransformPropertyBinding();
    RegisterFieldNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
}

void RectTransformClassCleanup()
{
    SetRectTransformHooks(nullptr, nullptr);
    if (gPropertyBinding != nullptr)
        TOLVA_DELETE(gPropertyBinding, kMemAnimation);
}
} // namespace

void SetRectTransformSpriteQueryHook(RectSpriteQuery hook)
{
    gSpriteQueryHook = hook;
}

void RectTransform::FitToSprite()
{
    GameObject* owner = GetGameObjectPtr();
    RectSpriteFacts facts;
    if (owner == nullptr || gSpriteQueryHook == nullptr || !gSpriteQueryHook(*owner, facts))
        return;
    // A renderer without a sprite gives a 1 by 1 rect and leaves the pivot as it was.
    if (!facts.hasSprite)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    SetSizeDelta(facts.size);
    // The pivot is where the sprite's local origin lies between the minimum (center - extent) and
    // the maximum of its bounds. Size (2, 4), center (0.5, 0) and extent (1, 2) give the pivot
    // (0.25, 0.5). A zero size on either axis keeps the old pivot and avoids a division by zero.
    if (facts.size.x != 0.0f && facts.size.y != 0.0f)
        SetPivot(Vector2f((facts.extent.x - facts.center.x) / facts.size.x, (facts.extent.y - facts.center.y) / facts.size.y));
}

void SetRectTransformReapplyDrivenPropertiesHook(void (*hook)(RectTransform&))
{
    gReapplyDrivenPropertiesHook = hook;
}

void RectTransform::RegisterClass()
{
    RegisterObjectClass<RectTransform>(ObjectClassDescription{"RectTransform", "UI", kClassID, false, false, &RectTransformClassInit,
                                                              &RegisterRectTransformPropertyBinding, &RectTransformClassCleanup});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(RectTransform)

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode)
    , m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_AnchorMin(0.5f, 0.5f)
    , m_AnchorMax(0.5f, 0.5f)
    , m_AnchoredPosition(0.0f, 0.0f)
    , m_SizeDelta(100.0f, 100.0f)
    , m_Pivot(0.5f, 0.5f)
    , m_RectDirty(true)
{
}

RectTransform::~RectTransform() = default;

// Leaves m_AnchoredPosition out because LayoutResetHook has to keep it; Reset clears it
// separately. The rect is only marked dirty, so the slot's position stays as it is until the next
// recompute.
void RectTransform::ResetLayoutFields()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_RectDirty = true;
}

void RectTransform::Reset()
{
    Super::Reset();
    ResetLayoutFields();
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
}

void RectTransform::LayoutResetHook()
{
    ResetLayoutFields();
    // Has to follow the defaults, so that a sprite's size and pivot replace them.
    FitToSprite();
}

void RectTransform::Deactivate(int mode)
{
    Super::Deactivate(mode);
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (gReapplyDrivenPropertiesHook != nullptr)
        gReapplyDrivenPropertiesHook(*this);
}

void RectTransform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    const RectAwakeSteps steps = GetRectAwakeSteps(int(mode));
    // Pending moves are folded in before the rect update, because RecomputeRect writes the
    // layout's x and y over the slot's and would lose them.
    if (steps.updateIfTransformChanged)
        UpdateIfTransformChanged();
    if (steps.updateRect)
        UpdateRect(steps.sendMessages);
    if (steps.sendReapplyDrivenProperties)
        SendReapplyDrivenProperties();
}

// A parent that is missing or is not a RectTransform counts as an empty rect at the origin, so the
// anchors then add nothing. A dirty parent is brought up to date first, without messages; its own
// recompute asks its parent in turn, so the refresh climbs as far as the parents are dirty.
Rectf RectTransform::ComputeRectInParentSpace()
{
    Rectf parentRect(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* parent = AsRectTransform(GetParent()))
    {
        if (parent->m_RectDirty)
            parent->UpdateRect(false);
        parentRect = parent->m_Rect;
    }
    return ::ComputeRectInParentSpace(parentRect, m_AnchorMin, m_AnchorMax, m_AnchoredPosition, m_SizeDelta, m_Pivot);
}

// Finds the pivot's point inside the rect: x 10, width 100 and pivot 0.25 give a local x of 35.
// The layout does not govern z, so the current one is passed through.
Vector3f RectTransform::ComputeLocalPosition()
{
    const Rectf r = ComputeRectInParentSpace();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

// Brings the slot's x and y and m_Rect up to date for this transform alone and returns which of
// them changed as RectRecomputeFlags. Messages and children are left to UpdateRect.
int RectTransform::RecomputeRect()
{
    EnsureHierarchy();
    int flags = 0;
    const Rectf r = ComputeRectInParentSpace();
    TransformHierarchy* h = GetHierarchy();
    const uint32_t slot = GetHierarchyIndex();
    TransformFloat4& t = h->localTRS[slot].t;
    const Vector3f local(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, t.z);
    // Writing only on a difference avoids marking the subtree for nothing. The layout's own bit is
    // left out of the mark below, since UpdateIfTransformChanged would otherwise take this result
    // for an outside move and fold it in again.
    if (!(local.x == t.x && local.y == t.y && local.z == t.z))
    {
        t.x = local.x;
        t.y = local.y;
        // A layout write: every position system hears of it except the layout's own.
        TransformHierarchy::MarkSubtreeChanged(h, slot, h->positionInterest & ~RectChangeBit());
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
            dispatch->QueueHierarchy(h);
        flags |= kRectLocalPositionChanged;
    }
    // m_Rect is relative to the pivot, not to the parent: a 100 by 40 rect with pivot (0.25, 0.5)
    // is stored as (-25, -20, 100, 40). A new pivot therefore raises kRectSizeChanged even when
    // width and height stay the same.
    const Rectf newRect(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
    if (!(newRect == m_Rect))
    {
        m_Rect = newRect;
        flags |= kRectSizeChanged;
    }
    // Cleared before UpdateRect visits the children, because each child reads this rect through
    // ComputeRectInParentSpace and would start another update of it while the flag was set.
    m_RectDirty = false;
    return flags;
}

void RectTransform::UpdateRect(bool sendMessages)
{
    const int flags = RecomputeRect();
    if ((flags & kRectLocalPositionChanged) && sendMessages)
        QueueTransformHierarchyChanges(this);
    // A pure move ends here: children lay themselves out from m_Rect, which does not contain the
    // position.
    if (!(flags & kRectSizeChanged))
        return;
    // Children first, so the deepest changed descendants hear of it first. A message
    // receiver may restructure the tree, so the children are taken by index each time.
    for (int i = 0; i < GetChildrenCount(); ++i)
        if (RectTransform* child = AsRectTransform(&GetChild(i)))
            child->UpdateRect(sendMessages);
    if (sendMessages)
    {
        MessageData data;
        SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

// Folds position writes made outside the layout into the anchored positions. The test looks at
// this transform's slot only, but once its bit is set the changes of every transform returned for
// the system are handled, not just this one's.
void RectTransform::UpdateIfTransformChanged()
{
    const TransformHierarchy* h = GetHierarchy();
    const uint64_t bit = RectChangeBit();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (h == nullptr || bit == 0 || dispatch == nullptr || (h->changeMasks[GetHierarchyIndex()] & bit) == 0)
        return;
    dynamic_array<TransformAccess> changed;
    dispatch->GetAndClearChangedTransforms(gRectTransformChangeSystem, changed);
    // One hierarchy together, ancestors before their descendants.
    std::vector<std::pair<TransformAccess, int>> ordered;
    ordered.reserve(changed.size());
    for (const TransformAccess& a : changed)
        ordered.emplace_back(a, SlotDepth(a.hierarchy, a.index));
    // std::less is used because a plain < between pointers to unrelated objects has no guaranteed
    // order. Within one hierarchy the smaller depth goes first.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first.hierarchy != b.first.hierarchy)
            return std::less<const TransformHierarchy*>()(a.first.hierarchy, b.first.hierarchy);
        return a.second < b.second;
    });
    // Collect the transforms first: applying one may move slots of another.
    std::vector<int32_t> ids;
    ids.reserve(ordered.size());
    for (const auto& entry : ordered)
        if (RectTransform* t = AsRectTransform(entry.first.hierarchy->transforms[entry.first.index]))
            ids.push_back(t->GetInstanceID());
    for (int32_t id : ids)
    {
        // Applying an earlier entry can send messages that destroy a later one, so each ID is
        // looked up again. The cast holds because only IDs of RectTransforms were collected.
        RectTransform* t = static_cast<RectTransform*>(PPtrToObject(id));
        if (t == nullptr)
            continue;
        const Rectf r = t->ComputeRectInParentSpace();
        const Vector3f local = t->GetLocalPosition();
        const Vector2f pivotPoint(r.x + r.width * t->m_Pivot.x, r.y + r.height * t->m_Pivot.y);
        // Shifts the anchored position by the distance between the actual local position and the
        // point the layout would give. With a layout point of 30, an anchored x of 10 and a local
        // x of 45, the new anchored x is 25, and the layout then arrives at 45 by itself.
        t->SetAnchoredPosition(Vector2f(local.x, local.y) - pivotPoint + t->m_AnchoredPosition);
    }
}

void RectTransform::SetLayoutField(Vector2f& field, const Vector2f& value)
{
    if (CompareVector2ByULPs(field, value, kLayoutMaxUlps))
        return;
    // Pending moves must be folded while the old field value is still in place: the fold compares
    // the slot with the point the layout gives, so a changed anchor, size or pivot would be
    // mistaken for part of the move.
    UpdateIfTransformChanged();
    field = value;
    UpdateRect(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value) { SetLayoutField(m_AnchorMin, value); }
void RectTransform::SetAnchorMax(const Vector2f& value) { SetLayoutField(m_AnchorMax, value); }
void RectTransform::SetAnchoredPosition(const Vector2f& value) { SetLayoutField(m_AnchoredPosition, value); }
void RectTransform::SetSizeDelta(const Vector2f& value) { SetLayoutField(m_SizeDelta, value); }
void RectTransform::SetPivot(const Vector2f& value) { SetLayoutField(m_Pivot, value); }

Rectf RectTransform::GetRect()
{
    UpdateIfTransformChanged();
    // A dirty rect is refreshed without messages, so reading it does not notify receivers of a
    // dimension change.
    if (m_RectDirty)
        UpdateRect(false);
    return m_Rect;
}

Vector2f RectTransform::GetAnchorMin()
{
    UpdateIfTransformChanged();
    return m_AnchorMin;
}
Vector2f RectTransform::GetAnchorMax()
{
    UpdateIfTransformChanged();
    return m_AnchorMax;
}
Vector2f RectTransform::GetAnchoredPosition()
{
    UpdateIfTransformChanged();
    return m_AnchoredPosition;
}
Vector2f RectTransform::GetSizeDelta()
{
    UpdateIfTransformChanged();
    return m_SizeDelta;
}
Vector2f RectTransform::GetPivot()
{
    UpdateIfTransformChanged();
    return m_Pivot;
}

bool RectTransform::GetRectSizeBeforeReparent(Vector2f& size)
{
    // Going through GetRect folds pending moves and refreshes a dirty rect before the size is
    // taken.
    const Rectf r = GetRect();
    size = Vector2f(r.width, r.height);
    return true;
}

void RectTransform::KeepRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages)
{
    const Rectf r = ComputeRectInParentSpace();
    // The size delta enters the size with factor one, so the whole difference can go into it. If
    // the new parent gives a width of 160 with a delta of 20 and 100 is wanted, the delta becomes
    // -40.
    m_SizeDelta = m_SizeDelta + (size - Vector2f(r.width, r.height));
    // Puts the new layout position into the slot, which the world position read next depends on.
    RecomputeRect();
    const Vector3f current = GetPosition();
    const Vector3f d(worldPosition.x - current.x, worldPosition.y - current.y, worldPosition.z - current.z);
    const Matrix4x4f n = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The offset is a direction, so only the rotation and scale part of the matrix is applied and
    // its translation is left out. The local z of the result is dropped, as the layout has no
    // field for it.
    m_AnchoredPosition.x += n.Get(0, 0) * d.x + n.Get(0, 1) * d.y + n.Get(0, 2) * d.z;
    m_AnchoredPosition.y += n.Get(1, 0) * d.x + n.Get(1, 1) * d.y + n.Get(1, 2) * d.z;
    UpdateRect(sendMessages);
}

// Reduces the re-parented entries to the topmost ones and updates each with messages. An entry is
// compared only with the latest top, so descendants are recognised when they follow their ancestor
// in the list.
void RectTransform::OnHierarchyChanged(const TransformAccess* entries, uint32_t count)
{
    std::vector<int32_t> tops;
    const TransformAccess* top = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& entry = entries[i];
        bool underTop = false;
        // Walks up from the entry's slot, itself included, until it meets the top or passes the
        // root. The capacity test keeps an index beyond the slot arrays from being read.
        if (top != nullptr && entry.hierarchy == top->hierarchy && entry.hierarchy != nullptr && entry.index < entry.hierarchy->capacity)
            for (int32_t s = int32_t(entry.index); s >= 0 && !underTop; s = entry.hierarchy->parentIndices[s])
                underTop = uint32_t(s) == top->index;
        if (underTop)
            continue;
        top = &entry;
        if (entry.hierarchy != nullptr && entry.index < entry.hierarchy->capacity)
            if (RectTransform* t = AsRectTransform(entry.hierarchy->transforms[entry.index]))
                tops.push_back(t->GetInstanceID());
    }
    // By instance ID: a message receiver may destroy a later top.
    for (int32_t id : tops)
        if (RectTransform* t = static_cast<RectTransform*>(PPtrToObject(id)))
            t->UpdateRect(true);
}
