#pragma once
// TolvaEngine.Rect: an axis-aligned rectangle as its minimum corner and a size, laid out as
// the engine's Rectf. Width and height may be negative; only SortEdges normalises them.
#include <cstddef>

#include "api/math/Vector2.h"

namespace TolvaEngine
{
struct Rect
{
    CIL_VALUE_TYPE(Rect)
    CIL_FIELD(private, float, m_XMin) = 0.0f;
    CIL_FIELD(private, float, m_YMin) = 0.0f;
    CIL_FIELD(private, float, m_Width) = 0.0f;
    CIL_FIELD(private, float, m_Height) = 0.0f;

public:
    Rect() = default;
    CIL_CONSTRUCTOR(public, Rect, (float x, float y, float width, float height))
        : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height)
    {
    }
    // The copying constructor scripts reach by reflection; C++ callers copy as usual.
    CIL_MEMBER_SLOT(".ctor", cilBuilder.template Constructor<void(Rect)>(CIL_ACCESS_FLAGS(public)))

    CIL_STATIC_METHOD(public, Rect, MinMaxRect, (float xmin, float ymin, float xmax, float ymax))
    {
        return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
    }

    CIL_METHOD(public, float, get_x, () const) { return m_XMin; }
    CIL_METHOD(public, void, set_x, (float value)) { m_XMin = value; }
    CIL_METHOD(public, float, get_y, () const) { return m_YMin; }
    CIL_METHOD(public, void, set_y, (float value)) { m_YMin = value; }
    CIL_METHOD(public, float, get_width, () const) { return m_Width; }
    CIL_METHOD(public, void, set_width, (float value)) { m_Width = value; }
    CIL_METHOD(public, float, get_height, () const) { return m_Height; }
    CIL_METHOD(public, void, set_height, (float value)) { m_Height = value; }
    CIL_METHOD(public, Vector2, get_position, () const) { return Vector2(m_XMin, m_YMin); }
    CIL_METHOD(public, Vector2, get_size, () const) { return Vector2(m_Width, m_Height); }
    CIL_METHOD(public, Vector2, get_center, () const) { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    // Moves the rectangle; the size stays.
    CIL_METHOD(public, void, set_center, (Vector2 center))
    {
        m_XMin = center.x - m_Width * 0.5f;
        m_YMin = center.y - m_Height * 0.5f;
    }
    CIL_METHOD(public, Vector2, get_min, () const) { return Vector2(m_XMin, m_YMin); }
    CIL_METHOD(public, Vector2, get_max, () const) { return Vector2(get_xMax(), get_yMax()); }
    CIL_METHOD(public, float, get_xMin, () const) { return m_XMin; }
    CIL_METHOD(public, float, get_yMin, () const) { return m_YMin; }
    CIL_METHOD(public, float, get_xMax, () const) { return m_Width + m_XMin; }
    CIL_METHOD(public, float, get_yMax, () const) { return m_Height + m_YMin; }
    // Keeps the opposite edge: past it, the width or height turns negative.
    CIL_METHOD(public, void, set_xMin, (float value))
    {
        m_Width = get_xMax() - value;
        m_XMin = value;
    }
    CIL_METHOD(public, void, set_yMin, (float value))
    {
        m_Height = get_yMax() - value;
        m_YMin = value;
    }
    CIL_METHOD(public, void, set_xMax, (float value)) { m_Width = value - m_XMin; }
    CIL_METHOD(public, void, set_yMax, (float value)) { m_Height = value - m_YMin; }

    // Half-open: the minimum edges are inside, the maximum edges outside.
    CIL_METHOD(public, bool, Contains, (Vector2 point) const)
    {
        return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
    }
    // z is ignored.
    CIL_METHOD(public, bool, Contains, (Vector3 point) const) { return Contains(Vector2(point.x, point.y)); }
    // The same area with a non-negative width and height.
    CIL_STATIC_METHOD(public, Rect, SortEdges, (Rect rect));
    // Strict on every edge: rectangles that only touch do not overlap.
    CIL_METHOD(public, bool, Overlaps, (Rect other) const)
    {
        return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() &&
               other.get_yMin() < get_yMax();
    }
    CIL_METHOD(public, bool, Overlaps, (Rect other, bool allowInverse) const)
    {
        if (!allowInverse)
            return Overlaps(other);
        return SortEdges(*this).Overlaps(SortEdges(other));
    }
    CIL_STATIC_METHOD(public, bool, op_Equality, (Rect lhs, Rect rhs))
    {
        return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
    }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Rect lhs, Rect rhs)) { return !op_Equality(lhs, rhs); }
    // x, width, y, height combined as the vectors combine their components.
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Rect with equal fields (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(x, get_x, set_x);
    CIL_PROPERTY(y, get_y, set_y);
    CIL_PROPERTY(width, get_width, set_width);
    CIL_PROPERTY(height, get_height, set_height);
    CIL_PROPERTY(position, get_position, );
    CIL_PROPERTY(size, get_size, );
    CIL_PROPERTY(center, get_center, set_center);
    CIL_PROPERTY(min, get_min, );
    CIL_PROPERTY(max, get_max, );
    CIL_PROPERTY(xMin, get_xMin, set_xMin);
    CIL_PROPERTY(yMin, get_yMin, set_yMin);
    CIL_PROPERTY(xMax, get_xMax, set_xMax);
    CIL_PROPERTY(yMax, get_yMax, set_yMax);

    friend bool operator==(Rect a, Rect b) { return op_Equality(a, b); }
};
static_assert(sizeof(Rect) == 16, "Rect is four floats: x, y, width, height");
} // namespace TolvaEngine
