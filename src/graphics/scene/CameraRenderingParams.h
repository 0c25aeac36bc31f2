#pragma once
// One flat snapshot of everything about a camera that rendering depends on, taken by
// Camera::ExtractCameraRenderingParams for culling, the shadow setup of lights and the
// renderer callbacks that need the current camera's matrices. Plain data, so the renderer
// scene below the camera library can hand it to the renderer callbacks.
#include <cstdint>

#include "graphics/scene/CullingParameters.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Plane.h"
#include "core/math/Rectf.h"
#include "core/math/Vector3f.h"

// Which camera some per-camera data belongs to; the camera's clean-up looks its data up by it.
struct CameraIdentity
{
    uint32_t cullingMask = 0;
    int32_t cameraID = 0;
    int32_t reserved = 0;
};

enum CameraRenderingFlags : uint32_t
{
    kCameraRenderingOcclusionCulling = 2,
    // Set on every snapshot.
    kCameraRenderingBase = 4,
};

struct CameraRenderingParams
{
    static constexpr int kLayerCount = CullingParameters::kLayerCount;

    CullingParameters culling;
    uint32_t cullingMask = 0;
    // The mask of the scene the camera renders; cameras outside any scene keep the default.
    uint64_t sceneCullingMask = CullingParameters::kDefaultSceneMask;
    float farClip = 0.0f;
    uint32_t flags = 0;
    // The scaled pixel viewport; callers zero it before extracting, so a camera that cannot
    // render leaves it zero.
    Rectf pixelRect;
    Vector3f viewDirection;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float nearClip = 0.0f;
    float aspect = 0.0f;
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    // The matrix culling works with: world-to-clip, or for an oblique or otherwise custom
    // projection one rebuilt from the clip planes, field of view and aspect. With its inverse.
    Matrix4x4f cullingClipToWorld;
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f projectionFromExtractedPlanes;
    Matrix4x4f stereoWorldToClip[2];
    Matrix4x4f worldToCamera;
    // World up without its part along the camera's axis, and the right vector from it; both
    // zero when the camera looks along world up.
    Vector3f up;
    Vector3f right;
    Vector3f forward;
    // Euler angles of the camera's world rotation, in radians.
    Vector3f rotationAngles;
    Vector3f velocity;
    // World distance between the left and right edges of the pixel rect at the far plane.
    float viewWidth = 0.0f;
    // The frustum with its far plane at the shadow distance.
    Plane shadowCullingPlanes[6];
    // camera position . view direction: the far plane's offset before a distance is added.
    float farPlaneBase = 0.0f;
    float layerCullDistances[kLayerCount] = {};
    int32_t layerCullSpherical = 0;
    CameraIdentity identity;
    int32_t cameraType = 0;
};
