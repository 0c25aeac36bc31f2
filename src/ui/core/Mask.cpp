/*
 * Turns one base material into a pair: a push material that marks the mask's shape in the stencil,
 * and a pop material that takes the mark away after the children. FilterMaterial builds both from
 * the nesting depth that MaskSearch counts, returns the first and hands the second to the canvas
 * renderer. The mask holds both cache entries until a later FilterMaterial replaces them or
 * OnDisable gives them back. Enabling and disabling also notify the elements below, whose own
 * depth changes with this mask.
 */
#include "ui/core/Mask.h"

#include "api/logging/Debug.h"
#include "api/ui/RectTransformUtility.h"
#include "ui/core/MaskSearch.h"
#include "ui/core/StencilMaterialCache.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Ref<RectTransform> Mask::get_rectTransform()
{
    if (m_CachedRectTransform.Get() == nullptr)
        m_CachedRectTransform = GetComponent<RectTransform>();
    return m_CachedRectTransform;
}

Ref<Graphic> Mask::get_graphic()
{
    // A null result is not remembered: while there is no Graphic, each call searches again and so
    // finds one added later.
    if (m_CachedGraphic == nullptr)
        m_CachedGraphic = GetComponent<Graphic>();
    return m_CachedGraphic;
}

void Mask::set_renderMaskGraphic(bool value)
{
    if (m_RenderMaskGraphic == value)
        return;
    m_RenderMaskGraphic = value;
    if (Ref<Graphic> graphic = get_graphic(); graphic != nullptr)
        graphic->MarkMaterialDirty();
}

bool Mask::AcceptsRaycast(Vector2 sp, Ref<Camera> eventCamera)
{
    // A disabled mask filters nothing, so every point passes.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

Ref<Material> Mask::FilterMaterial(Ref<Material> baseMaterial)
{
    // IsMaskActive also proves that a graphic exists, which the renderer lookup further down
    // relies on.
    if (!IsMaskActive())
        return baseMaterial;
    Ref<Transform> root = MaskSearch::FindSortRoot(get_transform());
    const int32_t depth = MaskSearch::StencilDepth(get_transform(), root);
    // Depth counts the masks above this one, so 7 is the deepest that still masks: its bit is 128
    // and its full reference 255, the most eight stencil bits hold.
    if (depth >= kMaxStencilDepth)
    {
        Debug::LogError(System::String::New("The stencil depth limit of 8 nested masks is reached: this mask does not mask."),
                        get_gameObject());
        return baseMaterial;
    }

    // With 0 the graphic leaves no colour on screen but still writes the stencil, so the children
    // stay masked to an unseen shape.
    const int32_t colorMask = m_RenderMaskGraphic ? 15 : 0;
    Ref<CanvasRenderer> renderer = get_graphic()->get_canvasRenderer();
    Ref<Material> push;
    Ref<Material> pop;
    if (depth == 0)
    {
        // The first mask writes 1 everywhere its graphic draws and clears it again afterwards.
        push = StencilMaterialCache::Acquire(baseMaterial, 1, kStencilOpReplace, kStencilCompareAlways, colorMask);
        StencilMaterialCache::Release(m_PushMaterial);
        m_PushMaterial = push;
        pop = StencilMaterialCache::Acquire(baseMaterial, 1, kStencilOpZero, kStencilCompareAlways, 0);
    }
    else
    {
        // Deeper masks add their bit where every mask above has written its own, and take it
        // away again afterwards.
        const int32_t bit = 1 << depth;
        // At depth 2, bit is 4 and below is 3. The push tests for 3 and writes 7; the pop tests
        // for the same 3 and writes 3 back through mask 7, which clears only bit 4.
        const int32_t below = bit - 1;
        push = StencilMaterialCache::Acquire(baseMaterial, bit | below, kStencilOpReplace, kStencilCompareEqual, colorMask, below,
                                             bit | below);
        // The old entry is released only after the new one is acquired, so the mask keeps its hold
        // when both are the same material.
        StencilMaterialCache::Release(m_PushMaterial);
        m_PushMaterial = push;
        renderer->set_hasPopInstruction(true);
        pop = StencilMaterialCache::Acquire(baseMaterial, below, kStencilOpReplace, kStencilCompareEqual, 0, below, bit | below);
    }
    StencilMaterialCache::Release(m_PopMaterial);
    m_PopMaterial = pop;
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_PopMaterial, 0);
    return m_PushMaterial;
}

void Mask::OnEnable()
{
    UIBehaviourBase::OnEnable();
    if (Ref<Graphic> graphic = get_graphic(); graphic != nullptr)
    {
        graphic->get_canvasRenderer()->set_hasPopInstruction(true);
        graphic->MarkMaterialDirty();
    }
    MaskSearch::NotifyStencilChange(Ref<Component>(this));
}

void Mask::OnDisable()
{
    UIBehaviourBase::OnDisable();
    if (Ref<Graphic> graphic = get_graphic(); graphic != nullptr)
    {
        graphic->MarkMaterialDirty();
        Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
        renderer->set_hasPopInstruction(false);
        renderer->set_popMaterialCount(0);
    }
    // The fields are cleared along with the release, so that a later FilterMaterial does not
    // release the same materials twice.
    StencilMaterialCache::Release(m_PushMaterial);
    m_PushMaterial = nullptr;
    StencilMaterialCache::Release(m_PopMaterial);
    m_PopMaterial = nullptr;
    MaskSearch::NotifyStencilChange(Ref<Component>(this));
}
} // namespace TolvaEngine::UI
