/*
 * Sorts a rectangle's edges and supplies its hash, exact equality and text; SortEdges serves
 * Overlaps when inverse rectangles are allowed.
 */
#include "api/math/Rect.h"

#include "api/math/Components.h"
#include "core/math/Rectf.h"

namespace TolvaEngine
{
static_assert(sizeof(Rect) == sizeof(Rectf), "Rect crosses as the engine's Rectf");

Rect Rect::SortEdges(Rect rect)
{
    // True for a negative width: x 10 with width -4 becomes x 6 with width 4.
    if (rect.m_XMin > rect.m_XMin + rect.m_Width)
    {
        // The corner must move before the width changes sign, since it needs the negative value.
        rect.m_XMin = rect.m_XMin + rect.m_Width;
        rect.m_Width = -rect.m_Width;
    }
    if (rect.m_YMin > rect.m_YMin + rect.m_Height)
    {
        rect.m_YMin = rect.m_YMin + rect.m_Height;
        rect.m_Height = -rect.m_Height;
    }
    return rect;
}

int32_t Rect::GetHashCode() const
{
    return api::CombineHashes({m_XMin, m_Width, m_YMin, m_Height});
}

bool Rect::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

cilnat::Ref<System::String> Rect::ToString() const
{
    return api::FormatComponents("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", {m_XMin, m_YMin, m_Width, m_Height});
}
} // namespace TolvaEngine
