/*
 * Reaches through a managed object's cachedPtr to the engine object behind it and calls the
 * engine's own setter there. The casts are unchecked, so each reference must be non-null and its
 * engine object still alive.
 */
#include "EngineObjectSettings.h"

#include "api/components/Camera.h"
#include "api/ui/Canvas.h"
#include "camera/camera/Camera.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"

namespace EngineTests
{
void SetCameraDepth(cilnat::Ref<TolvaEngine::Camera> camera, float depth) { static_cast<::Camera*>(camera->cachedPtr)->SetDepth(depth); }

void SetCameraCullingMask(cilnat::Ref<TolvaEngine::Camera> camera, uint32_t mask)
{
    static_cast<::Camera*>(camera->cachedPtr)->SetCullingMask(mask);
}

void SetCanvasRenderMode(cilnat::Ref<TolvaEngine::Canvas> canvas, int32_t mode)
{
    static_cast<::UI::Canvas*>(canvas->cachedPtr)->SetRenderMode(mode);
}

void SetCanvasTargetDisplay(cilnat::Ref<TolvaEngine::Canvas> canvas, int32_t display)
{
    // The engine keeps the display in eight bits, so values must stay within -128 to 127.
    static_cast<::UI::Canvas*>(canvas->cachedPtr)->SetTargetDisplay(int8_t(display));
}

void SetCanvasWorldCamera(cilnat::Ref<TolvaEngine::Canvas> canvas, cilnat::Ref<TolvaEngine::Camera> camera, float planeDistance)
{
    // Leaves the render mode alone; a camera canvas also needs SetCanvasRenderMode with 1.
    auto* native = static_cast<::UI::Canvas*>(canvas->cachedPtr);
    // The canvas is given the camera's instance ID, not a pointer.
    native->SetWorldCameraInstanceID(camera->GetInstanceID());
    native->SetPlaneDistance(planeDistance);
}

void SetCanvasGroupIgnoreParents(cilnat::Ref<TolvaEngine::CanvasGroup> group, bool ignore)
{
    static_cast<::UI::CanvasGroup*>(group->cachedPtr)->SetIgnoreParentGroups(ignore);
}
} // namespace EngineTests
