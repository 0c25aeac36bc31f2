#pragma once
// TolvaEngine.UI.MaskableGraphic: the graphic that takes part in masking. Under stencil masks
// it draws with a copy of its material that tests the stencil bits of the masks above it (its
// stencil depth); under a rect mask it is clipped to the mask's rectangle and culled when
// wholly outside.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/events/PersistentEvent.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/core/Graphic.h"
#include "ui/core/MaskTargets.h"
#include "ui/core/RectMask2D.h"

namespace TolvaEngine::UI
{
// Raised with the new culled state whenever a rect mask culls or un-culls the graphic.
class CullChangedEvent : public Events::PersistentEvent1<bool>
{
    CIL_CLASS(CullChangedEvent, Events::PersistentEvent1<bool>)
public:
    CullChangedEvent() {}
};

class MaskableGraphic : public Graphic, public IMaterialFilter, public IMaskTarget, public IClipTarget
{
    CIL_CLASS(MaskableGraphic, Graphic, IMaterialFilter, IMaskTarget, IClipTarget)
public:
    CIL_RUNTIME_FIELD(protected, bool, m_StencilDirty);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<Material>, m_StencilMaterial);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectMask2D>, m_ClipParent);
    CIL_RUNTIME_FIELD(private, bool, m_UseMasks);
    CIL_FIELD(private, cilnat::Ref<CullChangedEvent>, m_CullChanged, TolvaEngine::SerializeField);
    CIL_RUNTIME_FIELD(protected, int32_t, m_StencilDepth);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, m_CornerBuffer);

public:
    MaskableGraphic();

    CIL_METHOD(public, bool, get_useMasks, ()) { return m_UseMasks; }
    CIL_METHOD(public, void, set_useMasks, (bool value));
    CIL_METHOD(public, cilnat::Ref<CullChangedEvent>, get_cullChanged, ()) { return m_CullChanged; }
    CIL_METHOD(public, void, set_cullChanged, (cilnat::Ref<CullChangedEvent> value)) { m_CullChanged = value; }
    CIL_PROPERTY(useMasks, get_useMasks, set_useMasks);
    CIL_PROPERTY(cullChanged, get_cullChanged, set_cullChanged);

    // ---- stencil ----
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Material>, FilterMaterial, (cilnat::Ref<Material> baseMaterial));
    CIL_OVERRIDE_METHOD(public, void, RefreshStencil, ());
    // Kept for older callers; does nothing.
    CIL_VIRTUAL_METHOD(public, void, OnMaskStateChanged, (),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Not used anymore.")>)
    {
    }

    // ---- clipping ----
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<GameObject>, GetTargetObject, ()) { return get_gameObject(); }
    CIL_OVERRIDE_METHOD(public, void, RefreshClipParent, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<RectTransform>, GetTargetRect, ()) { return get_rectTransform(); }
    CIL_OVERRIDE_METHOD(public, void, CullTo, (Rect clipRect, bool validRect));
    CIL_OVERRIDE_METHOD(public, void, ApplyClipRect, (Rect clipRect, bool validRect));

    // ---- engine messages ----
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnTransformParentChanged, ());
    CIL_OVERRIDE_METHOD(protected, void, OnCanvasHierarchyChanged, ());

public:
    int32_t StencilDepth() const { return m_StencilDepth; }
    cilnat::Ref<Material> StencilMaterial() const { return m_StencilMaterial; }
    cilnat::Ref<RectMask2D> ClipParent() const { return m_ClipParent; }

private:
    void SetCulled(bool culled);
    Rect RectInRootCanvas();
};
} // namespace TolvaEngine::UI
