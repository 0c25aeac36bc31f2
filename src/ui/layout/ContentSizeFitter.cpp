/*
 * Setting changes, enabling and dimension changes only request a rebuild; sizes are written when
 * the layout pass calls ApplyHorizontal and then ApplyVertical. Both axes share one tracker, so
 * that order matters.
 */
#include "ui/layout/ContentSizeFitter.h"

#include "ui/core/PropertySetter.h"
#include "ui/layout/LayoutQuery.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    // Assigning the value already held requests no rebuild.
    if (PropertySetter::AssignValue(m_HorizontalFit, value))
        MarkDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (PropertySetter::AssignValue(m_VerticalFit, value))
        MarkDirty();
}

Ref<RectTransform> ContentSizeFitter::get_rectTransform()
{
    if (Object::op_Equality(m_Rect, nullptr))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void ContentSizeFitter::MarkDirty()
{
    if (IsActive())
        LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    // No longer active, so MarkDirty would not act.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIBehaviourBase::OnDisable();
}

void ContentSizeFitter::ApplyHorizontal()
{
    // Only the horizontal step clears the tracker. Clearing in the vertical step too would drop
    // the width just registered.
    m_Tracker.Clear();
    FitAxis(0);
}

void ContentSizeFitter::FitAxis(int32_t axis)
{
    const FitMode mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    Ref<RectTransform> rect = get_rectTransform();
    if (mode == FitMode::Unconstrained)
    {
        m_Tracker.Add(Ref<Object>(this), rect, 0);
        return;
    }
    m_Tracker.Add(Ref<Object>(this), rect, axis == 0 ? 4096 : 8192);
    // The size is queried for the same axis it is then applied to, so width and height can use
    // different modes.
    const float size = mode == FitMode::FitToMin ? LayoutQuery::MinSize(rect, axis) : LayoutQuery::PreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(RectTransform::RectAxis(axis), size);
}
} // namespace TolvaEngine::UI
