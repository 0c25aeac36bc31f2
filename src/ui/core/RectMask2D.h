#pragma once
// TolvaEngine.UI.RectMask2D: clips every maskable graphic below it to its own rectangle,
// intersected with the rect masks above it, through the canvas renderers' clip rectangles;
// graphics wholly outside are culled. Nothing is written to the stencil buffer.
#include "api/attributes/RuntimeField.h"
#include "api/ui/Canvas.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "ui/core/ClipMath.h"
#include "ui/core/MaskTargets.h"
#include "ui/core/RectClipperRegistry.h"
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
class RectMask2D : public UIBehaviourBase, public IRectClipper, public IRaycastFilter
{
    CIL_CLASS(RectMask2D, UIBehaviourBase, IRectClipper, IRaycastFilter)
public:
    using TargetSet = System::Collections::Generic::HashSet<cilnat::Ref<IClipTarget>>;

    CIL_RUNTIME_FIELD(private, cilnat::Ref<CanvasRectCalculator>, m_CornerCalculator);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_CachedRectTransform);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TargetSet>, m_ClipTargets);
    CIL_RUNTIME_FIELD(private, bool, m_ClippersDirty);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<ClipMath::ClipperList>, m_Clippers);
    CIL_RUNTIME_FIELD(private, Rect, m_LastClipRect);
    CIL_RUNTIME_FIELD(private, bool, m_LastClipValid);
    // Set by the first change of the targets and never cleared: from then on every pass sends
    // the rectangle to every target.
    CIL_RUNTIME_FIELD(private, bool, m_ForceClip);

public:
    RectMask2D();

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rectTransform, ());
    // Its rectangle in the space of its farthest canvas.
    CIL_METHOD(public, Rect, get_canvasRect, ());
    CIL_PROPERTY(rectTransform, get_rectTransform, );
    CIL_PROPERTY(canvasRect, get_canvasRect, );

    CIL_METHOD(public, void, AddClipTarget, (cilnat::Ref<IClipTarget> clippable));
    CIL_METHOD(public, void, RemoveClipTarget, (cilnat::Ref<IClipTarget> clippable));
    CIL_OVERRIDE_METHOD(public, void, RunClipping, ());
    CIL_OVERRIDE_METHOD(public, bool, AcceptsRaycast, (Vector2 sp, cilnat::Ref<Camera> eventCamera));

    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnTransformParentChanged, ());
    CIL_OVERRIDE_METHOD(protected, void, OnCanvasHierarchyChanged, ());

public:
    cilnat::Ref<TargetSet> ClipTargets() { return m_ClipTargets; }
    cilnat::Ref<ClipMath::ClipperList> Clippers() { return m_Clippers; }
    Rect LastClipRect() const { return m_LastClipRect; }
    bool LastClipValid() const { return m_LastClipValid; }
};
} // namespace TolvaEngine::UI
