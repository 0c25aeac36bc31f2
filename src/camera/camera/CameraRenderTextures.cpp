#include "camera/camera/CameraRenderTextures.h"

namespace
{
NullCameraRenderTextures gNullTextures;
CameraRenderTextures* gTextures = &gNullTextures;
} // namespace

CameraRenderTextures& GetCameraRenderTextures()
{
    return *gTextures;
}

void SetCameraRenderTextures(CameraRenderTextures* textures)
{
    gTextures = textures != nullptr ? textures : &gNullTextures;
}
