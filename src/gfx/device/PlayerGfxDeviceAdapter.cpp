/*
 * Forwards the player loop's device calls to the graphics device. The adapter keeps no device
 * pointer: the forwarding methods ask GetGfxDevice on each call, so installing it binds it to no
 * particular device. Two methods go through free functions instead, the pending-job sync and the
 * requirement check. The install and remove functions register and clear the one shared instance.
 */
#include "gfx/device/PlayerGfxDeviceAdapter.h"

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
// Static storage, so the registered pointer stays good until program shutdown and nobody has to
// free it.
PlayerGfxDeviceAdapter gAdapter;
}

bool PlayerGfxDeviceAdapter::IsReadyToRender()
{
    return GetGfxDevice().IsReadyToRender();
}

bool PlayerGfxDeviceAdapter::IsInsideFrame()
{
    return GetGfxDevice().IsInsideFrame();
}

void PlayerGfxDeviceAdapter::BeginFrame()
{
    GetGfxDevice().BeginFrame();
}

void PlayerGfxDeviceAdapter::EndFrame()
{
    GetGfxDevice().EndFrame();
}

// The swap interval is left unnamed because the device's present takes no argument.
void PlayerGfxDeviceAdapter::PresentFrame(int32_t)
{
    GetGfxDevice().PresentFrame();
}

void PlayerGfxDeviceAdapter::ResetFrameStats()
{
    GetGfxDevice().ResetFrameStats();
}

bool PlayerGfxDeviceAdapter::IsValidState()
{
    return GetGfxDevice().IsValidState();
}

bool PlayerGfxDeviceAdapter::HandleInvalidState()
{
    return GetGfxDevice().HandleInvalidState();
}

void PlayerGfxDeviceAdapter::InvalidateState()
{
    GetGfxDevice().InvalidateState();
}

void PlayerGfxDeviceAdapter::SetCurrentDisplay(int32_t display)
{
    // SelectDisplayTarget needs somewhere to report its surfaces; both pointers are dropped on
    // return.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    GetGfxDevice().SelectDisplayTarget(display, color, depth);
}

void PlayerGfxDeviceAdapter::SetStereoTarget(int32_t eye)
{
    GetGfxDevice().SetStereoTarget(eye);
}

int32_t PlayerGfxDeviceAdapter::GetDeviceValue()
{
    return GetGfxDevice().GetDeviceValue();
}

void PlayerGfxDeviceAdapter::SetDeviceValue(int32_t value)
{
    GetGfxDevice().SetDeviceValue(value);
}

void PlayerGfxDeviceAdapter::FinishPendingFrameWork()
{
    SyncPendingJobsOnMainDevice();
}

void PlayerGfxDeviceAdapter::FinishRendering()
{
    GetGfxDevice().FinishRendering();
}

bool PlayerGfxDeviceAdapter::ClosesGPUFrame()
{
    return GetGfxDevice().SkipsFrameMaintenance();
}

void PlayerGfxDeviceAdapter::DynamicVBOFrameAdvance(uint32_t frame)
{
    GetGfxDevice().DynamicVBOFrameAdvance(frame);
}

void PlayerGfxDeviceAdapter::ProcessAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    GetGfxDevice().AsyncResourceUpload(timeSliceMs, bufferSizeMB, TextureID());
}

core::string PlayerGfxDeviceAdapter::CheckGPURequirements()
{
    // The leading :: picks the free function. Without it the name would find this method, which
    // takes no argument, and the call would not compile.
    return ::CheckGPURequirements(GetGraphicsCaps());
}

void PlayerGfxDeviceAdapter::BeginPluginEvent()
{
    GetGfxDevice().BeginPluginEvent();
}

void PlayerGfxDeviceAdapter::EndPluginEvent()
{
    GetGfxDevice().EndPluginEvent();
}

void InstallPlayerGfxDeviceAdapter()
{
    SetPlayerGfxDevice(&gAdapter);
}

// Clears the registered pointer without destroying the adapter, so it can be installed again
// later.
void RemovePlayerGfxDeviceAdapter()
{
    SetPlayerGfxDevice(nullptr);
}
