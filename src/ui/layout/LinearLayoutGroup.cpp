/*
 * Measures and places children along one axis at a time, with the same code for rows and columns.
 * ComputeAxisTotals combines the children's sizes into group totals, and PlaceChildrenAlongAxis
 * later reads those totals to divide the real size of the rect. The totals of an axis must
 * therefore be computed before its children are placed. Both steps get child sizes from ChildSizes
 * with the same arguments, which keeps shares and totals in agreement.
 */
#include "ui/layout/LinearLayoutGroup.h"

#include <algorithm>

#include "api/math/Mathf.h"
#include "ui/layout/LayoutQuery.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

LinearLayoutGroup::Sizes LinearLayoutGroup::ChildSizes(const Ref<RectTransform>& child, int32_t axis, bool controlSize, bool expand)
{
    Sizes sizes{};
    if (controlSize)
    {
        sizes.min = LayoutQuery::MinSize(child, axis);
        sizes.preferred = LayoutQuery::PreferredSize(child, axis);
        sizes.flexible = LayoutQuery::FlexibleSize(child, axis);
    }
    else
    {
        // An uncontrolled child is taken as rigid: its current size is both min and preferred.
        sizes.min = sizes.preferred = child->get_sizeDelta().get_Item(axis);
        sizes.flexible = 0.0f;
    }
    // Expansion sets a floor, not a fixed weight: flexible 0 becomes 1, while 3 stays 3.
    if (expand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void LinearLayoutGroup::ComputeAxisTotals(int32_t axis, bool isVertical)
{
    const float padding = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    // True when the axis runs across the line of children: axis 1 for a row, axis 0 for a column.
    const bool crossAxis = (axis == 1) != isVertical;
    Ref<RectList> children = get_rectChildren();
    for (int32_t i = 0; i < children->Count(); ++i)
    {
        const Sizes s = ChildSizes((*children)[i], axis, ControlsSize(axis), Expands(axis));
        if (crossAxis)
        {
            // Across the line the largest child decides. With padding 10 and mins of 20, 30 and 40
            // the total is 50; along the line with spacing 5 it is 10 + 25 + 35 + 45 - 5 = 110.
            totalMin = std::max(s.min + padding, totalMin);
            totalPreferred = std::max(s.preferred + padding, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        }
        else
        {
            totalMin += s.min + m_Spacing;
            totalPreferred += s.preferred + m_Spacing;
            totalFlexible += s.flexible;
        }
    }
    // The loop added one spacing per child, but there is one gap fewer than children. An empty
    // group has no gap to take back and keeps its padding alone.
    if (!crossAxis && children->Count() > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps the range from min to preferred from being negative, which the interpolation in
    // PlaceChildrenAlongAxis relies on.
    totalPreferred = std::max(totalMin, totalPreferred);
    StoreAxisTotals(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::PlaceChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = get_rectTransform()->get_rect().get_size().get_Item(axis);
    const float alignment = AlignmentOnAxis(axis);
    const bool crossAxis = (axis == 1) != isVertical;
    const float padding = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool control = ControlsSize(axis);
    Ref<RectList> children = get_rectChildren();
    if (crossAxis)
    {
        const float innerSize = size - padding;
        for (int32_t i = 0; i < children->Count(); ++i)
        {
            Ref<RectTransform> child = (*children)[i];
            const Sizes s = ChildSizes(child, axis, control, Expands(axis));
            // With size 100 and padding 20, a child of min 10 and preferred 30 gets 30 if rigid
            // and 80 if flexible. A flexible child of min 120 is cut to 100.
            const float max = s.flexible > 0.0f ? size : s.preferred;
            // Raised to min first, then lowered to max: min loses to a smaller max.
            float childSize = innerSize < s.min ? s.min : innerSize;
            childSize = childSize > max ? max : childSize;
            const float start = StartOffset(axis, childSize);
            if (control)
                PlaceChild(child, axis, start, childSize);
            else
                PlaceChild(child, axis, start + (childSize - child->get_sizeDelta().get_Item(axis)) * alignment);
        }
        return;
    }
    float pos = float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    // Nobody takes the surplus, so the block of children is aligned as a whole. The padding is
    // taken off because StartOffset is given the content size alone, as in the branch above.
    if (TotalFlexible(axis) == 0.0f && TotalPreferred(axis) < size)
        pos = StartOffset(axis, TotalPreferred(axis) - padding);
    float minMaxLerp = 0.0f;
    // With min 100, preferred 200 and size 150 the factor is 0.5, so a child of min 20 and
    // preferred 60 gets 40. Below the total min it clamps to 0 and the children overflow. Equal
    // totals would divide by zero and leave it at 0.
    if (TotalMin(axis) != TotalPreferred(axis))
        minMaxLerp = Mathf::Clamp01((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)));
    float flexMultiplier = 0.0f;
    // Surplus per unit of flexible size: size 260, preferred 200 and flexible 3 give 20, so a
    // child of flexible 2 grows by 40.
    if (size > TotalPreferred(axis) && TotalFlexible(axis) > 0.0f)
        flexMultiplier = (size - TotalPreferred(axis)) / TotalFlexible(axis);
    for (int32_t i = 0; i < children->Count(); ++i)
    {
        Ref<RectTransform> child = (*children)[i];
        const Sizes s = ChildSizes(child, axis, control, Expands(axis));
        float childSize = s.min + (s.preferred - s.min) * minMaxLerp;
        childSize += s.flexible * flexMultiplier;
        if (control)
            PlaceChild(child, axis, pos, childSize);
        else
            PlaceChild(child, axis, pos + (childSize - child->get_sizeDelta().get_Item(axis)) * alignment);
        // Advances by the computed slot, even when an uncontrolled child keeps a different size
        // inside it.
        pos += childSize + m_Spacing;
    }
}
} // namespace TolvaEngine::UI
