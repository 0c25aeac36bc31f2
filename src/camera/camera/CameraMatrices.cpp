// The camera's matrices, projection, aspect, pixel viewport and culling planes.
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/camera/ViewportRects.h"
#include "camera/culling/CullingParameters.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"

namespace
{
// Whether the upper-left 3x3 part has a non-zero element off its diagonal.
bool IsMatrixNonDiagonal3x3(const Matrix4x4f& m)
{
    // The comparison with zero is exact, so even a tiny term counts. An off-centre perspective
    // projection, with a value at row 0, column 2, returns true.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

Vector3f RowXYZ(const Matrix4x4f& m, int row)
{
    return Vector3f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2));
}

// The device's clip-space conversion of a projection (without a device it stays as it is).
Matrix4x4f DeviceAdjustedProjection(const Matrix4x4f& projection)
{
    Matrix4x4f adjusted = projection;
    if (IsGfxDevice())
    {
        const bool minusOneToOne = GetGraphicsCaps().usesMinusOneToOneClipDepth;
        GetGfxDevice().CalculateDeviceProjectionMatrix(adjusted, minusOneToOne, !minusOneToOne);
    }
    return adjusted;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Below this length a row sum does not describe a plane.
constexpr float kMinProjectionRowLength = 1e-6f;
} // namespace

// World-to-camera space looks along -z, and the flip negates its third row: a point 5 units ahead
// has z -5 there and 5 in the view matrix's space. The affine inverse relies on a last row of 0,
// 0, 0, 1.
void CalculateViewAndInverseMatrices(const Matrix4x4f& worldToCamera, Matrix4x4f& view, Matrix4x4f& inverseView)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(flip, worldToCamera, view);
    InvertMatrix4x4Affine(view, inverseView);
}

// ---- Matrices ---------------------------------------------------------------------------------

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // An implicit matrix is rebuilt on each call, without a dirty flag, so it follows the
    // transform. The flip turns a point at local z 5 into z -5. The result is a reference to the
    // member, which a later call may overwrite.
    if (m_ImplicitWorldToCamera)
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = QueryTransform();
        // A camera without a transform sits at the origin looking along +z.
        const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f();
        MultiplyMatrices4x4(flip, worldToLocal, m_WorldToCameraMatrix);
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    // The full inverse also covers a matrix given through SetWorldToCameraMatrix, which need not
    // be affine.
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

Matrix4x4f Camera::ComputeProjection(float nearPlane, float farPlane, float fov, float aspect) const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        const float halfWidth = m_OrthographicSize * m_Aspect;
        m.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, nearPlane, farPlane);
    }
    else
    {
        // Half the field of view in radians. A fov of 90 gives pi / 4 and a cotangent of 1; with
        // an aspect of 2 the x scale becomes 0.5, so the view is twice as wide as it is high.
        // Neither fov nor aspect may be zero here, as both end up in a divisor.
        const float half = fov * 0.5f / 360.0f * 2.0f * 3.1415927f;
        const float cotangent = std::cos(half) / std::sin(half);
        m.SetPerspectiveCotan(cotangent, nearPlane, farPlane);
        m.Get(0, 0) = cotangent / aspect;
    }
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // Both flags matter: an explicit matrix is returned untouched even if the projection is marked
    // dirty, and the dirty flag then stays set until the matrix is implicit again.
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        m_ProjectionMatrix = ComputeProjection(m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_ProjectionDirty = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix() const
{
    // Has its own dirty and implicit flags, so that an oblique matrix given to SetProjectionMatrix
    // leaves this one usable.
    if (m_NonObliqueProjectionDirty && m_ImplicitNonObliqueProjection)
    {
        m_NonObliqueProjectionMatrix = ComputeProjection(m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_NonObliqueProjectionDirty = false;
    }
    return m_NonObliqueProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Multiplied anew on each call, since the transform can move without marking anything here.
    // The world-to-camera matrix stands on the right and so acts on a point first.
    MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // An implicit culling matrix follows the camera on each call; an explicit one stays as set
    // while the camera moves.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

// From here on the transform no longer drives the view matrix, and CalculateFarPlaneWS takes its
// planes from the matrix it is given unless forced.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    // Non-zero x or y terms in the depth row mean a tilted near plane. Such a matrix is not taken
    // as the non-oblique one, which keeps its earlier value or stays implicit.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

Matrix4x4f Camera::GetNonObliqueProjectionMatrixWithNear(float nearPlane) const
{
    // Works on a copy, so the changed near plane does not reach the cached matrix.
    Matrix4x4f m = GetNonObliqueProjectionMatrix();
    m.AdjustDepthRange(nearPlane, m_FarClip);
    return m;
}

Matrix4x4f Camera::GetStereoProjectionMatrixWithNear(int32_t eye, float nearPlane) const
{
    Matrix4x4f m = GetStereoProjectionMatrix(eye);
    m.AdjustDepthRange(nearPlane, m_FarClip);
    return m;
}

Matrix4x4f Camera::CalculateProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect) const
{
    return ComputeProjection(nearPlane, farPlane, fov, aspect);
}

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjection || IsMatrixNonDiagonal3x3(m_ProjectionMatrix))
        return m_NearClip;
    // The near plane is the sum of rows 3 and 2. For a perspective matrix with near 1 and far 3
    // they are (0, 0, -1, 0) and (0, 0, -2, -3); the sum (0, 0, -3, -3) has length 3, and 3 / 3
    // gives 1.
    const Matrix4x4f& m = m_ProjectionMatrix;
    const float length = Magnitude(RowXYZ(m, 3) + RowXYZ(m, 2));
    // Written as a negated comparison so that a NaN length takes the fallback as well.
    if (!(length >= kMinProjectionRowLength))
        return m_NearClip;
    return -(m.Get(3, 3) + m.Get(2, 3)) / length;
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjection || IsMatrixNonDiagonal3x3(m_ProjectionMatrix))
        return m_FarClip;
    // The far plane is the difference of the same rows: in the example with near 1 and far 3 it is
    // (0, 0, 1, 3), and 3 / 1 gives 3.
    const Matrix4x4f& m = m_ProjectionMatrix;
    const float length = Magnitude(RowXYZ(m, 3) - RowXYZ(m, 2));
    if (!(length >= kMinProjectionRowLength))
        return m_FarClip;
    return (m.Get(3, 3) - m.Get(2, 3)) / length;
}

CameraMatrices Camera::GetMatrices() const
{
    CameraMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    // Taken from the inverse matrix, not from the transform, so that the position agrees with an
    // explicit world-to-camera matrix.
    matrices.position = GetCameraToWorldMatrix().GetPosition();
    return matrices;
}

CameraMatrixState Camera::GetMatrixState() const
{
    // Copies the members without going through the getters, so an implicit matrix may be out of
    // date in the state. The implicit flags go with it and let it be rebuilt after a restore.
    // Stereo and culling matrices are not captured here.
    CameraMatrixState state;
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.nonObliqueProjection = m_NonObliqueProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitNonObliqueProjection = m_ImplicitNonObliqueProjection;
    return state;
}

void Camera::SetMatrixState(const CameraMatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonObliqueProjectionMatrix = state.nonObliqueProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitNonObliqueProjection = state.implicitNonObliqueProjection;
    // The clip planes, fov or aspect may have changed since the state was taken, so implicit
    // projections are computed anew; explicit ones stay as restored.
    MarkProjectionDirty();
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int32_t eye) const
{
    Matrix4x4f& stored = m_StereoViewMatrices[EyeIndex(eye)];
    // While the mode is 0 the device is asked on each call. With stereo off, no device or a failed
    // query, the last stored matrix is returned. The device fills a local first, so a failed query
    // cannot disturb the stored matrix.
    if (m_StereoViewMode == 0 && GetStereoEnabled())
        if (IVRDevice* device = GetIVRDevice())
        {
            Matrix4x4f fromDevice;
            if (device->GetEyeViewMatrix(GetInstanceID(), eye, fromDevice))
                stored = fromDevice;
        }
    return stored;
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int32_t eye) const
{
    Matrix4x4f& stored = m_StereoProjectionMatrices[EyeIndex(eye)];
    if (m_ImplicitStereoProjection && GetStereoEnabled())
        if (IVRDevice* device = GetIVRDevice())
        {
            Matrix4x4f fromDevice;
            if (device->GetEyeProjectionMatrix(GetInstanceID(), eye, fromDevice))
                stored = fromDevice;
        }
    return stored;
}

void Camera::SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoViewMatrices[EyeIndex(eye)] = matrix;
    // The mode is shared by both eyes: setting one eye also ends the device queries for the other,
    // which then keeps its last stored matrix.
    m_StereoViewMode = 1;
}

void Camera::SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoProjectionMatrices[EyeIndex(eye)] = matrix;
    // As with the view mode, one flag covers both eyes.
    m_ImplicitStereoProjection = false;
}

const Matrix4x4f& Camera::CalculateStereoViewProjectionMatrix(int32_t eye)
{
    const int index = EyeIndex(eye);
    // Each eye has its own slot, so a reference returned for one eye is not changed by a call for
    // the other.
    MultiplyMatrices4x4(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye), m_StereoViewProjectionMatrices[index]);
    return m_StereoViewProjectionMatrices[index];
}

Matrix4x4f Camera::GetNonJitteredProjectionMatrix() const
{
    return m_UseSavedNonJitteredProjection ? m_SavedNonJitteredProjection : GetProjectionMatrix();
}

Matrix4x4f Camera::GetStereoNonJitteredProjectionMatrix(int32_t eye) const
{
    const int index = EyeIndex(eye);
    // Validity is tracked per eye, so an eye without a saved matrix falls back to its current
    // projection while the other uses its saved one.
    return m_SavedStereoNonJitteredProjectionValid[index] ? m_SavedStereoNonJitteredProjection[index]
                                                           : GetStereoProjectionMatrix(eye);
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_SavedNonJitteredProjection = matrix;
    m_UseSavedNonJitteredProjection = true;
}

void Camera::SetStereoNonJitteredProjectionMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    const int index = EyeIndex(eye);
    m_SavedStereoNonJitteredProjection[index] = matrix;
    m_SavedStereoNonJitteredProjectionValid[index] = true;
}

// Makes the previous and current matrices equal, so no motion shows between them, and drops the
// saved non-jittered projections so that their getters fall back to the current ones.
void Camera::ResetPreviousMatrices()
{
    const Matrix4x4f viewProjection = Product(DeviceAdjustedProjection(GetProjectionMatrix()), GetWorldToCameraMatrix());
    m_PreviousViewProjection = viewProjection;
    m_CurrentNonJitteredViewProjection = viewProjection;
    if (GetStereoEnabled())
    {
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        {
            const Matrix4x4f eyeViewProjection =
                Product(DeviceAdjustedProjection(GetStereoProjectionMatrix(eye)), GetStereoViewMatrix(eye));
            m_PreviousStereoViewProjection[eye] = eyeViewProjection;
            m_CurrentStereoViewProjection[eye] = eyeViewProjection;
        }
    }
    m_UseSavedNonJitteredProjection = false;
    m_SavedStereoNonJitteredProjectionValid[0] = false;
    m_SavedStereoNonJitteredProjectionValid[1] = false;
}

void Camera::UpdatePreviousViewProjection()
{
    // Has to run before new current matrices are stored, or the ones to be kept as previous are
    // lost. Only the set that matches the camera's stereo state is moved.
    if (GetStereoEnabled())
    {
        m_PreviousStereoViewProjection[0] = m_CurrentStereoViewProjection[0];
        m_PreviousStereoViewProjection[1] = m_CurrentStereoViewProjection[1];
    }
    else
    {
        m_PreviousViewProjection = m_CurrentNonJitteredViewProjection;
    }
}

void Camera::SetPreviousViewProjectionMatrix(const Matrix4x4f& matrix)
{
    // The value goes into the current slot and becomes the previous one at the next
    // UpdatePreviousViewProjection of a camera that is not stereo.
    m_CurrentNonJitteredViewProjection = matrix;
}

void Camera::SetPreviousStereoViewProjectionMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_CurrentStereoViewProjection[EyeIndex(eye)] = matrix;
}

// ---- Viewport ---------------------------------------------------------------------------------

void Camera::GetRenderTargetSize(bool stereo, bool scaled, int32_t& width, int32_t& height) const
{
    // The sources are tried in a fixed order: the target texture, an off-screen colour buffer, the
    // active stereo device, a back buffer with a known size, and last the screen.
    if (Object* target = GetTargetTexture())
    {
        GetCameraRenderTextures().GetSize(*target, scaled, width, height);
        return;
    }
    const RenderSurfaceBase* first = m_TargetColorBuffers[0];
    if (first != nullptr && first->backBuffer == 0)
    {
        width = first->width;
        height = first->height;
        if (scaled && (first->flags & kSurfaceDynamicScale) != 0)
        {
            const DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
            // Rounds up, so a partly covered pixel still counts: 1001 at a scale of 0.5 is 500.5
            // and becomes 501.
            width = int32_t(std::ceil(float(width) * registry.WidthScale()));
            height = int32_t(std::ceil(float(height) * registry.HeightScale()));
        }
        return;
    }
    // Comes after the off-screen targets, so a stereo camera that draws into a texture gets that
    // texture's size and not the eye's.
    if (IVRDevice* device = GetIVRDevice(); stereo && device != nullptr && device->IsActive())
    {
        width = device->GetEyeTextureWidth();
        height = device->GetEyeTextureHeight();
        return;
    }
    // A back buffer whose record carries no size yet is the screen.
    if (first != nullptr && first->width > 0 && first->height > 0)
    {
        width = first->width;
        height = first->height;
        return;
    }
    ScreenManager& screen = GetScreenManager();
    width = screen.GetWidth();
    height = screen.GetHeight();
}

Rectf Camera::GetScreenViewportRect(bool scaled) const
{
    int32_t width = 0, height = 0;
    GetRenderTargetSize(GetStereoEnabled(), scaled, width, height);
    // The normalized viewport scales with the target: x 0.5 and width 0.5 on a 1920 by 1080
    // target, at full height, give x 960, width 960 and height 1080.
    const float w = float(width), h = float(height);
    const Rectf& v = m_NormalizedViewPortRect;
    return ClipRect(Rectf(v.x * w, v.y * h, v.width * w, v.height * h), w, h);
}

RectInt Camera::GetScreenViewportRectInt(bool scaled) const
{
    return RoundRectfToRectInt(GetScreenViewportRect(scaled));
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // Rejects a viewport wholly outside the unit square. Touching an edge counts as outside: x
    // -0.5 with width 0.5 ends at 0 and fails.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // Only a perspective camera needs a near plane in front of it; an orthographic one may have it
    // at or behind its position, but needs a size that is not close to zero.
    if (!m_Orthographic)
    {
        if (m_NearClip <= 0.0f)
            return false;
        if (std::fabs(GetFov()) < 1e-6f)
            return false;
    }
    else if (std::fabs(m_OrthographicSize) < 1e-6f)
    {
        return false;
    }
    return true;
}

// ---- Culling ----------------------------------------------------------------------------------

void Camera::CalculateFarPlaneWS(Plane planes[6], const Matrix4x4f& matrix, float& farOffset, bool force,
                                 float farDistance) const
{
    ExtractProjectionPlanes(matrix, planes);
    // With an explicit view matrix the extracted planes stay as they are, and farOffset is what
    // remains of the far plane's distance once farDistance is taken off.
    if (!m_ImplicitWorldToCamera && !force)
    {
        farOffset = planes[kPlaneFrustumFar].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    // This axis points backwards, as the camera looks along -z. An axis of almost no length
    // becomes zero instead of being divided by it.
    Vector3f axis = cameraToWorld.GetAxisZ();
    const float length = Magnitude(axis);
    axis = length > 1e-5f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
    // A camera at z 10 looking along +z with near 0.5 has axis (0, 0, -1). The near plane gets
    // normal (0, 0, 1) and distance -10.5, so it is zero at z 10.5 and positive beyond.
    planes[kPlaneFrustumNear] = Plane(-axis, Dot(position, axis) - m_NearClip);
    planes[kPlaneFrustumFar] = Plane(axis, -Dot(position, axis));
    // Read before farDistance is added, so farOffset plus a distance places a plane that far from
    // the camera. In the same example it is 10, and a farDistance of 100 makes the plane's
    // distance 110, which is zero at z 110.
    farOffset = planes[kPlaneFrustumFar].distance;
    planes[kPlaneFrustumFar].distance += farDistance;
}

void Camera::CalculateCullingParameters(CullingParameters& parameters) const
{
    parameters.cullingMatrix = GetCullingMatrix();
    parameters.position = GetPosition();
    float farOffset = 0.0f;
    CalculateFarPlaneWS(parameters.cullingPlanes, parameters.cullingMatrix, farOffset, false, m_FarClip);
    parameters.cullingPlaneCount = kPlaneFrustumCount;

    LODParameters& lod = parameters.lodParameters;
    lod.isOrthographic = m_Orthographic;
    lod.cameraPosition = parameters.position;
    lod.fieldOfView = GetFov();
    lod.orthoSize = m_OrthographicSize;
    lod.cameraPixelHeight = int32_t(GetScreenViewportRect(true).height);
    parameters.cullingMask = GetCullingMask();

    if (m_LayerCullSpherical)
    {
        // Distances are copied as they are, zeros included, and farOffset is not added.
        for (int i = 0; i < kLayerCount; ++i)
            parameters.layerCullDistances[i] = m_LayerCullDistances[i];
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // A layer distance of 0 stands for the far clip. With farOffset 10 and far clip 100, a
        // layer set to 30 gets 40 and an unset one 110, the same as the far plane itself.
        for (int i = 0; i < kLayerCount; ++i)
            parameters.layerCullDistances[i] = farOffset + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip);
        parameters.layerCullMode = kLayerCullPlanar;
    }
}
