/*
 * Tests screen points against a rect transform and snaps points and rectangles to the pixel grid
 * of a pixel-perfect canvas. The hit test works on the four world corners, by camera ray or by a
 * flat polygon test. Both snapping functions get matrices, origin and scale from FindPixelSpace
 * and fall back to the unsnapped input when it fails. Otherwise they map into the reference
 * canvas's space, round there and map back.
 */
#include "text/canvas/CanvasRectUtility.h"

#include <cmath>

#include "camera/camera/Camera.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Ray.h"
#include "objects/recttransform/RectTransform.h"
#include "text/canvas/Canvas.h"

namespace UI
{
namespace
{
// Distance from p to the segment a-b.
float SegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; with t at 0 the result is the distance to a.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0.0f;
    // Clamping keeps the nearest spot on the segment: a projection past an end is measured to that
    // end, not to the endless line.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Projective: divides by w; a w this close to 0 gives the origin.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    // The matrix is stored by columns, so the translation sits in elements 12 to 14.
    const float* d = m.m_Data;
    const float x = d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12];
    const float y = d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13];
    const float z = d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14];
    const float w = d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// What the two adjust functions work with: the matrices into and out of the reference
// canvas's space, its rectangle origin and the root scale factor.
struct PixelSpace
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    float ox = 0.0f, oy = 0.0f, scale = 1.0f;

    // Rounds to the nearest step of 1 / scale counted from the origin, halves going up. With scale
    // 2 and origin 0.25, 1.1 gives 2 * 0.85 + 0.5 = 2.2, floored to 2, and so 1.25.
    float Snap(float v, float origin) const { return origin + (1.0f / scale) * std::floor(scale * (v - origin) + 0.5f); }
    Vector2f Adjust(const Vector2f& v) const
    {
        // Only x and y are snapped; z is carried along so that the way back starts from the same
        // depth.
        Vector3f c = Project(toCanvas, Vector3f(v.x, v.y, 0.0f));
        c.x = Snap(c.x, ox);
        c.y = Snap(c.y, oy);
        const Vector3f back = Project(fromCanvas, c);
        return Vector2f(back.x, back.y);
    }
};

bool FindPixelSpace(Transform* transform, Canvas* canvas, PixelSpace& space)
{
    if (transform == nullptr || canvas == nullptr || canvas->GetRenderMode() == WorldMode)
        return false;
    const float scale = canvas->GetRootCanvas().GetScaleFactor();
    // Snap divides by the scale, so zero is refused here.
    if (scale == 0.0f || !canvas->GetPixelPerfect())
        return false;
    Canvas* reference = canvas;
    // Climbs through an unbroken run of pixel-perfect parents, so nested canvases share one grid.
    // The first parent that is not pixel perfect ends the climb, whatever lies above it.
    while (reference->GetParentCanvas() != nullptr && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    Transform* referenceTransform = reference->QueryTransform();
    if (referenceTransform == nullptr)
        return false;
    // From the transform's local space through the world into the reference canvas's local space.
    // Without an inverse there is no way back, so no snapping takes place.
    MultiplyMatrices4x4(referenceTransform->GetWorldToLocalMatrix(), transform->GetLocalToWorldMatrix(), space.toCanvas);
    if (!InvertMatrix4x4Full(space.toCanvas, space.fromCanvas))
        return false;
    if (referenceTransform->IsDerivedFrom(TypeOf<RectTransform>()))
    {
        const Rectf r = static_cast<RectTransform*>(referenceTransform)->GetRect();
        space.ox = r.x;
        space.oy = r.y;
    }
    space.scale = scale;
    return true;
}
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    const Matrix4x4f m = rect->GetLocalToWorldMatrix();
    // The corners run around the outline, so neighbours in the array form an edge and 0-1-2 with
    // 0-2-3 cover the whole rectangle.
    const Vector3f corners[4] = {m.MultiplyPoint3(Vector3f(r.x, r.y, 0.0f)), m.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0.0f)),
                                 m.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
                                 m.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0.0f))};
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(point.x, point.y);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    bool inside = false;
    float nearest = INFINITY;
    // j trails i by one and starts at 3, which brings in the closing edge between the last corner
    // and the first.
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector2f a(corners[i].x, corners[i].y), b(corners[j].x, corners[j].y);
        // Each edge crossed to the right of the point flips the result. The first condition also
        // rules out level edges, which keeps the division from being by zero.
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        const float d = SegmentDistance(point, a, b);
        nearest = d < nearest ? d : nearest;
    }
    // The crossing test takes in points on some edges and leaves out others; a distance of exactly
    // 0 settles them as inside.
    return inside || nearest == 0.0f;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    PixelSpace space;
    if (!FindPixelSpace(transform, canvas, space))
        return point;
    return space.Adjust(point);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rect->GetRect();
    PixelSpace space;
    if (!FindPixelSpace(rect, canvas, space))
        return r;
    // The midpoints of the four edges are snapped and the size follows from them. On an unscaled
    // grid at origin 0, x 0.4 with width 10.3 has edges 0.4 and 10.7, which become 0 and 11, so
    // the width is 11, not 10.
    const Vector2f left = space.Adjust(Vector2f(r.x, r.y + r.height / 2));
    const Vector2f bottom = space.Adjust(Vector2f(r.x + r.width / 2, r.y));
    const Vector2f right = space.Adjust(Vector2f(r.x + r.width, r.y + r.height / 2));
    const Vector2f top = space.Adjust(Vector2f(r.x + r.width / 2, r.y + r.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
