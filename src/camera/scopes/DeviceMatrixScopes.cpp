/*
 * Saves and restores device transform state by scope, and loads the standard projections for
 * full-screen and pixel drawing. Constructors copy the state and destructors write it back. Both
 * matrix scopes then call SetCameraWorldClipPlanes, because the clip planes are derived from the
 * device's projection and view and would otherwise still describe the matrices used inside the
 * scope. The stereo scope copies the whole block of built-in values instead, so it restores the
 * planes stored there without recomputing them.
 */
#include "camera/scopes/DeviceMatrixScopes.h"

#include "camera/camera/ViewportRects.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "player/platform/ScreenManager.h"

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    SetCameraWorldClipPlanes(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraWorldClipPlanes(m_Device);
}

ScopedStereoBuiltinParamsSave::ScopedStereoBuiltinParamsSave(GfxDevice& device) : m_Device(device)
{
    // The mode is tested only here. The destructor goes by m_Saved, so a mode change inside the
    // scope cannot write back values that were never copied.
    if (device.GetStereoImpl().GetSinglePassStereo() != 0)
    {
        m_Values = device.GetBuiltinParamValues();
        m_Saved = true;
    }
}

ScopedStereoBuiltinParamsSave::~ScopedStereoBuiltinParamsSave()
{
    if (m_Saved)
    {
        m_Device.GetBuiltinParamValues() = m_Values;
        // The assignment also brings back the flag as it was when saved, so it has to be raised
        // afterwards.
        m_Device.GetBuiltinParamValues().stateDirty = true;
    }
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView)
{
    Matrix4x4f projection;
    // The range is in absolute coordinates: x 100 with width 200 spans 100 to 300, so a point at
    // 100 lands on the left edge.
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f());
}

void SetupScreenPixelMatrix(int display)
{
    // A display the platform knows no size of takes the screen's, so the matrix stays finite.
    ScreenManager& screen = GetScreenManager();
    Rectf rect = screen.GetDisplayRect(display);
    if (rect.width <= 0.0f || rect.height <= 0.0f)
        rect = screen.GetScreenRect();
    GfxDevice& device = GetGfxDevice();
    // The viewport takes whole pixels, while the projection below keeps the unrounded rectangle.
    device.SetViewport(RoundRectfToRectInt(rect));
    LoadPixelMatrix(rect, device, true);
}

void SetViewportFromRect(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RoundRectfToRectInt(rect));
}

void SetCameraWorldClipPlanes(GfxDevice& device)
{
    int32_t first = -1;
    // Only the first name is looked up. The other planes go into the slots directly after it, so
    // there must be room for six.
    if (!FindBuiltinVectorParam("tolva_CameraWorldClipPlanes0", &first) || first < 0 ||
        first + kPlaneFrustumCount > kBuiltinVectorParamCount)
        return;
    Matrix4x4f viewProjection;
    // Projection times view maps world to clip space, which is what makes the extracted planes
    // world-space.
    MultiplyMatrices4x4(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kPlaneFrustumCount; ++i)
        values.vectors[first + i] = Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    values.stateDirty = true;
}
