#include "objects/recttransform/RectTransformLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Nodes whose local position was written by non-layout code since the last layout access.
std::vector<RectLayoutNode*> gPendingPositionChanges;

bool CompareFloatByULPs(float a, float b, int maxUlps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if ((ia < 0) != (ib < 0))
        return a == b; // only +0 and -0
    int64_t la = ia, lb = ib;
    if (la < 0)
        la = int64_t(0x80000000LL) - la;
    if (lb < 0)
        lb = int64_t(0x80000000LL) - lb;
    return std::llabs(la - lb) <= maxUlps;
}
} // namespace

bool CompareVector2ByULPs(const Vector2f& a, const Vector2f& b, int maxUlps)
{
    return CompareFloatByULPs(a.x, b.x, maxUlps) && CompareFloatByULPs(a.y, b.y, maxUlps);
}

Rectf ComputeRectInParentSpace(const Rectf& p, const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& anchoredPosition,
                               const Vector2f& sizeDelta, const Vector2f& pivot)
{
    const float minX = p.x + p.width * anchorMin.x;
    const float minY = p.y + p.height * anchorMin.y;
    const float maxX = p.x + p.width * anchorMax.x;
    const float maxY = p.y + p.height * anchorMax.y;
    Rectf r;
    r.x = minX + anchoredPosition.x - sizeDelta.x * pivot.x;
    r.y = minY + anchoredPosition.y - sizeDelta.y * pivot.y;
    r.width = maxX - minX + sizeDelta.x;
    r.height = maxY - minY + sizeDelta.y;
    return r;
}

RectAwakeSteps GetRectAwakeSteps(int mode)
{
    const bool anyLoadKind = (mode & (1 | 4 | 8)) != 0;
    RectAwakeSteps steps;
    steps.updateIfTransformChanged = (mode & 8) != 0;
    steps.updateRect = true;
    steps.sendMessages = !anyLoadKind;
    steps.sendReapplyDrivenProperties = mode == 8 || !anyLoadKind;
    return steps;
}

RectLayoutNode::RectLayoutNode() = default;

RectLayoutNode::~RectLayoutNode()
{
    RemoveFromPending();
    for (RectLayoutNode* child : m_Children)
        child->m_Parent = nullptr;
    SetParent(nullptr);
}

void RectLayoutNode::SetParent(RectLayoutNode* parent)
{
    if (m_Parent != nullptr)
    {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = parent;
    if (parent != nullptr)
        parent->m_Children.push_back(this);
}

void RectLayoutNode::RemoveFromPending()
{
    if (!m_PendingPositionChange)
        return;
    gPendingPositionChanges.erase(std::remove(gPendingPositionChanges.begin(), gPendingPositionChanges.end(), this),
                                  gPendingPositionChanges.end());
    m_PendingPositionChange = false;
}

size_t RectLayoutNode::GetPendingChangeCount()
{
    return gPendingPositionChanges.size();
}

void RectLayoutNode::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    if (!m_PendingPositionChange)
    {
        m_PendingPositionChange = true;
        gPendingPositionChanges.push_back(this);
    }
}

void RectLayoutNode::SetFieldsRaw(const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& anchoredPosition,
                                  const Vector2f& sizeDelta, const Vector2f& pivot)
{
    m_AnchorMin = anchorMin;
    m_AnchorMax = anchorMax;
    m_AnchoredPosition = anchoredPosition;
    m_SizeDelta = sizeDelta;
    m_Pivot = pivot;
    m_RectDirty = true;
}

Rectf RectLayoutNode::ComputeRectInParentSpace()
{
    Rectf parentRect;
    if (m_Parent != nullptr)
    {
        if (m_Parent->m_RectDirty)
            m_Parent->UpdateRect(false);
        parentRect = m_Parent->m_Rect;
    }
    return ::ComputeRectInParentSpace(parentRect, m_AnchorMin, m_AnchorMax, m_AnchoredPosition, m_SizeDelta, m_Pivot);
}

Vector3f RectLayoutNode::ComputeLocalPosition()
{
    const Rectf r = ComputeRectInParentSpace();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
}

int RectLayoutNode::RecomputeRect()
{
    int flags = 0;
    const Rectf r = ComputeRectInParentSpace();
    const Vector3f local(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
    if (!(local.x == m_LocalPosition.x && local.y == m_LocalPosition.y && local.z == m_LocalPosition.z))
    {
        // A layout write: not a change the layout has to fold back.
        m_LocalPosition = local;
        OnLayoutMovedLocalPosition();
        QueueHierarchyChange();
        flags |= kRectLocalPositionChanged;
    }
    const Rectf newRect(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
    if (!(newRect == m_Rect))
    {
        m_Rect = newRect;
        flags |= kRectSizeChanged;
    }
    m_RectDirty = false;
    return flags;
}

void RectLayoutNode::UpdateRect(bool sendMessages)
{
    const int flags = RecomputeRect();
    if ((flags & kRectLocalPositionChanged) && sendMessages)
        QueueHierarchyChange();
    if (!(flags & kRectSizeChanged))
        return;
    // Children first, so the deepest changed descendants hear of it first.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->UpdateRect(sendMessages);
    if (sendMessages)
        SendDimensionsChanged();
}

int RectLayoutNode::Depth() const
{
    int depth = 0;
    for (const RectLayoutNode* p = m_Parent; p != nullptr; p = p->m_Parent)
        ++depth;
    return depth;
}

const RectLayoutNode* RectLayoutNode::Root() const
{
    const RectLayoutNode* n = this;
    while (n->m_Parent != nullptr)
        n = n->m_Parent;
    return n;
}

void RectLayoutNode::UpdateIfTransformChanged()
{
    if (!m_PendingPositionChange)
        return;
    std::vector<RectLayoutNode*> changed;
    changed.swap(gPendingPositionChanges);
    for (RectLayoutNode* node : changed)
        node->m_PendingPositionChange = false;
    // One hierarchy together, ancestors before descendants.
    std::stable_sort(changed.begin(), changed.end(), [](const RectLayoutNode* a, const RectLayoutNode* b) {
        const RectLayoutNode* ra = a->Root();
        const RectLayoutNode* rb = b->Root();
        if (ra != rb)
            return ra < rb;
        return a->Depth() < b->Depth();
    });
    for (RectLayoutNode* t : changed)
    {
        const Rectf r = t->ComputeRectInParentSpace();
        const Vector2f pivotPoint(r.x + r.width * t->m_Pivot.x, r.y + r.height * t->m_Pivot.y);
        const Vector2f anchored =
            Vector2f(t->m_LocalPosition.x, t->m_LocalPosition.y) - pivotPoint + t->m_AnchoredPosition;
        t->SetAnchoredPosition(anchored);
    }
}

void RectLayoutNode::SetLayoutField(Vector2f& field, const Vector2f& value)
{
    if (CompareVector2ByULPs(field, value, kLayoutMaxUlps))
        return;
    UpdateIfTransformChanged();
    field = value;
    UpdateRect(true);
}

void RectLayoutNode::SetAnchorMin(const Vector2f& value)
{
    SetLayoutField(m_AnchorMin, value);
}
void RectLayoutNode::SetAnchorMax(const Vector2f& value)
{
    SetLayoutField(m_AnchorMax, value);
}
void RectLayoutNode::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutField(m_AnchoredPosition, value);
}
void RectLayoutNode::SetSizeDelta(const Vector2f& value)
{
    SetLayoutField(m_SizeDelta, value);
}
void RectLayoutNode::SetPivot(const Vector2f& value)
{
    SetLayoutField(m_Pivot, value);
}

Rectf RectLayoutNode::GetRect()
{
    UpdateIfTransformChanged();
    if (m_RectDirty)
        UpdateRect(false);
    return m_Rect;
}

Vector2f RectLayoutNode::GetAnchorMin()
{
    UpdateIfTransformChanged();
    return m_AnchorMin;
}
Vector2f RectLayoutNode::GetAnchorMax()
{
    UpdateIfTransformChanged();
    return m_AnchorMax;
}
Vector2f RectLayoutNode::GetAnchoredPosition()
{
    UpdateIfTransformChanged();
    return m_AnchoredPosition;
}
Vector2f RectLayoutNode::GetSizeDelta()
{
    UpdateIfTransformChanged();
    return m_SizeDelta;
}
Vector2f RectLayoutNode::GetPivot()
{
    UpdateIfTransformChanged();
    return m_Pivot;
}

void RectLayoutNode::KeepSizeAfterReparent(const Vector2f& size)
{
    const Rectf r = ComputeRectInParentSpace();
    m_SizeDelta = m_SizeDelta + (size - Vector2f(r.width, r.height));
    RecomputeRect();
}

void RectLayoutNode::ResetLayout()
{
    ResetLayoutKeepingPosition();
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
}

void RectLayoutNode::ResetLayoutKeepingPosition()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_RectDirty = true;
}

void RectLayoutNode::AwakeAfterLoadLayout(int mode)
{
    const RectAwakeSteps steps = GetRectAwakeSteps(mode);
    if (steps.updateIfTransformChanged)
        UpdateIfTransformChanged();
    if (steps.updateRect)
        UpdateRect(steps.sendMessages);
    if (steps.sendReapplyDrivenProperties)
        SendReapplyDrivenProperties();
}

void RectLayoutNode::OnHierarchyChanged(RectLayoutNode* const* entries, size_t count)
{
    std::vector<RectLayoutNode*> tops;
    RectLayoutNode* top = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        RectLayoutNode* entry = entries[i];
        if (entry == nullptr)
            continue;
        bool underTop = false;
        if (top != nullptr && entry->Root() == top->Root())
            for (const RectLayoutNode* n = entry; n != nullptr && !underTop; n = n->m_Parent)
                underTop = n == top;
        if (underTop)
            continue;
        top = entry;
        tops.push_back(entry);
    }
    for (RectLayoutNode* t : tops)
        t->UpdateRect(true);
}
