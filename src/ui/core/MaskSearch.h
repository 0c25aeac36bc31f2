#pragma once
// TolvaEngine.UI.MaskSearch: the hierarchy searches of masking. The stencil half finds where
// stencil counting stops (a canvas that sorts on its own), counts the stencil masks above an
// element and tells the elements below a mask that their depth changed; the clipping half
// finds the rect mask that clips an element and the rect masks that bound a rect mask.
#include "api/components/Component.h"
#include "api/transforms/Transform.h"
#include "ui/core/MaskTargets.h"
#include "ui/core/RectMask2D.h"

namespace TolvaEngine::UI
{
class MaskSearch : public System::Object
{
    CIL_CLASS(MaskSearch, System::Object)
public:
    // ---- stencil ----
    // The nearest canvas above (itself included) that overrides sorting, else the farthest
    // canvas; none without a canvas.
    CIL_STATIC_METHOD(public, cilnat::Ref<Transform>, FindSortRoot, (cilnat::Ref<Transform> start));
    // Active stencil masks on the levels above the start, up to and including the stop.
    CIL_STATIC_METHOD(public, int32_t, StencilDepth, (cilnat::Ref<Transform> transform, cilnat::Ref<Transform> stopAfter));
    // RefreshStencil of every mask target on the active objects below the component's object.
    CIL_STATIC_METHOD(public, void, NotifyStencilChange, (cilnat::Ref<Component> mask));

    // ---- clipping ----
    CIL_STATIC_METHOD(public, void, NotifyClipChange, (cilnat::Ref<Component> mask));
    CIL_STATIC_METHOD(public, bool, IsSelfOrBelow, (cilnat::Ref<Transform> ancestor, cilnat::Ref<Transform> child));
    CIL_STATIC_METHOD(public, cilnat::Ref<RectMask2D>, FindClipperFor, (cilnat::Ref<IClipTarget> clippable));
    // The active rect masks from the farthest to the clipper itself that bound its clipping.
    CIL_STATIC_METHOD(public, void, CollectClippers, (cilnat::Ref<RectMask2D> clipper, cilnat::Ref<ClipMath::ClipperList> masks));

private:
    MaskSearch() {}
};
} // namespace TolvaEngine::UI
