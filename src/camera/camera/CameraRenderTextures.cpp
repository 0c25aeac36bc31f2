/*
 * Forwards a camera's questions about its target textures to the engine's RenderTexture objects
 * through a replaceable set of answers. A static registration installs the engine's answers at
 * runtime initialisation and takes them out at cleanup, and the Null answers hold outside that
 * span.
 */
#include "camera/camera/CameraRenderTextures.h"

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "graphics/rendertextures/RenderTexture.h"

namespace
{
NullCameraRenderTextures gNullTextures;
// Never null; the installed object is borrowed, not owned.
CameraRenderTextures* gTextures = &gNullTextures;

// From engine start on, cameras draw into the engine's render textures.
RenderTextureCameraTextures gEngineTextures;
void InstallEngineTextures(void*) { SetCameraRenderTextures(&gEngineTextures); }
void RemoveEngineTextures(void*)
{
    // Answers that were installed later by someone else are left in place.
    if (gTextures == &gEngineTextures)
        SetCameraRenderTextures(nullptr);
}
RegisterRuntimeInitializeAndCleanup gEngineTexturesRegistration(&InstallEngineTextures, &RemoveEngineTextures);
} // namespace

CameraRenderTextures& GetCameraRenderTextures()
{
    return *gTextures;
}

void SetCameraRenderTextures(CameraRenderTextures* textures)
{
    gTextures = textures != nullptr ? textures : &gNullTextures;
}

// ---- The engine's render textures --------------------------------------------------------------

Object* RenderTextureCameraTextures::FindRenderTexture(int32_t instanceID)
{
    // The checked cast gives null for other object types. The methods below cast without a check,
    // so they must be given render textures, such as those found here.
    return dynamic_instanceID_cast<RenderTexture>(instanceID);
}

void RenderTextureCameraTextures::GetSize(Object& texture, bool scaled, int32_t& width, int32_t& height)
{
    const RenderTexture& rt = static_cast<RenderTexture&>(texture);
    width = scaled ? rt.GetScaledWidth() : rt.GetWidth();
    height = scaled ? rt.GetScaledHeight() : rt.GetHeight();
}

bool RenderTextureCameraTextures::UsesDynamicScaling(Object& texture)
{
    return (static_cast<RenderTexture&>(texture).GetDesc().flags & kRTCreateDynamicallyScalable) != 0;
}

bool RenderTextureCameraTextures::Create(Object& texture)
{
    return static_cast<RenderTexture&>(texture).Create();
}

RenderSurfaceBase* RenderTextureCameraTextures::GetColorSurface(Object& texture)
{
    return static_cast<RenderTexture&>(texture).GetColorSurface();
}

RenderSurfaceBase* RenderTextureCameraTextures::GetDepthSurface(Object& texture)
{
    return static_cast<RenderTexture&>(texture).GetDepthSurface();
}

void RenderTextureCameraTextures::EnsureNotActive(Object& texture)
{
    // The back buffer takes over when the texture is still a render target.
    RenderTexture& rt = static_cast<RenderTexture&>(texture);
    // Just the first active colour slot is compared.
    if (RenderTexture::GetActive(0) == &rt)
        RenderTexture::SetActive(nullptr);
}
