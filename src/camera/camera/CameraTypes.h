#pragma once
// The camera's enumerations (values fixed by its serialized form and by the render loops) and
// the matrix records a camera hands out.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"

// What is cleared before a camera draws.
enum CameraClearFlags : uint32_t
{
    // Depth and stencil when a skybox is drawn, else colour as well.
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4,
};

// Which render loop draws a camera; stored values are clamped into -1..3.
enum RenderingPath : int32_t
{
    kRenderingPathUseTierSetting = -1,
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathDeferredLighting = 2,
    kRenderingPathDeferredShading = 3,
};

// Extra camera textures the render loop makes (bits).
enum DepthTextureMode : int32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

// Which stereo eyes a camera renders: bit 0 the left eye (0), bit 1 the right eye (1).
enum StereoTargetEye : int32_t
{
    kStereoTargetEyeNone = 0,
    kStereoTargetEyeLeft = 1,
    kStereoTargetEyeRight = 2,
    kStereoTargetEyeBoth = 3,
};

enum CameraType : int32_t
{
    kCameraTypeGame = 1,
    // Driven by the stereo device.
    kCameraTypeVR = 8,
};

// Eye arguments of the per-eye matrices; kCameraEyeMono (2) means the camera's own.
enum CameraEye : int32_t
{
    kCameraEyeLeft = 0,
    kCameraEyeRight = 1,
    kCameraEyeMono = 2,
};

// What the render set-up takes instead of the camera's own fields, so an eye can render with
// other matrices.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    // The translation column of the camera-to-world matrix.
    Vector3f position;
};

// A saved set of matrices with their implicit flags (stereo rendering saves and restores it).
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f nonObliqueProjection;
    bool implicitWorldToCamera = true;
    bool implicitProjection = true;
    bool implicitNonObliqueProjection = true;
};

// view = scale(1, 1, -1) x world-to-camera (a camera space with +z forward) and its affine
// inverse.
void CalculateViewAndInverseMatrices(const Matrix4x4f& worldToCamera, Matrix4x4f& view, Matrix4x4f& inverseView);
