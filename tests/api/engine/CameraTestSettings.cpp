/*
 * Sets depth and culling mask on the engine camera found through cachedPtr, so the managed camera
 * must still have one.
 */
#include "CameraTestSettings.h"

#include "api/components/Camera.h"
#include "camera/camera/Camera.h"

namespace EngineTests
{
void SetCameraDepth(cilnat::Ref<TolvaEngine::Camera> camera, float depth) { static_cast<::Camera*>(camera->cachedPtr)->SetDepth(depth); }

void SetCameraCullingMask(cilnat::Ref<TolvaEngine::Camera> camera, uint32_t mask)
{
    static_cast<::Camera*>(camera->cachedPtr)->SetCullingMask(mask);
}
} // namespace EngineTests
