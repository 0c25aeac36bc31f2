/*
 * Gathers what a camera's culling and rendering need into one CameraRenderingParams: matrices,
 * axes, clip distances, masks and shadow culling planes. ExtractCameraRenderingParams fills it in
 * a fixed order, since later values are built from earlier ones. Its main decision is whether the
 * camera's real projection can serve for culling or a standard one built from the camera's
 * settings must replace it.
 */
#include "camera/camera/CameraRenderingParams.h"

#include <algorithm>

#include "camera/camera/Camera.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/math/FrustumGeometry.h"
#include "core/math/Quaternionf.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/base/Object.h"
#include "objects/transform/Transform.h"

namespace
{
Vector3f NormalizeOrZero(const Vector3f& v)
{
    // Vectors too short to have a reliable direction become zero instead of being divided by
    // almost nothing.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A camera without a transform sits at the origin unrotated.
Vector3f ToWorldDirection(const Transform* transform, const Vector3f& direction)
{
    return transform != nullptr ? transform->TransformDirection(direction) : direction;
}

Vector3f ToLocalDirection(const Transform* transform, const Vector3f& direction)
{
    return transform != nullptr ? transform->InverseTransformDirection(direction) : direction;
}

// Whether the frustum of clipToWorld is a plain one seen from the position: each far corner
// lies, within a tenth of its edge's length, where the ray from the position through the near
// corner meets the far plane. Oblique near planes and other custom projections fail.
bool IsPlainFrustum(const Matrix4x4f& clipToWorld, const Vector3f& position, float projectionNear, float projectionFar)
{
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);
    // By similar triangles, a near corner moves out by far / near: 0.5 and 100 give 200. An
    // orthographic view of half height 5 is predicted at 1000 instead of 5 and fails the test.
    const float ratio = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f predicted = position + (nearCorner - position) * ratio;
        // Squared lengths are compared, so the tenth appears as 0.01 and no square root is needed.
        if (SqrMagnitude(predicted - farCorner) > 0.01f * SqrMagnitude(farCorner - nearCorner))
            return false;
    }
    return true;
}

// The far distance of the shadow culling planes: the far clip, shortened to the quality level's
// shadow distance unless a custom render pipeline decides about shadows itself.
float ShadowCullingDistance(float farClip)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics != nullptr && PPtrToObject(graphics->GetCustomRenderPipeline()) != nullptr)
        return farClip;
    const QualitySettings* quality = GetQualitySettings();
    // The shorter distance wins: far clip 1000 with shadow distance 150 gives 150.
    return quality != nullptr ? std::min(farClip, quality->GetShadowDistance()) : farClip;
}
} // namespace

void Camera::FillCameraIdentity(CameraIdentity& identity) const
{
    identity.cullingMask = GetCullingMask();
    identity.cameraID = GetInstanceID();
    identity.reserved = 0;
}

bool Camera::ExtractCameraRenderingParams(CameraRenderingParams& params)
{
    // On false, params has not been touched, so the caller must not use it.
    if (!IsValidToRender())
        return false;

    // This has to run first: the position and field of view read further down come from its
    // result.
    CalculateCullingParameters(params.culling);

    params.farClip = m_FarClip;
    params.flags = kCameraRenderingBase | (m_OcclusionCulling ? kCameraRenderingOcclusionCulling : 0u);
    FillCameraIdentity(params.identity);
    params.cullingMask = GetCullingMask();
    params.sceneCullingMask = CullingParameters::kDefaultSceneMask;

    params.pixelRect = GetScreenViewportRect(true);
    params.projectionNear = GetProjectionNear();
    params.projectionFar = GetProjectionFar();
    params.nearClip = m_NearClip;
    params.aspect = m_Aspect;

    params.worldToCamera = GetWorldToCameraMatrix();
    params.worldToClip = GetWorldToClipMatrix();
    InvertMatrix4x4Full(params.worldToCamera, params.cameraToWorld);
    // This starts as the inverse of the real projection, which is what the frustum test below
    // examines.
    InvertMatrix4x4Full(params.worldToClip, params.cullingClipToWorld);
    // Camera space looks down its negative z axis.
    params.viewDirection = -NormalizeOrZero(params.cameraToWorld.GetAxisZ());

    const Transform* transform = QueryTransform();
    // Dropping the local z leaves the part of world up that is perpendicular to the view. A camera
    // looking straight down has its local up entirely in z, so up, and then right, become zero
    // vectors.
    Vector3f localUp = ToLocalDirection(transform, Vector3f(0.0f, 1.0f, 0.0f));
    localUp.z = 0.0f;
    params.up = NormalizeOrZero(ToWorldDirection(transform, localUp));
    const Vector3f back = ToWorldDirection(transform, Vector3f(0.0f, 0.0f, -1.0f));
    // For an unrotated camera this is (0, 0, -1) x (0, 1, 0) = (1, 0, 0).
    params.right = NormalizeOrZero(Cross(back, params.up));
    params.forward = ToWorldDirection(transform, Vector3f(0.0f, 0.0f, 1.0f));
    params.rotationAngles = QuaternionToEuler(transform != nullptr ? transform->GetRotation() : Quaternionf(), kOrderZXY);
    params.velocity = m_Velocity;
    params.viewWidth = CalculateFarPlaneWorldWidth();

    const float fov = params.culling.lodParameters.fieldOfView;
    if (IsPlainFrustum(params.cullingClipToWorld, params.culling.position, params.projectionNear, params.projectionFar))
    {
        params.cullingWorldToClip = params.worldToClip;
    }
    else
    {
        // Culling falls back to a frustum made from clip distances, field of view and aspect.
        // worldToClip keeps the real projection, so the two matrices differ from here on.
        MultiplyMatrices4x4(CalculateProjectionMatrix(m_NearClip, m_FarClip, GetFov(), m_Aspect), params.worldToCamera,
                            params.cullingWorldToClip);
        // The inverse is computed again so that it matches the replaced matrix.
        InvertMatrix4x4Full(params.cullingWorldToClip, params.cullingClipToWorld);
    }
    params.projectionFromExtractedPlanes =
        CalculateProjectionMatrix(params.projectionNear, params.projectionFar, fov, params.aspect);

    // Uses the culling matrix, so it must follow the choice above.
    CalculateFarPlaneWS(params.shadowCullingPlanes, params.cullingWorldToClip, params.farPlaneBase, true,
                        ShadowCullingDistance(m_FarClip));

    std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, params.layerCullDistances);
    params.layerCullSpherical = m_LayerCullSpherical ? 1 : 0;
    // Both eyes are filled whether or not the camera renders in stereo.
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        params.stereoWorldToClip[eye] = CalculateStereoViewProjectionMatrix(eye);
    params.cameraType = m_CameraType;
    params.sceneCullingMask = GetSceneCullingMask();
    return true;
}
