#pragma once
// TolvaEngine.RectTransform: a transform that places a rectangle inside its parent's by two
// anchors (fractions of the parent rectangle), an anchored position (of the pivot, from the
// point the anchors give), a size delta (the size minus the anchors' distance) and a pivot
// (a fraction of the rectangle's size). The values are the engine's; the managed side adds
// the corners, the offset and edge setters, the size setter that keeps the anchors, and the
// event through which the engine asks the scripts that drive rectangles to apply them again.
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/transforms/Transform.h"
#include "cilnat/Event.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
class RectTransform : public Transform
{
    CIL_CLASS(RectTransform, Transform)
public:
    RectTransform() {}

    enum class ParentEdge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class RectAxis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    class ReapplyDrivenProperties : public cilnat::TypedDelegate<ReapplyDrivenProperties, void, cilnat::Ref<RectTransform>>
    {
        CIL_NAMED_DELEGATE(ReapplyDrivenProperties, void, cilnat::Ref<RectTransform>)
    };
    CIL_STATIC_FIELD(private, cilnat::Event<ReapplyDrivenProperties>, reapplyDrivenProperties);

public:
    CIL_STATIC_METHOD(public, void, add_reapplyDrivenProperties, (cilnat::Ref<ReapplyDrivenProperties> value))
    {
        reapplyDrivenProperties.Get().Add(value);
    }
    CIL_STATIC_METHOD(public, void, remove_reapplyDrivenProperties, (cilnat::Ref<ReapplyDrivenProperties> value))
    {
        reapplyDrivenProperties.Get().Remove(value);
    }
    // Called by the engine by name: invokes the event with the driven transform, when set.
    CIL_STATIC_METHOD(internal, void, SendReapplyDrivenProperties, (cilnat::Ref<RectTransform> driven))
    {
        reapplyDrivenProperties.Get().Raise(driven);
    }

    CIL_METHOD(public, Rect, get_rect, ());
    CIL_METHOD(public, Vector2, get_anchorMin, ());
    CIL_METHOD(public, void, set_anchorMin, (Vector2 value));
    CIL_METHOD(public, Vector2, get_anchorMax, ());
    CIL_METHOD(public, void, set_anchorMax, (Vector2 value));
    CIL_METHOD(public, Vector2, get_anchoredPosition, ());
    CIL_METHOD(public, void, set_anchoredPosition, (Vector2 value));
    CIL_METHOD(public, Vector2, get_sizeDelta, ());
    CIL_METHOD(public, void, set_sizeDelta, (Vector2 value));
    CIL_METHOD(public, Vector2, get_pivot, ());
    CIL_METHOD(public, void, set_pivot, (Vector2 value));
    // Move one corner and keep the other where it is; each value is read from the engine
    // again right before it is written.
    CIL_METHOD(public, void, set_lowerLeftOffset, (Vector2 value));
    CIL_METHOD(public, void, set_upperRightOffset, (Vector2 value));
    CIL_PROPERTY(rect, get_rect, );
    CIL_PROPERTY(anchorMin, get_anchorMin, set_anchorMin);
    CIL_PROPERTY(anchorMax, get_anchorMax, set_anchorMax);
    CIL_PROPERTY(anchoredPosition, get_anchoredPosition, set_anchoredPosition);
    CIL_PROPERTY(sizeDelta, get_sizeDelta, set_sizeDelta);
    CIL_PROPERTY(pivot, get_pivot, set_pivot);
    CIL_PROPERTY(lowerLeftOffset, , set_lowerLeftOffset);
    CIL_PROPERTY(upperRightOffset, , set_upperRightOffset);

    // Lower-left, upper-left, upper-right, lower-right into the first four elements; an
    // array that is null or shorter logs an error and is left alone.
    CIL_METHOD(public, void, GetCornersInLocalSpace, (cilnat::Ref<cilnat::Array<Vector3>> fourCornersArray));
    CIL_METHOD(public, void, GetCornersInWorldSpace, (cilnat::Ref<cilnat::Array<Vector3>> fourCornersArray));
    // Anchors both at that edge, the size along its axis, and the inset from the edge.
    CIL_METHOD(public, void, PlaceAtParentEdge, (ParentEdge edge, float inset, float size));
    CIL_METHOD(public, void, SetSizeWithCurrentAnchors, (RectAxis axis, float size));

private:
    // The size of the parent's rectangle; (0, 0) unless the parent is a live RectTransform.
    CIL_METHOD(private, Vector2, GetParentRectSize, ());
};
} // namespace TolvaEngine
