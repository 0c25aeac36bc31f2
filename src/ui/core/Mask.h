#pragma once
// TolvaEngine.UI.Mask: limits the drawing of its children to the shape of its own graphic.
// The graphic draws with a stencil-writing material (the push material), the children test the
// stencil, and after them the canvas renderer's pop instruction draws a second material that
// restores the stencil (the pop material). Each level of nesting takes one stencil bit, so at
// most eight masks nest.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/ui/Canvas.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/core/Graphic.h"
#include "ui/core/MeshHooks.h"
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
class Mask : public UIBehaviourBase, public IMaterialFilter, public IRaycastFilter
{
    CIL_CLASS(Mask, UIBehaviourBase, IMaterialFilter, IRaycastFilter)
public:
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_CachedRectTransform);
    CIL_FIELD(private, bool, m_RenderMaskGraphic, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_ShowGraphic")>);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Graphic>, m_CachedGraphic);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Material>, m_PushMaterial);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Material>, m_PopMaterial);

public:
    // Masks nest at most this deep.
    static constexpr int32_t kMaxStencilDepth = 8;

    Mask() { m_RenderMaskGraphic = true; }

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rectTransform, ());
    CIL_METHOD(public, cilnat::Ref<Graphic>, get_graphic, ());
    CIL_METHOD(public, bool, get_renderMaskGraphic, ()) { return m_RenderMaskGraphic; }
    CIL_METHOD(public, void, set_renderMaskGraphic, (bool value));
    CIL_PROPERTY(rectTransform, get_rectTransform, );
    CIL_PROPERTY(graphic, get_graphic, );
    CIL_PROPERTY(renderMaskGraphic, get_renderMaskGraphic, set_renderMaskGraphic);

    CIL_VIRTUAL_METHOD(public, bool, IsMaskActive, ()) { return IsActive() && get_graphic() != nullptr; }
    CIL_OVERRIDE_METHOD(public, bool, AcceptsRaycast, (Vector2 sp, cilnat::Ref<Camera> eventCamera));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Material>, FilterMaterial, (cilnat::Ref<Material> baseMaterial));
    // Kept for older callers; does nothing.
    CIL_VIRTUAL_METHOD(public, void, OnGraphicStateChanged, (),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Not used anymore.")>)
    {
    }

    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());

public:
    cilnat::Ref<Material> PushMaterial() const { return m_PushMaterial; }
    cilnat::Ref<Material> PopMaterial() const { return m_PopMaterial; }
};
} // namespace TolvaEngine::UI
