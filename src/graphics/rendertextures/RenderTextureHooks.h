#pragma once
// What render textures ask of the libraries above them: the cameras (which hold render
// textures as targets and know the camera being rendered) and the pool of temporary render
// textures. Each installs its part; until then there is no camera and no pool.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

class RenderTexture;
struct RenderSurfaceBase;
struct RenderTextureDesc;

class RenderTextureCameraHooks
{
public:
    virtual ~RenderTextureCameraHooks() = default;
    // A surface is about to be destroyed: cameras using it as a target buffer let go.
    virtual void OnRenderSurfaceReleased(RenderSurfaceBase*) {}
    // A render texture is being destroyed: cameras drop it as their target texture and the
    // render manager forgets it as the current target.
    virtual void OnRenderTextureDestroyed(RenderTexture&) {}
    // The viewport of the camera being rendered, in pixels: its screen viewport when
    // screenViewport is true, else its viewport rectangle for the target texture scaled to
    // the target size. False when no camera is rendering.
    virtual bool GetRenderingCameraViewport(bool screenViewport, RenderTexture* target, int32_t targetWidth,
                                            int32_t targetHeight, RectInt& out)
    {
        (void)screenViewport, (void)target, (void)targetWidth, (void)targetHeight, (void)out;
        return false;
    }
    // The render manager's current camera's normalized viewport rectangle (x, y, width,
    // height); false without a current camera.
    virtual bool GetCurrentCameraNormalizedRect(float out[4])
    {
        (void)out;
        return false;
    }
    // The pixel size of the camera the render manager is rendering; false without one.
    virtual bool GetCurrentCameraPixelSize(int32_t& width, int32_t& height)
    {
        (void)width, (void)height;
        return false;
    }
    // The VR device's eye rectangle (normalized) for an eye and a reference rectangle: false
    // without a VR device.
    virtual bool GetStereoEyeRect(int32_t eye, const float reference[4], float out[4])
    {
        (void)eye, (void)reference, (void)out;
        return false;
    }
};

class TemporaryRenderTexturePool
{
public:
    virtual ~TemporaryRenderTexturePool() = default;
    virtual RenderTexture* GetTempBuffer(const RenderTextureDesc&) { return nullptr; }
    virtual void ReleaseTempBuffer(RenderTexture*) {}
    // 0 mono, 1 multi-pass stereo, 2 single-pass stereo: set by a camera for the duration of
    // its render set-up, 0 otherwise.
    virtual int32_t GetStereoMode() { return 0; }
    virtual void SetStereoMode(int32_t) {}
};

RenderTextureCameraHooks& GetRenderTextureCameraHooks();
// Null restores the hooks without cameras.
void SetRenderTextureCameraHooks(RenderTextureCameraHooks* hooks);
TemporaryRenderTexturePool& GetTemporaryRenderTexturePool();
// Null restores the empty pool.
void SetTemporaryRenderTexturePool(TemporaryRenderTexturePool* pool);
