#include "ui/core/RectMask2D.h"

#include "api/ui/RectTransformUtility.h"
#include "ui/core/MaskSearch.h"
#include "ui/core/MaskableGraphic.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

RectMask2D::RectMask2D()
{
    m_CornerCalculator = cilnat::NewObject<CanvasRectCalculator>();
    m_ClipTargets = TargetSet::New();
    m_Clippers = ClipMath::ClipperList::New();
}

Ref<RectTransform> RectMask2D::get_rectTransform()
{
    if (m_CachedRectTransform.Get() == nullptr)
        m_CachedRectTransform = GetComponent<RectTransform>();
    return m_CachedRectTransform;
}

Rect RectMask2D::get_canvasRect()
{
    Ref<System::Collections::Generic::List<Ref<Canvas>>> list = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, list);
    Ref<Canvas> canvas = list->Count() > 0 ? (*list)[list->Count() - 1] : nullptr;
    ListPool<Ref<Canvas>>::Release(list);
    return m_CornerCalculator->CanvasRectOf(get_rectTransform(), canvas);
}

void RectMask2D::AddClipTarget(Ref<IClipTarget> clippable)
{
    if (clippable.Object() == nullptr)
        return;
    m_ClippersDirty = true;
    m_ClipTargets->Add(clippable);
    m_ForceClip = true;
}

void RectMask2D::RemoveClipTarget(Ref<IClipTarget> clippable)
{
    if (clippable.Object() == nullptr)
        return;
    m_ClippersDirty = true;
    clippable->ApplyClipRect(Rect(0.0f, 0.0f, 0.0f, 0.0f), false);
    m_ClipTargets->Remove(clippable);
    m_ForceClip = true;
}

void RectMask2D::RunClipping()
{
    if (m_ClippersDirty)
    {
        MaskSearch::CollectClippers(Ref<RectMask2D>(this), m_Clippers);
        m_ClippersDirty = false;
    }
    bool validRect = false;
    const Rect clipRect = ClipMath::CompoundClipRect(m_Clippers, validRect);
    const bool changed = Rect::op_Inequality(clipRect, m_LastClipRect);
    if (changed || m_ForceClip)
    {
        for (const Ref<IClipTarget>& target : *m_ClipTargets)
            target->ApplyClipRect(clipRect, validRect);
        m_LastClipRect = clipRect;
        m_LastClipValid = validRect;
    }
    // Culling tells listeners, which may disable or destroy targets (or this mask): the pass
    // walks a copy and skips what has left the set meanwhile.
    Ref<System::Collections::Generic::List<Ref<IClipTarget>>> targets = ListPool<Ref<IClipTarget>>::Get();
    for (const Ref<IClipTarget>& target : *m_ClipTargets)
        targets->Add(target);
    for (int32_t i = 0; i < targets->Count(); ++i)
    {
        Ref<IClipTarget> target = (*targets)[i];
        if (!m_ClipTargets->Contains(target))
            continue;
        // A graphic that did not move keeps its culling while the rectangle stays.
        Ref<MaskableGraphic> graphic = cilnat::As<MaskableGraphic>(target);
        if (graphic.Get() != nullptr && !changed)
        {
            Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
            if (renderer != nullptr && !renderer->get_hasMoved())
                continue;
        }
        target->CullTo(m_LastClipRect, m_LastClipValid);
    }
    ListPool<Ref<IClipTarget>>::Release(targets);
}

bool RectMask2D::AcceptsRaycast(Vector2 sp, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

void RectMask2D::OnEnable()
{
    UIBehaviourBase::OnEnable();
    m_ClippersDirty = true;
    RectClipperRegistry::Register(Ref<IRectClipper>(this));
    MaskSearch::NotifyClipChange(Ref<Component>(this));
}

void RectMask2D::OnDisable()
{
    UIBehaviourBase::OnDisable();
    m_ClipTargets->Clear();
    m_Clippers->Clear();
    RectClipperRegistry::Unregister(Ref<IRectClipper>(this));
    MaskSearch::NotifyClipChange(Ref<Component>(this));
}

void RectMask2D::OnTransformParentChanged()
{
    UIBehaviourBase::OnTransformParentChanged();
    m_ClippersDirty = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    UIBehaviourBase::OnCanvasHierarchyChanged();
    m_ClippersDirty = true;
}
} // namespace TolvaEngine::UI
