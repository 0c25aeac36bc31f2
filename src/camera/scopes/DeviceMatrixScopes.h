#pragma once
// Scoped saves of the graphics device's transform matrices and the standard projections of
// full-screen and pixel-space drawing. A scope restores exactly what it saved, however often
// the code inside changed the matrices; scopes nest, the innermost restoring first.
// Main thread only.
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "gfx/device/BuiltinShaderValues.h"

class GfxDevice;

// World, view and projection. The end restores projection, view, then world (setting the
// view resets the world matrix), then the device's world-space clip planes.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// View and projection only.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// In a stereo mode the device's built-in shader values are saved and restored around the
// scope; without one nothing happens.
class ScopedStereoBuiltinParamsSave
{
public:
    explicit ScopedStereoBuiltinParamsSave(GfxDevice& device);
    ~ScopedStereoBuiltinParamsSave();
    ScopedStereoBuiltinParamsSave(const ScopedStereoBuiltinParamsSave&) = delete;
    ScopedStereoBuiltinParamsSave& operator=(const ScopedStereoBuiltinParamsSave&) = delete;
    bool IsSaved() const { return m_Saved; }

private:
    GfxDevice& m_Device;
    bool m_Saved = false;
    BuiltinShaderParamValues m_Values;
};

// Projection: orthographic over 0..1 with the planes; view: identity. Callers pass -1 and 100.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane = -1.0f, float farPlane = 100.0f);
// Projection: orthographic over the rectangle with planes -1 and 100; the view becomes the
// identity when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView);
// The main device's viewport and pixel projection over the whole display.
void SetupScreenPixelMatrix(int display);
// The main device's viewport: the rectangle rounded to whole pixels.
void SetViewportFromRect(const Rectf& rect);
// The six world-space planes of the device's view-projection, into the built-in values
// "tolva_CameraWorldClipPlanes0" to "5".
void SetCameraWorldClipPlanes(GfxDevice& device);
