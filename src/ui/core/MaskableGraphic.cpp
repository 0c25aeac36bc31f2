/*
 * Lets a graphic follow two kinds of mask at once. For stencil masks it caches its depth, and
 * events only mark that depth stale; FilterMaterial counts again and swaps in a material that
 * tests the stencil. For rect masks RefreshClipParent registers the graphic with the one that
 * clips it, which is then expected to drive it through CullTo and ApplyClipRect. Enabling,
 * disabling, reparenting and canvas changes refresh both sides.
 */
#include "ui/core/MaskableGraphic.h"

#include "api/ui/CanvasRenderer.h"
#include "ui/core/Mask.h"
#include "ui/core/MaskSearch.h"
#include "ui/core/StencilMaterialCache.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

MaskableGraphic::MaskableGraphic()
{
    // Starts stale, so the first FilterMaterial counts the depth.
    m_StencilDirty = true;
    m_UseMasks = true;
    m_CullChanged = cilnat::NewObject<CullChangedEvent>();
    m_CornerBuffer = cilnat::Array<Vector3>::New(4);
}

void MaskableGraphic::set_useMasks(bool value)
{
    if (m_UseMasks == value)
        return;
    m_UseMasks = value;
    m_StencilDirty = true;
    MarkMaterialDirty();
}

// ---- stencil ------------------------------------------------------------------------------------

Ref<Material> MaskableGraphic::FilterMaterial(Ref<Material> baseMaterial)
{
    if (m_StencilDirty)
    {
        Ref<Transform> root = MaskSearch::FindSortRoot(get_transform());
        m_StencilDepth = m_UseMasks ? MaskSearch::StencilDepth(get_transform(), root) : 0;
        m_StencilDirty = false;
    }
    // A mask on the graphic's own object filters the material itself.
    Ref<Mask> ownMask = GetComponent<Mask>();
    // When the graphic's object has an active Mask, that mask makes the stencil material from its
    // own depth, and a test material here would get in its way.
    if (m_StencilDepth > 0 && (ownMask == nullptr || !ownMask->IsActive()))
    {
        // The managed shift takes its count modulo 32.
        const int32_t bits = int32_t((uint32_t(1) << (uint32_t(m_StencilDepth) & 31u)) - 1u);
        Ref<Material> material =
            StencilMaterialCache::Acquire(baseMaterial, bits, kStencilOpKeep, kStencilCompareEqual, 15, bits, 0);
        StencilMaterialCache::Release(m_StencilMaterial);
        m_StencilMaterial = material;
        return m_StencilMaterial;
    }
    return baseMaterial;
}

void MaskableGraphic::RefreshStencil()
{
    m_StencilDirty = true;
    MarkMaterialDirty();
}

// ---- clipping ------------------------------------------------------------------------------------

void MaskableGraphic::RefreshClipParent()
{
    // With masking off or the graphic inactive there is no new parent, so the code below only
    // unregisters from the old one.
    Ref<RectMask2D> newParent = m_UseMasks && IsActive() ? MaskSearch::FindClipperFor(Ref<IClipTarget>(this)) : nullptr;
    // The activity test on newParent runs only when it equals the non-null old parent, so it never
    // reads through null.
    if (m_ClipParent != nullptr && (newParent != m_ClipParent || !newParent->IsActive()))
    {
        m_ClipParent->RemoveClipTarget(Ref<IClipTarget>(this));
        // The old mask will no longer update the cull state, so a graphic it had culled would stay
        // hidden.
        SetCulled(false);
    }
    if (newParent != nullptr && newParent->IsActive())
        newParent->AddClipTarget(Ref<IClipTarget>(this));
    m_ClipParent = newParent;
}

void MaskableGraphic::CullTo(Rect clipRect, bool validRect)
{
    const bool culled = !validRect || !clipRect.Overlaps(RectInRootCanvas(), true);
    SetCulled(culled);
}

void MaskableGraphic::SetCulled(bool culled)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Read before the write, so that the marker and the event are raised only on a real change.
    // Listeners already see the new state on the renderer.
    const bool previous = renderer->get_cull();
    renderer->set_cull(culled);
    if (previous == culled)
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Culling changed"), Ref<TolvaEngine::Object>(this));
    m_CullChanged->Invoke(culled);
    // A listener may have destroyed the graphic.
    if (!IsDestroyed())
        MarkVerticesDirty();
}

Rect MaskableGraphic::RectInRootCanvas()
{
    get_rectTransform()->GetCornersInWorldSpace(m_CornerBuffer);
    // Brings the corners into the root canvas's space, the one in which CullTo compares them with
    // the clip rectangle. Without a canvas they stay in world space.
    if (Ref<Canvas> canvas = get_canvas(); canvas != nullptr)
    {
        Ref<Transform> root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            (*m_CornerBuffer)[i] = root->InverseTransformPoint((*m_CornerBuffer)[i]);
    }
    const Vector3 c0 = (*m_CornerBuffer)[0];
    const Vector3 c2 = (*m_CornerBuffer)[2];
    // Corners 0 and 2 are opposite each other. A mirrored graphic gives a negative size: x of 50
    // and 10 makes a width of -40.
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}

void MaskableGraphic::ApplyClipRect(Rect clipRect, bool validRect)
{
    // An invalid rectangle turns clipping off, so that an earlier one does not stay on the
    // renderer.
    if (validRect)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

// ---- engine messages ------------------------------------------------------------------------------------

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    // Parent and canvas changes are ignored while the graphic is disabled, so neither the old
    // depth nor the old clip parent can be relied on here.
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
    // StencilDepth counts a mask only while its graphic is active, so switching this graphic
    // changes the depth of everything below a Mask on the same object.
    if (GetComponent<Mask>() != nullptr)
        MaskSearch::NotifyStencilChange(Ref<Component>(this));
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_StencilDirty = true;
    MarkMaterialDirty();
    RefreshClipParent();
    StencilMaterialCache::Release(m_StencilMaterial);
    // Cleared so that the next FilterMaterial does not release the same entry again.
    m_StencilMaterial = nullptr;
    if (GetComponent<Mask>() != nullptr)
        MaskSearch::NotifyStencilChange(Ref<Component>(this));
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // Nothing is lost by leaving early, because OnEnable refreshes both sides.
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
}
} // namespace TolvaEngine::UI
