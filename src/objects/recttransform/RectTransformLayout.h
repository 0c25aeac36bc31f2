#pragma once
// The rectangle layout of user-interface transforms. Besides its local position a UI
// transform describes a rectangle relative to its parent's rectangle: two anchor points
// (fractions of the parent's rect), an anchored position (offset of the pivot from the
// anchor reference point), a size delta (the size beyond the anchors' span) and a pivot
// (the rect's origin as fractions of its size). From these it computes its own rect and its
// local position; the rect is recomputed lazily, and position changes that other code makes
// through the ordinary local-position setter flow back into the anchored position.
//
// RectLayoutNode holds the layout state and runs every layout algorithm over its parent and
// children links and its local-position slot. The RectTransform component builds on it:
// the tree links and the local-position slot are the transform hierarchy's, the hooks send
// the component's messages. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

// Per component: components of different signs are equal only when they compare equal as
// floats (+0 and -0); otherwise their bit patterns (negative ones mapped to 0x80000000 - n)
// may differ by at most maxUlps.
bool CompareVector2ByULPs(const Vector2f& a, const Vector2f& b, int maxUlps);

// The rect of a transform in its parent's space from the parent's rect and the layout
// fields (x, y, width, height).
Rectf ComputeRectInParentSpace(const Rectf& parentRect, const Vector2f& anchorMin, const Vector2f& anchorMax,
                               const Vector2f& anchoredPosition, const Vector2f& sizeDelta, const Vector2f& pivot);

// Flags of RectLayoutNode::RecomputeRect.
enum RectRecomputeFlags : int
{
    kRectLocalPositionChanged = 1,
    kRectSizeChanged = 2,
};

// What AwakeAfterLoad does for a load mode (bits 1, 4 and 8 are the load, create and
// activate kinds).
struct RectAwakeSteps
{
    bool updateIfTransformChanged;
    bool updateRect;
    bool sendMessages;
    bool sendReapplyDrivenProperties;
};
RectAwakeSteps GetRectAwakeSteps(int mode);

class RectLayoutNode
{
public:
    static constexpr int kLayoutMaxUlps = 10;

    RectLayoutNode();
    virtual ~RectLayoutNode();
    RectLayoutNode(const RectLayoutNode&) = delete;
    RectLayoutNode& operator=(const RectLayoutNode&) = delete;

    // Tree links. A parent that is not a UI transform (or none) counts as the rect (0,0,0,0).
    void SetParent(RectLayoutNode* parent);
    RectLayoutNode* GetParent() const { return m_Parent; }
    const std::vector<RectLayoutNode*>& GetChildren() const { return m_Children; }

    // The local-position slot. SetLocalPosition is the ordinary transform setter: the change
    // stays pending for the layout until the next layout read or write of a node whose own
    // change is pending.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(const Vector3f& position);
    bool HasPendingPositionChange() const { return m_PendingPositionChange; }

    // Layout reads and writes. Setters ignore a value within 10 units in the last place of
    // the current one; otherwise they store it and update the rect with messages.
    Rectf GetRect();
    Vector2f GetAnchorMin();
    Vector2f GetAnchorMax();
    Vector2f GetAnchoredPosition();
    Vector2f GetSizeDelta();
    Vector2f GetPivot();
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores the field only (a Transform replaced by a RectTransform keeps its position).
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }

    Rectf ComputeRectInParentSpace();
    Vector3f ComputeLocalPosition();
    int RecomputeRect();
    void UpdateRect(bool sendMessages);
    // Folds the pending position changes of every node into their anchored positions,
    // ancestors first, when this node's own change is pending.
    void UpdateIfTransformChanged();
    // Keeps the world size after a move to another parent: the size delta absorbs the
    // difference of the anchors' span (the world-position part is the transform's).
    void KeepSizeAfterReparent(const Vector2f& size);

    // Reset: the default layout and a dirty rect (the rect itself is kept).
    void ResetLayout();
    // The layout reset hook of a RectTransform that replaces a Transform: as ResetLayout but
    // the anchored position stays.
    void ResetLayoutKeepingPosition();
    // The layout part of AwakeAfterLoad.
    void AwakeAfterLoadLayout(int mode);

    // Re-parenting: entries grouped by hierarchy, ancestors first. Every entry whose
    // current top is itself or an ancestor is skipped; the tops update with messages.
    static void OnHierarchyChanged(RectLayoutNode* const* entries, size_t count);

    // Raw field access (serialization and tests).
    const Rectf& GetRectRaw() const { return m_Rect; }
    const Vector2f& GetAnchorMinRaw() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMaxRaw() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPositionRaw() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDeltaRaw() const { return m_SizeDelta; }
    const Vector2f& GetPivotRaw() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }
    void SetRectDirty() { m_RectDirty = true; }
    void SetFieldsRaw(const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& anchoredPosition, const Vector2f& sizeDelta,
                      const Vector2f& pivot);

    // The layout's pending change list (all nodes).
    static size_t GetPendingChangeCount();

protected:
    // "OnRectTransformDimensionsChange" to the owner's game object.
    virtual void SendDimensionsChanged() {}
    // The layout moved the local position: the hierarchy marks the subtree for every change
    // system except the layout's own and queues the hierarchy.
    virtual void OnLayoutMovedLocalPosition() {}
    // Queue the hierarchy for change dispatch.
    virtual void QueueHierarchyChange() {}
    // The scripts' "SendReapplyDrivenProperties".
    virtual void SendReapplyDrivenProperties() {}

private:
    // Stores a layout field when it differs by more than the ULP tolerance.
    void SetLayoutField(Vector2f& field, const Vector2f& value);
    void RemoveFromPending();
    int Depth() const;
    const RectLayoutNode* Root() const;

    Rectf m_Rect;
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    bool m_RectDirty = true;

    Vector3f m_LocalPosition;
    bool m_PendingPositionChange = false;
    RectLayoutNode* m_Parent = nullptr;
    std::vector<RectLayoutNode*> m_Children;
};
