/*
 * Passes the rectangle's properties to and from the engine and works out corners, offsets and edge
 * placement from them. No rectangle value is kept on the managed side: getters have the engine
 * fill a local, and setters hand over the address of their own copy. The layout methods read a
 * vector, change it and write it back through those accessors, so one call to them makes several
 * engine calls in a row.
 */
#include "api/transforms/RectTransform.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using VectorAccess = api::InternalCall<void(System::Object*, Vector2*)>;

Vector2 Read(VectorAccess& get, RectTransform* self) { return api::ResultThroughLocal<Vector2>(get, self); }

// Writes the four corners of the rectangle in the transform's own space; false (after the
// error) when the array cannot take them.
bool FillLocalCorners(RectTransform& self, cilnat::Array<Vector3>* corners, const char* error)
{
    // Checked before the first write, so a rejected array keeps its contents. In a longer array
    // the elements past the fourth are not touched.
    if (corners == nullptr || corners->Length() < 4)
    {
        Debug::LogError(System::String::New(error));
        return false;
    }
    // Read once, so the four corners belong to one rectangle. A rect at (-50, -25) measuring 100
    // by 50 gives x1 = 50 and y1 = 25.
    const Rect rect = self.get_rect();
    const float x0 = rect.get_x();
    const float y0 = rect.get_y();
    const float x1 = x0 + rect.get_width();
    const float y1 = y0 + rect.get_height();
    (*corners)[0] = Vector3(x0, y0, 0.0f);
    (*corners)[1] = Vector3(x0, y1, 0.0f);
    (*corners)[2] = Vector3(x1, y1, 0.0f);
    (*corners)[3] = Vector3(x1, y0, 0.0f);
    return true;
}
} // namespace

Rect RectTransform::get_rect()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get("TolvaEngine.RectTransform::INTERNAL_get_rect(TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(get, this);
}
Vector2 RectTransform::get_anchorMin()
{
    static constinit VectorAccess get("TolvaEngine.RectTransform::INTERNAL_get_anchorMin(TolvaEngine.Vector2&)");
    return Read(get, this);
}
void RectTransform::set_anchorMin(Vector2 value)
{
    static constinit VectorAccess set("TolvaEngine.RectTransform::INTERNAL_set_anchorMin(TolvaEngine.Vector2&)");
    set(this, &value);
}
Vector2 RectTransform::get_anchorMax()
{
    static constinit VectorAccess get("TolvaEngine.RectTransform::INTERNAL_get_anchorMax(TolvaEngine.Vector2&)");
    return Read(get, this);
}
void RectTransform::set_anchorMax(Vector2 value)
{
    static constinit VectorAccess set("TolvaEngine.RectTransform::INTERNAL_set_anchorMax(TolvaEngine.Vector2&)");
    set(this, &value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    static constinit VectorAccess get("TolvaEngine.RectTransform::INTERNAL_get_anchoredPosition(TolvaEngine.Vector2&)");
    return Read(get, this);
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    static constinit VectorAccess set("TolvaEngine.RectTransform::INTERNAL_set_anchoredPosition(TolvaEngine.Vector2&)");
    set(this, &value);
}
Vector2 RectTransform::get_sizeDelta()
{
    static constinit VectorAccess get("TolvaEngine.RectTransform::INTERNAL_get_sizeDelta(TolvaEngine.Vector2&)");
    return Read(get, this);
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    static constinit VectorAccess set("TolvaEngine.RectTransform::INTERNAL_set_sizeDelta(TolvaEngine.Vector2&)");
    set(this, &value);
}
Vector2 RectTransform::get_pivot()
{
    static constinit VectorAccess get("TolvaEngine.RectTransform::INTERNAL_get_pivot(TolvaEngine.Vector2&)");
    return Read(get, this);
}
void RectTransform::set_pivot(Vector2 value)
{
    static constinit VectorAccess set("TolvaEngine.RectTransform::INTERNAL_set_pivot(TolvaEngine.Vector2&)");
    set(this, &value);
}

void RectTransform::set_lowerLeftOffset(Vector2 value)
{
    const Vector2 current = get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot());
    // With position (0, 0), size delta (100, 100), pivot (0.5, 0.5) and value (-30, -50), current
    // is (-50, -50) and delta (20, 0). The size delta becomes (80, 100) and the position (10, 0):
    // the left edge lands on 10 - 40 = -30, the right edge stays at 10 + 40 = 50.
    const Vector2 delta = value - current;
    set_sizeDelta(get_sizeDelta() - delta);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(delta, Vector2(1.0f, 1.0f) - get_pivot()));
}

void RectTransform::set_upperRightOffset(Vector2 value)
{
    const Vector2 current = get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2(1.0f, 1.0f) - get_pivot());
    // Growing by delta pushes the lower-left corner out by delta times the pivot, so the position
    // moves by that amount to hold it.
    const Vector2 delta = value - current;
    set_sizeDelta(get_sizeDelta() + delta);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(delta, get_pivot()));
}

void RectTransform::GetCornersInLocalSpace(Ref<cilnat::Array<Vector3>> fourCornersArray)
{
    FillLocalCorners(*this, fourCornersArray.Get(), "Calling GetCornersInLocalSpace with an array that is null or has less than 4 elements.");
}

void RectTransform::GetCornersInWorldSpace(Ref<cilnat::Array<Vector3>> fourCornersArray)
{
    cilnat::Array<Vector3>* corners = fourCornersArray.Get();
    if (!FillLocalCorners(*this, corners, "Calling GetCornersInWorldSpace with an array that is null or has less than 4 elements."))
        return;
    // Converts in place: the array already holds the local corners.
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = TransformPoint((*corners)[i]);
}

void RectTransform::PlaceAtParentEdge(ParentEdge edge, float inset, float size)
{
    const int32_t axis = (edge == ParentEdge::Top || edge == ParentEdge::Bottom) ? 1 : 0;
    const bool end = edge == ParentEdge::Right || edge == ParentEdge::Top;
    const float anchor = end ? 1.0f : 0.0f;

    Vector2 value = get_anchorMin();
    value.set_Item(axis, anchor);
    set_anchorMin(value);
    value = get_anchorMax();
    value.set_Item(axis, anchor);
    set_anchorMax(value);

    // Both anchors now coincide on this axis, so their distance is 0 and the size delta is the
    // size itself.
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 position = get_anchoredPosition();
    // The position is that of the pivot, from the edge. With inset 10, size 100 and pivot 0.25, a
    // right edge gives -10 - 75 = -85 and a left edge 10 + 25 = 35.
    if (end)
        position.set_Item(axis, -inset - size * (1.0f - get_pivot().get_Item(axis)));
    else
        position.set_Item(axis, inset + size * get_pivot().get_Item(axis));
    set_anchoredPosition(position);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size)
{
    const int32_t index = int32_t(axis);
    Vector2 sizeDelta = get_sizeDelta();
    // Takes off what the anchors already give. A parent 400 wide with anchors 0.25 and 0.75 gives
    // 200, so a size of 300 needs a size delta of 100.
    sizeDelta.set_Item(index, size - GetParentRectSize().get_Item(index) * (get_anchorMax().get_Item(index) - get_anchorMin().get_Item(index)));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentRectSize()
{
    Ref<Transform> parent = get_parent();
    System::Object* object = parent.Object();
    // Null is tested first because GetClass needs an object. The class must be exactly
    // RectTransform, which also makes the static_cast below valid.
    if (object == nullptr || object->GetClass() != cilnat::ClassOf<RectTransform>() || !Object::op_Implicit(Ref<Object>(parent)))
        return Vector2(0.0f, 0.0f);
    return static_cast<RectTransform*>(object)->get_rect().get_size();
}
} // namespace TolvaEngine
