// The hooks render textures call up through, and the services they install below them: the
// player's "back buffer as active target", the custom render textures' frame step, the
// procedural material system's frame step, the splash screen's drawing and the render-texture
// state the device makes.
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/rendertextures/CustomRenderTextureManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/splash/SplashScreen.h"
#include "player/services/TextureServices.h"
#include "player/time/TimeManager.h"

namespace
{
RenderTextureCameraHooks gNoCameraHooks;
RenderTextureCameraHooks* gCameraHooks = &gNoCameraHooks;
TemporaryRenderTexturePool gNoTemporaryPool;
TemporaryRenderTexturePool* gTemporaryPool = &gNoTemporaryPool;

class RenderTextureTextureServices final : public NullTextureServices
{
public:
    void SetBackBufferActive() override { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }
    void DrawSplashScreen(int32_t display) override { ::DrawSplashScreen(display); }
    // Custom render textures initialise and update once a frame while the device can draw.
    void UpdateEveryFrameRenderTextures() override
    {
        CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
        if (manager == nullptr || !IsGfxDevice() || !GetGfxDevice().IsValidState())
            return;
        const TimeManager* time = GetTimeManager();
        manager->Update(time != nullptr ? time->GetFrameCount() : 0, time != nullptr ? time->GetDeltaTime() : 0.0f, false);
    }
    // The procedural material system's per-frame step, once its class made it.
    void UpdateProceduralMaterials() override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(false);
    }
};
RenderTextureTextureServices gRenderTextureTextureServices;
bool gRenderTextureServicesInstalled = false;
} // namespace

RenderTextureCameraHooks& GetRenderTextureCameraHooks() { return *gCameraHooks; }
void SetRenderTextureCameraHooks(RenderTextureCameraHooks* hooks) { gCameraHooks = hooks != nullptr ? hooks : &gNoCameraHooks; }
TemporaryRenderTexturePool& GetTemporaryRenderTexturePool() { return *gTemporaryPool; }
void SetTemporaryRenderTexturePool(TemporaryRenderTexturePool* pool) { gTemporaryPool = pool != nullptr ? pool : &gNoTemporaryPool; }

void InstallRenderTextureServices()
{
    SetTextureServices(&gRenderTextureTextureServices);
    gRenderTextureServicesInstalled = true;
}

void RemoveRenderTextureServices()
{
    if (!gRenderTextureServicesInstalled)
        return;
    if (&GetTextureServices() == &gRenderTextureTextureServices)
        SetTextureServices(nullptr);
    gRenderTextureServicesInstalled = false;
}
