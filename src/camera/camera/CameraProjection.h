#pragma once
// The two routines behind the camera's conversions between world and screen space.
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"
#include "gfx/device/GfxDeviceTypes.h"

// World point to (pixel x, pixel y, distance in front of the camera) over the pixel rect.
// False, with zero, when the point's w is within 1e-7 of 0.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& rect, Vector3f& out);

// (pixel x, pixel y, distance in front) to a world point. False, with zero, when the clip
// point's w is within 1e-7 of 0 or the clip-space plane point lies within 1e-6 of the camera
// plane.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& rect, Vector3f& out);
