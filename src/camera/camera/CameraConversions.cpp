// Conversions between world, screen, viewport and camera space.
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraProjection.h"
#include "core/logging/Log.h"
#include "core/math/Vector4f.h"

namespace
{
// Below this |w| a homogeneous point has no position; below the second distance a point lies
// on the camera plane. Written as !(x > limit) so that values which are not numbers fail too.
constexpr float kMinHomogeneousW = 1e-7f;
// Distance along the view direction, in world units. CameraUnProject divides by that distance, so
// a point nearer to the camera plane than this has no usable scale factor.
constexpr float kMinDistanceInFront = 1e-6f;

// Multiplies m by v as a column vector, with Get taking row then column. The result is not divided
// by w; callers test w first and then divide.
Vector4f TransformHomogeneous(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f out;
    out.x = m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w;
    out.y = m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w;
    out.z = m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w;
    out.w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w;
    return out;
}

// Tells an affine inverse from a projective one. An orthographic projection keeps the bottom row
// at (0, 0, 0, 1), while a perspective one makes w depend on the position. The comparison is
// exact, so the slightest deviation selects the perspective path in CameraUnProject.
bool IsAffineBottomRow(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

// Safe divisions of screen points by a viewport extent: 0 for an empty extent.
float DivideByExtent(float value, float extent)
{
    return extent != 0.0f ? value / extent : 0.0f;
}
} // namespace

// Maps a world point to pixels in x and y and to a distance in front of the camera in z. The
// camera looks along its negative Z axis, hence the minus sign in the depth. A point behind the
// camera still returns true, with a negative z, because the test on w ignores its sign. The point
// and out must be separate objects, since out is written before the point is last read.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& rect, Vector3f& out)
{
    const Vector4f clip = TransformHomogeneous(worldToClip, Vector4f(point.x, point.y, point.z, 1.0f));
    if (!(std::fabs(clip.w) > kMinHomogeneousW))
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Moves normalized coordinates from -1..1 into the rectangle. With x = 100, width = 200 and
    // clip.x / clip.w = 0.5, the result is 100 + 1.5 * 200 * 0.5 = 250.
    out.x = float(rect.x) + (clip.x / clip.w + 1.0f) * float(rect.width) * 0.5f;
    out.y = float(rect.y) + (clip.y / clip.w + 1.0f) * float(rect.height) * 0.5f;
    out.z = -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

// Inverse of CameraProject: screen.z is the wanted distance along the view direction, not a depth
// buffer value. It finds one point on the pixel's line of sight and then slides it to that
// distance. On failure out is zero. It is cleared before screen is read, so the two must not be
// the same object.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& rect, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // An empty rectangle maps no pixel anywhere.
    if (rect.width <= 0 || rect.height <= 0)
        return false;
    // Pixel to normalized coordinates: with x = 100 and width = 200, pixel 250 gives 150 * 2 / 200
    // - 1 = 0.5.
    const float nx = (screen.x - float(rect.x)) * 2.0f / float(rect.width) - 1.0f;
    const float ny = (screen.y - float(rect.y)) * 2.0f / float(rect.height) - 1.0f;
    // The depth 0.95 just picks some point on the line of sight. Its real distance is measured
    // below as d and then replaced by the requested one.
    const Vector4f h = TransformHomogeneous(clipToWorld, Vector4f(nx, ny, 0.95f, 1.0f));
    if (!(std::fabs(h.w) > kMinHomogeneousW))
        return false;
    const Vector3f onPlane(h.x / h.w, h.y / h.w, h.z / h.w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const float d = Dot(onPlane - position, forward);
    if (!(std::fabs(d) >= kMinDistanceInFront))
        return false;
    const float distance = screen.z;
    // In perspective the lines of sight meet at the camera position, so the offset from there is
    // scaled: d = 20 and distance = 5 give a quarter of it. In an orthographic view they run
    // parallel to the view axis, so the point is shifted instead: the same numbers move it 15
    // units back along the Z axis, and x and y on the screen stay as they were.
    if (!IsAffineBottomRow(clipToWorld))
        out = position + (onPlane - position) * (distance / d);
    else
        out = onPlane + cameraToWorld.GetAxisZ() * (d - distance);
    return true;
}

// The ok pointer is optional. When the point cannot be projected the result is the zero vector,
// which is also a possible real result, so ok is what tells the two apart.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    const bool projected = CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(true), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

// Viewport coordinates run from 0 to 1 across the camera's rectangle: with x = 100 and width =
// 200, pixel 150 becomes 0.25. The z value passes through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect(true);
    return Vector3f(DivideByExtent(point.x - rect.x, rect.width), DivideByExtent(point.y - rect.y, rect.height), point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// Takes z as the distance in front of the camera. A failure is logged and gives the world origin.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const RectInt rect = GetScreenViewportRectInt(true);
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f out;
    if (!CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, rect, out))
    {
        ErrorStringMsg("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", point.x,
                       point.y, point.z, rect.x, rect.y, rect.width, rect.height);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return out;
}

// Undoes ScreenToViewportPoint for x and y, then leaves the unprojection and its error handling to
// ScreenToWorldPoint.
Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect(true);
    return ScreenToWorldPoint(Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z));
}

// The ray starts on the near plane, not at the camera position, and its direction has unit length.
// If any step fails, control falls through to the error report and the fallback ray at the end.
Ray Camera::ScreenPointToRay(float x, float y) const
{
    const RectInt rect = GetScreenViewportRectInt(true);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f start;
    if (CameraUnProject(Vector3f(x, y, m_NearClip), cameraToWorld, clipToWorld, rect, start))
    {
        if (m_Orthographic)
        {
            // Orthographic lines of sight are parallel, so the view direction serves every pixel.
            const Vector3f forward = -cameraToWorld.GetAxisZ();
            const float length = Magnitude(forward);
            if (length > 0.0f)
                return Ray(start, forward / length);
        }
        else
        {
            // Perspective rays spread out, so the direction comes from a second point on the same
            // pixel, 1000 units deeper. With points that far apart, rounding in either one hardly
            // turns the ray.
            Vector3f end;
            if (CameraUnProject(Vector3f(x, y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, rect, end))
            {
                const Vector3f direction = end - start;
                const float length = Magnitude(direction);
                if (length > 0.0f)
                    return Ray(start, direction / length);
            }
        }
    }
    // A camera with nothing to render into has no frustum to report.
    if (!(rect.x <= 0 && rect.y <= 0 && rect.width <= 0 && rect.height <= 0))
        ErrorStringMsg("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", x, y, rect.x,
                       rect.y, rect.width, rect.height);
    // The fallback points along the world's Z axis, whatever way the camera faces.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Ray Camera::ViewportPointToRay(float x, float y) const
{
    const Rectf rect = GetScreenViewportRect(true);
    return ScreenPointToRay(rect.x + x * rect.width, rect.y + y * rect.height);
}

// Works from the projection alone, so the camera's transform plays no part. Only x and y come from
// the inverse projection; z is handed back as given, also when w is too small and x and y become
// 0.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverseProjection);
    // The depth term divides by the far plane distance, not by far - near.
    const Vector4f ndc(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f, 1.0f);
    const Vector4f h = TransformHomogeneous(inverseProjection, ndc);
    if (!(std::fabs(h.w) > kMinHomogeneousW))
        return Vector3f(0.0f, 0.0f, point.z);
    return Vector3f(h.x / h.w, h.y / h.w, point.z);
}

// Writes four corners in camera space, in the order bottom left, top left, top right, bottom
// right. Callers must supply room for all four, as the array parameter is a plain pointer. The
// viewport is in 0..1 units, so the full one, (0, 0, 1, 1), spans -1 to 1.
void Camera::CalculateFrustumCornersViewport(const Rectf& viewport, int32_t eye, float distance, Vector3f corners[4]) const
{
    const Matrix4x4f& projection = eye == kCameraEyeMono ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye);
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(projection, inverseProjection);
    const float left = viewport.x * 2.0f - 1.0f, right = (viewport.x + viewport.width) * 2.0f - 1.0f;
    const float bottom = viewport.y * 2.0f - 1.0f, top = (viewport.y + viewport.height) * 2.0f - 1.0f;
    const float ndc[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f h = TransformHomogeneous(inverseProjection, Vector4f(ndc[i][0], ndc[i][1], 0.95f, 1.0f));
        Vector3f corner(0.0f, 0.0f, 0.0f);
        if (std::fabs(h.w) > kMinHomogeneousW)
            corner = Vector3f(h.x / h.w, h.y / h.w, -(h.z / h.w));
        // A corner with no depth cannot be brought to the distance: it stays at zero.
        if (corner.z != 0.0f)
            corner *= distance / corner.z;
        corners[i] = corner;
    }
}

// Measures between the two ends of the rectangle's lower edge, unprojected at the far distance.
// With an empty rectangle both calls fail and return the origin, so the width is 0.
float Camera::CalculateFarPlaneWorldWidth() const
{
    const Rectf rect = GetScreenViewportRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(b - a);
}
