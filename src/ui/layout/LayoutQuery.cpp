/*
 * Resolves one layout size of an object from its competing sources. The public functions choose a
 * selector for the wanted value and pass it to QueryProperty, which scans the components once and
 * keeps the best offer. Nothing is cached, so each call sees the sources' current values.
 */
#include "ui/layout/LayoutQuery.h"

#include <limits>

#include "ui/layout/LayoutComponents.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// An axis other than 0 is treated as vertical here and in the two functions below.
float LayoutQuery::MinSize(Ref<RectTransform> rect, int32_t axis) { return axis == 0 ? MinWidth(rect) : MinHeight(rect); }
float LayoutQuery::PreferredSize(Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? PreferredWidth(rect) : PreferredHeight(rect);
}
float LayoutQuery::FlexibleSize(Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidth(rect) : FlexibleHeight(rect);
}
float LayoutQuery::MinWidth(Ref<RectTransform> rect) { return QueryProperty(rect, &SelectMinWidth, 0.0f); }
float LayoutQuery::PreferredWidth(Ref<RectTransform> rect)
{
    // Two separate scans, so the minimum and the preferred width may come from different sources.
    return std::max(QueryProperty(rect, &SelectMinWidth, 0.0f), QueryProperty(rect, &SelectPreferredWidth, 0.0f));
}
float LayoutQuery::FlexibleWidth(Ref<RectTransform> rect) { return QueryProperty(rect, &SelectFlexibleWidth, 0.0f); }
float LayoutQuery::MinHeight(Ref<RectTransform> rect) { return QueryProperty(rect, &SelectMinHeight, 0.0f); }
float LayoutQuery::PreferredHeight(Ref<RectTransform> rect)
{
    return std::max(QueryProperty(rect, &SelectMinHeight, 0.0f), QueryProperty(rect, &SelectPreferredHeight, 0.0f));
}
float LayoutQuery::FlexibleHeight(Ref<RectTransform> rect) { return QueryProperty(rect, &SelectFlexibleHeight, 0.0f); }

float LayoutQuery::QueryProperty(Ref<RectTransform> rect, Selector selector, float fallback)
{
    Ref<ILayoutSource> ignored;
    return QueryProperty(rect, selector, fallback, ignored);
}

float LayoutQuery::QueryProperty(Ref<RectTransform> rect, Selector selector, float fallback, Ref<ILayoutSource>& source)
{
    // Cleared before the first return, so the caller never keeps a source from an earlier query.
    source = nullptr;
    // Returns before a list is taken from the pool, so there is nothing to release.
    if (TolvaEngine::Object::op_Equality(rect, nullptr))
        return 0.0f;
    Ref<ComponentList> list = TakeComponents<ILayoutSource>(rect);
    float best = fallback;
    // Starts at the lowest value so that negative priorities can win too.
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        if (IsDisabledBehaviour((*list)[i]))
            continue;
        Ref<ILayoutSource> candidate = cilnat::Cast<ILayoutSource>((*list)[i]);
        const int32_t priority = candidate->get_priority();
        if (priority < bestPriority)
            continue;
        const float value = selector(candidate);
        // Skipped before bestPriority is raised, so a source without an offer does not block lower
        // ones: -1 at priority 1 and 50 at priority 0 give 50.
        if (value < 0.0f)
            continue;
        // A higher priority replaces the result even with a smaller value; values are compared
        // only within one priority.
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            source = candidate;
        }
        else if (value > best)
        {
            best = value;
            source = candidate;
        }
    }
    ReleaseComponents(list);
    return best;
}
} // namespace TolvaEngine::UI
