/*
 * Setters and dimension changes lead to ApplyAspect, which releases what the fitter drove before,
 * then sets the size for the current mode. Enabling takes the same path through a coroutine.
 * Disabling releases the driven properties and asks for a layout rebuild.
 */
#include "ui/layout/AspectRatioFitter.h"

#include <cmath>

#include "cilnat/Coroutine.h"
#include "ui/core/PropertySetter.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (PropertySetter::AssignValue(m_AspectMode, value))
        ApplyAspect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (PropertySetter::AssignValue(m_AspectRatio, value))
        ApplyAspect();
}

Ref<RectTransform> AspectRatioFitter::get_rectTransform()
{
    if (Object::op_Equality(m_Rect, nullptr))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void AspectRatioFitter::RequestApply(bool delayed)
{
    if (delayed)
        StartCoroutine(DelayedApply(Ref<AspectRatioFitter>(this)));
    else
        ApplyAspect();
}

// The coroutine takes its own reference to the fitter, which holds it across the pause. If it was
// disabled meanwhile, ApplyAspect returns without effect.
Ref<System::Collections::IEnumerator> AspectRatioFitter::DelayedApply(Ref<AspectRatioFitter> fitter)
{
    co_yield nullptr;
    fitter->ApplyAspect();
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIBehaviourBase::OnDisable();
}

Vector2 AspectRatioFitter::ParentSize()
{
    // A parent that is missing or has no RectTransform counts as size zero.
    Ref<RectTransform> parent = cilnat::As<RectTransform>(get_rectTransform()->get_parent());
    if (!Object::op_Implicit(parent))
        return Vector2(0.0f, 0.0f);
    return parent->get_rect().get_size();
}

float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    Ref<RectTransform> rect = get_rectTransform();
    // The size delta is what the anchors do not already cover. Wanting 300 in a parent of 400 with
    // anchors 0 and 1 gives 300 - 400 * 1 = -100.
    return size - ParentSize().get_Item(axis) * (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
}

void AspectRatioFitter::ApplyAspect()
{
    if (!IsActive())
        return;
    // Clearing first keeps an earlier mode's properties from staying driven, also when the ratio
    // is rejected or the mode is NoAspect.
    m_Tracker.Clear();
    const float r = m_AspectRatio;
    // A ratio of zero, below it or not finite would divide into infinite or NaN sizes.
    if (!(r > 0.0f) || !std::isfinite(r))
        return;
    Ref<RectTransform> rect = get_rectTransform();
    switch (m_AspectMode)
    {
    case AspectMode::FitInsideParent:
    case AspectMode::CoverParent:
    {
        m_Tracker.Add(Ref<Object>(this), rect, 16134);
        // Anchors must be stretched before SizeDeltaFor reads them.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        Vector2 sizeDelta(0.0f, 0.0f);
        const Vector2 p = ParentSize();
        // With a parent of 400 by 300 and ratio 1, 300 < 400 means it is wider. Fitting shrinks
        // the width by 100 to 300 by 300; covering grows the height by 100 to 400 by 400.
        const bool parentWider = p.y * r < p.x;
        if (parentWider == (m_AspectMode == AspectMode::FitInsideParent))
            sizeDelta.x = SizeDeltaFor(p.y * r, 0);
        else
            sizeDelta.y = SizeDeltaFor(p.x / r, 1);
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    case AspectMode::WidthDrivesHeight:
        m_Tracker.Add(Ref<Object>(this), rect, 8192);
        // A width of 200 at ratio 2 gives a height of 100.
        rect->SetSizeWithCurrentAnchors(RectTransform::RectAxis::Vertical, rect->get_rect().get_width() / r);
        break;
    case AspectMode::HeightDrivesWidth:
        m_Tracker.Add(Ref<Object>(this), rect, 4096);
        rect->SetSizeWithCurrentAnchors(RectTransform::RectAxis::Horizontal, rect->get_rect().get_height() * r);
        break;
    default: break;
    }
}
} // namespace TolvaEngine::UI
