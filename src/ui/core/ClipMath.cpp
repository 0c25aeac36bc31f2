/*
 * Works out which part of a canvas stays visible under nested clippers. CanvasRectCalculator
 * brings a rect transform into canvas space, and ClipMath overlaps such rectangles and reports
 * whether anything is left.
 */
#include "ui/core/ClipMath.h"

#include <algorithm>

#include "ui/core/RectMask2D.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// For (0, 0, 100, 100) and (60, 40, 100, 100) the edges are left 60, right 100, bottom 40 and top
// 100, giving (60, 40, 40, 60).
Rect ClipMath::Intersect(Rect a, Rect b)
{
    const float left = std::max(a.get_x(), b.get_x());
    const float right = std::min(a.get_x() + a.get_width(), b.get_x() + b.get_width());
    const float bottom = std::max(a.get_y(), b.get_y());
    const float top = std::min(a.get_y() + a.get_height(), b.get_y() + b.get_height());
    if (right >= left && top >= bottom)
        return Rect(left, bottom, right - left, top - bottom);
    return Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

Rect ClipMath::CompoundClipRect(Ref<ClipperList> rectMaskParents, bool& validRect)
{
    validRect = false;
    if (rectMaskParents->Count() == 0)
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Starting from the first rectangle and overlapping it with itself changes nothing. Once two
    // rectangles lie apart, the all-zero result can never regain area in later steps.
    Rect clip = (*rectMaskParents)[0]->get_canvasRect();
    for (int32_t i = 0; i < rectMaskParents->Count(); ++i)
        clip = Intersect(clip, (*rectMaskParents)[i]->get_canvasRect());
    // Clippers that merely touch pass Intersect with a zero width or height and are rejected here.
    if (clip.get_width() <= 0.0f || clip.get_height() <= 0.0f)
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    validRect = true;
    // Rebuilt from its corners, as the renderer's clip rectangle is given by them.
    const float xMax = clip.get_x() + clip.get_width();
    const float yMax = clip.get_y() + clip.get_height();
    return Rect(clip.get_x(), clip.get_y(), xMax - clip.get_x(), yMax - clip.get_y());
}

// The two corner arrays are made once and refilled by each call, which spares an allocation per
// rectangle.
CanvasRectCalculator::CanvasRectCalculator()
{
    m_WorldCorners = cilnat::Array<Vector3>::New(4);
    m_CanvasCorners = cilnat::Array<Vector3>::New(4);
}

Rect CanvasRectCalculator::CanvasRectOf(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    if (canvas == nullptr)
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    rectTransform->GetCornersInWorldSpace(m_WorldCorners);
    Ref<Transform> canvasTransform = canvas->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    // Corners 0 and 2 are taken as the two ends of a diagonal, so the result is aligned to the
    // canvas's axes.
    const Vector3 c0 = (*m_CanvasCorners)[0];
    const Vector3 c2 = (*m_CanvasCorners)[2];
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}
} // namespace TolvaEngine::UI
