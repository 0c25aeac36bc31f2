#pragma once
// What device creation and the device base ask of the subsystems built on top of the device
// layer: player settings, the shader side's device caches, the texture
// side's render-texture state, GPU request queue and uploads, the quality level and the
// platform's memory size. The texture side installs its part at start-up; until then its
// steps do nothing and its queries answer "none". The player settings, which sit below the
// device layer, and the platform's memory size, which the shell answers, need no installing.
#include <cstdint>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;

class GfxDeviceServices
{
public:
    virtual ~GfxDeviceServices() = default;

    // Player settings: whether they exist, and their baked choice of multithreaded rendering
    // ("mobileMTRenderingBaked").
    virtual bool HasPlayerSettings();
    virtual bool GetMobileMTRenderingBaked();

    // Shaders: the per-device caches released right after the device.
    virtual void ReleaseShaderDeviceCaches() {}

    // Textures: the render-texture side's global object, the deferred GPU request queue (one
    // pass polls it on the real device) and reloading. (The back buffer as active target is
    // the player's texture service.)
    virtual void CreateRenderTextureGlobalState() {}
    virtual void ReleaseRenderTextureGlobalState() {}
    virtual void CreateGpuRequestQueue() {}
    virtual bool HasGpuRequestQueue() { return false; }
    virtual void ProcessGpuRequestQueue() {}
    virtual void ReleaseGpuRequestQueue() {}
    virtual void ReloadAllTextures() {}
    virtual void RefreshAllRenderTextures() {}
    // One pass of the asynchronous texture upload on the device: a time slice (milliseconds),
    // a buffer size (megabytes) and the texture to stop after (0 for none); and the wait for one
    // texture's request (the request and its fence generation). Nothing until the texture side
    // installs its services.
    virtual void AsyncResourceUpload(GfxDevice&, int32_t, int32_t, TextureID) {}
    virtual void WaitOnAsyncUpload(GfxDevice&, TextureID, void*, uint32_t, int32_t) {}
    // The built-in texture bound where a draw finds no texture for a dimension (2D, 3D,
    // cubemap, ...; "any" means 2D). None until the texture side installs its built-ins.
    virtual TextureID GetDefaultTexture(int32_t) { return TextureID(); }
    // The default texture slot record of a dimension (its first six words), or the
    // multisampled 2D record when multisampled is set; an empty record of the dimension until
    // the texture side installs its built-ins.
    virtual BuiltinTexEnvValue GetDefaultTextureSlot(int32_t dimension, bool multisampled);

    // The current quality level's vSyncCount.
    virtual int32_t GetVSyncCount() { return 0; }
    // Physical memory in MB as the shell reports it, 0 when unknown.
    virtual uint64_t GetPhysicalMemoryMB();
};

GfxDeviceServices& GetGfxDeviceServices();
// Null restores the defaults. Returns the previous services (null for the defaults).
GfxDeviceServices* SetGfxDeviceServices(GfxDeviceServices* services);
