#pragma once
// Rectangle queries the UI library asks of the canvas: whether a screen point falls on a rect
// transform's rectangle, and the snapping of points and rectangles to the pixels of a
// pixel-perfect canvas.
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"

class Camera;
class RectTransform;
class Transform;

namespace UI
{
class Canvas;

// With a camera, the camera's ray through the point against the rectangle's two triangles;
// without one, the point against the rectangle's world x and y (a point on an edge is inside).
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera);
// The point snapped to the pixels of the pixel-perfect canvas the transform is drawn on; the
// point itself when the canvas is not pixel perfect (or a world canvas, or missing).
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The rectangle's edges snapped the same way; a zero rectangle without a rect transform.
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
