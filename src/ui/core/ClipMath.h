#pragma once
// TolvaEngine.UI.ClipMath and CanvasRectCalculator: the rectangle arithmetic of rectangle
// clipping. All rectangles are in the space of a canvas's transform.
#include "api/math/Rect.h"
#include "api/math/Vector3.h"
#include "api/transforms/RectTransform.h"
#include "api/ui/Canvas.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine::UI
{
class RectMask2D;

class ClipMath : public System::Object
{
    CIL_CLASS(ClipMath, System::Object)
public:
    using ClipperList = System::Collections::Generic::List<cilnat::Ref<RectMask2D>>;
    // The overlap of the two; rectangles that only touch give a zero-size rectangle where
    // they touch, apart ones give all zero.
    CIL_STATIC_METHOD(public, Rect, Intersect, (Rect a, Rect b));
    // The overlap of every clipper's canvas rectangle; all zero and not valid when the list is
    // empty or the overlap has no area.
    CIL_STATIC_METHOD(public, Rect, CompoundClipRect, (cilnat::Ref<ClipperList> rectMaskParents, bool& validRect));

private:
    ClipMath() {}
};

class CanvasRectCalculator : public System::Object
{
    CIL_CLASS(CanvasRectCalculator, System::Object)
public:
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, m_WorldCorners);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, m_CanvasCorners);

public:
    CanvasRectCalculator();
    // The rect transform's rectangle in the canvas transform's space; all zero without a canvas.
    CIL_METHOD(public, Rect, CanvasRectOf, (cilnat::Ref<RectTransform> rectTransform, cilnat::Ref<Canvas> canvas));
};
} // namespace TolvaEngine::UI
